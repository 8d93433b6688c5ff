#include "cli/in_place.h"

#include <exception>

#include "cli/error_report.h"
#include "document/safe_replace.h"
#include "platform/file/file_exception.h"

namespace tavrik::cli {
namespace {

// One file: converted into its new version, which then takes the name.
bool ConvertOne(const std::string& file, const ConvertInto& convert, bool backup) {
  ReplaceOptions options;
  options.keepBackup = backup;
  options.mustExist = true;
  options.waitForLock = true;  // runs at once take turns
  try {
    CSafeReplacement replacement(file, options);
    CProgressLine progress(replacement.OldSize());
    PipelineOutcome outcome;
    try {
      outcome = convert({file}, replacement.NewDescriptor(), file, progress);
    } catch (const CFileException&) {
      throw;
    } catch (const std::exception& error) {  // no memory or no threads to be had
      ReportMessage(error.what());
      outcome.outputFailed = true;
    }
    if (outcome.inputFailed || outcome.outputFailed || outcome.conversionFailed) {
      ReportMessage(file + ": left as it was");  // the reason is reported already
      return false;
    }
    replacement.Commit();
    return true;
  } catch (const CFileException& error) {
    ReportFileError(error);
    return false;
  } catch (const std::exception& error) {
    ReportMessage(file + ": " + error.what());
    return false;
  }
}

}  // namespace

bool ConvertFilesInPlace(const std::vector<std::string>& files, const ConvertInto& convert,
                         bool backup) {
  bool allWell = true;
  CFileCountLine progress(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    allWell &= ConvertOne(files[i], convert, backup);
    progress.Done(i + 1);
  }
  return allWell;
}

}  // namespace tavrik::cli
