#include "cli/in_place.h"

#include <cerrno>
#include <new>

#include "cli/error_report.h"
#include "cli/progress_line.h"
#include "document/one_step_conversion.h"
#include "platform/file/file_exception.h"

namespace tavrik::cli {

bool ConvertFilesInPlace(const std::vector<std::string>& files, ConversionKind kind, bool tagged,
                         bool backup) {
  bool allWell = true;
  CFileCountLine progress(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    try {
      ConvertFileInPlace(files[i], kind, tagged, backup);
    } catch (const CFileException& error) {
      // The name that failed may be the backup copy rather than the file.
      ReportFileError(error.FileName().empty() ? files[i] : error.FileName(), error.Error());
      allWell = false;
    } catch (const std::bad_alloc&) {
      ReportFileError(files[i], ENOMEM);
      allWell = false;
    }
    progress.Done(i + 1);
  }
  return allWell;
}

}  // namespace tavrik::cli
