#include "document/one_step_conversion.h"

#include <unistd.h>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <vector>

#include "document/safe_replace.h"
#include "platform/file/file_exception.h"

namespace tavrik {
namespace {

// ChooseFormat reads no further than this.
constexpr std::size_t kFormatSample = 64 * 1024;

// The bytes of the very file that is locked, whatever the name holds now.
std::string ReadLocked(const CSafeReplacement& replacement, const std::string& fileName) {
  const std::uint64_t length = replacement.OldSize();
  if (length > kLargestConvertibleFile) throw CFileException(FileOperation::read, fileName, EFBIG);
  std::string source;
  try {
    source.resize(static_cast<std::size_t>(length));
  } catch (const std::bad_alloc&) {
    throw CFileException(FileOperation::read, fileName, ENOMEM);
  }
  std::size_t done = 0;
  while (done < source.size()) {
    const ssize_t got = ::pread(replacement.OldDescriptor(), source.data() + done,
                                source.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw CFileException(FileOperation::read, fileName, errno);
    if (got == 0) break;  // it shrank: the check before replacing refuses it
    done += static_cast<std::size_t>(got);
  }
  source.resize(done);
  return source;
}

void ReplaceWith(CSafeReplacement& replacement, const std::string& bytes) {
  replacement.Replace(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace

bool ByTheTables(const ConversionEntry& entry, bool accurate) {
  return entry.number < kKindCount && !(accurate && entry.change != ScriptChange::none);
}

ConversionParams WindowParams(const ConversionEntry& entry, bool tagged, bool accurate) {
  ConversionParams params = ParamsOf(entry, tagged, accurate && entry.change != ScriptChange::none);
  params.unmappable = Unmappable::replace;
  return params;
}

formats::DocumentFormat WindowFormat(std::string_view fileName, std::string_view start,
                                     bool tagged) {
  const formats::DocumentFormat format =
      formats::ChooseFormat(fileName, start.substr(0, kFormatSample));
  return format == formats::DocumentFormat::html && !tagged ? formats::DocumentFormat::text
                                                            : format;
}

InPlaceOutcome ConvertFileInPlace(const std::string& fileName, ConversionKind kind, bool tagged,
                                  bool keepBackup, bool accurate) {
  const ConversionEntry* entry = FindConversion(kind);
  if (entry == nullptr) throw std::invalid_argument("no conversion " + std::to_string(kind));
  ReplaceOptions options;
  options.keepBackup = keepBackup;
  options.mustExist = true;
  // Opened for writing too, so a file that may not be written is refused
  // before anything changes; and locked, so a run of tavrikuj on it at the
  // same time is refused rather than undone.
  CSafeReplacement replacement(fileName, options);
  const std::string source = ReadLocked(replacement, fileName);
  InPlaceOutcome outcome;
  outcome.format = WindowFormat(fileName, source, tagged);

  if (outcome.format == formats::DocumentFormat::text && ByTheTables(*entry, accurate)) {
    std::vector<unsigned char> destination;
    try {
      destination.resize(2 * source.size() + 1);
    } catch (const std::bad_alloc&) {
      throw CFileException(FileOperation::read, fileName, ENOMEM);
    }
    const std::int32_t written =
        ConvertText(reinterpret_cast<const unsigned char*>(source.data()), destination.data(),
                    static_cast<std::int32_t>(source.size()), tagged, kind);
    replacement.Replace(destination.data(), static_cast<std::size_t>(written));
    return outcome;
  }

  const ConversionParams params = WindowParams(*entry, tagged, accurate);
  if (outcome.format == formats::DocumentFormat::text) {
    ConversionReport report;
    ReplaceWith(replacement, ConvertString(params, source, &report));
    outcome.replaced = report.replaced;
    return outcome;
  }
  const formats::DocumentOutcome converted =
      formats::ConvertDocumentText(outcome.format, params, source);
  // Leaving before Replace abandons the replacement: the file, and any
  // older backup copy, stay as they were.
  if (!converted.converted) throw CDocumentNotConverted(fileName, formats::FailureText(converted));
  ReplaceWith(replacement, converted.output);
  outcome.replaced = converted.report.replaced;
  return outcome;
}

}  // namespace tavrik
