/*
 * Converts one document on disk in place. The replacement object is created first, the old bytes
 * are read through its descriptor, and the conversion runs wholly in memory. The new bytes go to
 * Replace after a conversion that succeeded; any failure leaves earlier, as an exception.
 */
#include "formats/document_file.h"

#include <unistd.h>

#include <cerrno>
#include <new>

#include "document/safe_replace.h"
#include "platform/file/file_exception.h"

namespace tavrik::formats {

DocumentOutcome ConvertDocumentFile(const std::string& fileName, const ConversionSpec& spec,
                                    bool keepBackup, std::optional<DocumentFormat> format,
                                    const DocumentOptions& options) {
  ReplaceOptions replace;
  replace.keepBackup = keepBackup;
  replace.mustExist = true;
  CSafeReplacement replacement(fileName, replace);
  const std::uint64_t length = replacement.OldSize();
  // Tested before the allocation, so an oversized file is refused with EFBIG instead of being
  // tried; exactly 1 GiB still passes.
  if (length > kLargestDocument) throw CFileException(FileOperation::read, fileName, EFBIG);
  std::string source;
  try {
    source.resize(static_cast<std::size_t>(length));
  } catch (const std::bad_alloc&) {
    throw CFileException(FileOperation::read, fileName, ENOMEM);
  }
  // The bytes of the very file that is locked, whatever the name holds now.
  std::size_t done = 0;
  while (done < source.size()) {
    // pread is given its offset, so after a short read the next one goes on at done.
    const ssize_t got = ::pread(replacement.OldDescriptor(), source.data() + done,
                                source.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw CFileException(FileOperation::read, fileName, errno);
    if (got == 0) break;  // it shrank: the check before replacing refuses it
    done += static_cast<std::size_t>(got);
  }
  source.resize(done);
  // A format given by the caller wins; otherwise name and content decide.
  const DocumentFormat chosen = format ? *format : ChooseFormat(fileName, source);
  DocumentOutcome outcome = ConvertDocumentText(chosen, spec, source, options);
  if (!outcome.converted) throw CDocumentError(fileName + ": " + FailureText(outcome));
  replacement.Replace(reinterpret_cast<const unsigned char*>(outcome.output.data()),
                      outcome.output.size());
  outcome.output.clear();
  return outcome;
}

}  // namespace tavrik::formats
