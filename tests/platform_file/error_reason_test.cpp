/*
 * Checks the two wordings of a file error: a Serbian one in Latin script for errors with a text of
 * their own, and an English one that ignores the process locale. The first test compares a table
 * of exact texts; the second switches the locale and looks for Cyrillic bytes. That switch is
 * process-wide, so the second test must undo it.
 */
#include "platform/file/error_reason.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "platform/file/file_exception.h"
#include "tests/platform_file/scratch.h"

namespace tavrik {
namespace {

// Cyrillic letters in UTF-8 start with 0xD0..0xD3.
bool HasCyrillic(const std::string& text) {
  // Looking for lead bytes is enough: Serbian Latin letters such as š (0xC5 0xA1) start lower, and
  // continuation bytes end at 0xBF.
  for (const char c : text) {
    // Where char is signed, 0xD0 reads as -48 and would miss the range without the cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0xD0 && byte <= 0xD3) return true;
  }
  return false;
}

// The errors users meet get a Serbian Latin reason of their own; the
// English text would not fit the window's Serbian sentence.
TEST(ErrorReason, TheErrorsUsersMeetHaveSerbianLatinReasons) {
  struct Row {
    int error;
    const char* serbian;
  };
  const Row rows[] = {
      {ENOENT, "nema takve datoteke ili fascikle"},
      {EACCES, "pristup nije dozvoljen"},
      {EPERM, "radnja nije dozvoljena"},
      {ENOSPC, "na disku nema više mesta"},
      {EROFS, "disk je samo za čitanje"},
      {EISDIR, "to je fascikla, a ne datoteka"},
      {ENOTDIR, "deo putanje nije fascikla"},
      {EFBIG, "datoteka je prevelika"},
      {ENAMETOOLONG, "ime datoteke je predugačko"},
      {EBUSY, "datoteka ili uređaj je zauzet"},
      {ELOOP, "previše simboličkih veza u putanji"},
      {EIO, "greška uređaja pri čitanju ili upisu"},
      {EDQUOT, "prekoračena je dozvoljena kvota diska"},
      {EEXIST, "datoteka već postoji"},
      {ETXTBSY, "datoteka je program koji se upravo izvršava"},
      {EMFILE, "program je otvorio previše datoteka"},
      {ENOMEM, "nema dovoljno memorije"},
      {EXDEV, "datoteke su na različitim diskovima"},
      {EWOULDBLOCK, "datoteku upravo menja drugi program"},
      {kNotRegularFile, "to nije obična datoteka"},
      {kChangedMeanwhile, "drugi program ju je u međuvremenu promenio, pa nije zamenjena"},
      {kNoFileName, "nije zadato ime datoteke"},
  };
  std::set<std::string> seen;
  for (const Row& row : rows) {
    const std::string reason = SerbianErrorReason(row.error);
    EXPECT_EQ(reason, row.serbian) << row.error;
    EXPECT_NE(reason, EnglishErrorReason(row.error)) << row.error;
    EXPECT_FALSE(HasCyrillic(reason)) << row.error;
    seen.insert(reason);
  }
  // The set drops duplicates, so 22 rows must leave 22 texts.
  EXPECT_EQ(seen.size(), std::size(rows)) << "two errors share a reason";
  // The rare others fall back to the English text.
  EXPECT_EQ(SerbianErrorReason(ENOTBLK), std::strerror(ENOTBLK));
  // No error has this number, so the text is the C library's generic one.
  EXPECT_EQ(SerbianErrorReason(12345), "Unknown error 12345");
}

// Under the user's locale the system's texts may be translated, even into
// another script; the English reasons never are.
TEST(ErrorReason, EnglishReasonsDoNotFollowTheLocale) {
  // Copied into a string because later setlocale calls may overwrite the storage behind the
  // returned pointer.
  const std::string before = setlocale(LC_ALL, nullptr);
  test::Scratch scratch;
  const bool serbian = test::UseSerbianLocale(scratch);
  if (serbian) {
    EXPECT_TRUE(HasCyrillic(std::strerror(ENOENT))) << "the locale's own text, for contrast";
  }
  for (const int error : {ENOENT, EACCES, ENOSPC, EFBIG}) {
    const std::string reason = EnglishErrorReason(error);
    EXPECT_FALSE(HasCyrillic(reason)) << reason;
    EXPECT_EQ(CFileException(FileOperation::open, "f", error).Reason(), reason);
    EXPECT_EQ(std::string(CFileException(FileOperation::open, "f", error).what()), "f: " + reason);
    EXPECT_FALSE(HasCyrillic(SerbianErrorReason(error))) << error;
  }
  EXPECT_EQ(EnglishErrorReason(ENOENT), "No such file or directory");
  EXPECT_EQ(EnglishErrorReason(kNotRegularFile), "Not a regular file");
  // A failed EXPECT does not leave the test, so this restore is still reached. It must come before
  // the skip, which returns at once; by then the checks above have already run under the earlier
  // locale.
  setlocale(LC_ALL, before.c_str());
  ::unsetenv("LOCPATH");
  if (!serbian) GTEST_SKIP() << "no Serbian locale here; checked under " << before;
}

}  // namespace
}  // namespace tavrik
