/*
 * Turns an error number into words, in English or Serbian Latin. The numbers are errno values
 * together with the file services' own reasons, which the English path looks up first because the
 * system has no text for them. The Serbian path has a table of its own and hands a number missing
 * from it to the English one. Every result is a std::string copy, so no caller depends on the C
 * library's message buffers.
 */
#include "platform/file/error_reason.h"

#include <locale.h>
#include <string.h>

#include <cerrno>

#include "platform/file/file_exception.h"

namespace tavrik {

namespace {

const char* OwnReasonInEnglish(int error) {
  switch (error) {
    case kNotRegularFile: return "Not a regular file";
    case kChangedMeanwhile: return "Changed by another program meanwhile; not replaced";
    case kNoFileName: return "No file name given";
    default: return nullptr;
  }
}

}  // namespace

std::string EnglishErrorReason(int error) {
  // Without this step 0x10001 would come out as the system's text for an unknown error.
  if (const char* own = OwnReasonInEnglish(error)) return own;
  // The window sets the user's locale, whose texts may even be in another
  // script; the C locale's are the English ones.
  static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (cLocale != static_cast<locale_t>(nullptr)) return ::strerror_l(error, cLocale);
  char buffer[128];
  // The GNU strerror_r returns the text's address, which need not be buffer, so its result is what
  // gets used. This fallback follows the current locale.
  return ::strerror_r(error, buffer, sizeof buffer);
}

std::string SerbianErrorReason(int error) {
  switch (error) {
    // The texts are sentence endings: no capital at the start and no full stop.
    case ENOENT: return "nema takve datoteke ili fascikle";
    case EACCES: return "pristup nije dozvoljen";
    case EPERM: return "radnja nije dozvoljena";
    case ENOSPC: return "na disku nema više mesta";
    case EDQUOT: return "prekoračena je dozvoljena kvota diska";
    case EROFS: return "disk je samo za čitanje";
    case EISDIR: return "to je fascikla, a ne datoteka";
    case ENOTDIR: return "deo putanje nije fascikla";
    case EFBIG: return "datoteka je prevelika";
    case ENAMETOOLONG: return "ime datoteke je predugačko";
    case EBUSY: return "datoteka ili uređaj je zauzet";
    case ELOOP: return "previše simboličkih veza u putanji";
    case EIO: return "greška uređaja pri čitanju ili upisu";
    case EEXIST: return "datoteka već postoji";
    case ETXTBSY: return "datoteka je program koji se upravo izvršava";
    case EMFILE: return "program je otvorio previše datoteka";
    case ENFILE: return "u sistemu je otvoreno previše datoteka";
    case ENOMEM: return "nema dovoljno memorije";
    case EXDEV: return "datoteke su na različitim diskovima";
    case EAGAIN: return "datoteku upravo menja drugi program";
#if EWOULDBLOCK != EAGAIN
    // On Linux the two values are equal, and a repeated case label would not compile.
    case EWOULDBLOCK: return "datoteku upravo menja drugi program";
#endif
    case EINTR: return "radnja je prekinuta";
    case EINVAL: return "neispravan argument";
    case EBADF: return "neispravan opisnik datoteke";
    case ENXIO: return "nema takvog uređaja ili adrese";
    case ENODEV: return "nema takvog uređaja";
    case EMLINK: return "datoteka ima previše veza";
    case ENOTEMPTY: return "fascikla nije prazna";
    case ESTALE: return "datoteka na mrežnom disku više nije dostupna";
    case EOPNOTSUPP: return "sistem datoteka ne podržava ovu radnju";
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP: return "sistem datoteka ne podržava ovu radnju";
#endif
    case ENOLCK: return "datoteka ne može da se zaključa";
    // Here a size does not fit the type a call uses; EFBIG is a write past the largest size
    // allowed.
    case EOVERFLOW: return "datoteka je prevelika za ovu radnju";
    case kNotRegularFile: return "to nije obična datoteka";
    case kChangedMeanwhile: return "drugi program ju je u međuvremenu promenio, pa nije zamenjena";
    case kNoFileName: return "nije zadato ime datoteke";
    default: return EnglishErrorReason(error);
  }
}

}  // namespace tavrik
