/*
 * Turns whatever a handler throws into a text and a warning box, so that control comes back to the
 * caller normally. RunReportingErrors runs the handler and lets its catch clauses choose the text;
 * for a file error FileErrorText builds it, taking the sentence from Wording by the failed
 * operation.
 */
#include "platform/qt/error_report.h"

#include <new>
#include <optional>

#include <QString>

#include "platform/file/error_reason.h"
#include "platform/file/file_exception.h"
#include "platform/qt/message_box.h"
#include "platform/qt/utf8_text.h"

namespace tavrik {
namespace {

// Every sentence needs both places: %1 takes the file name and %2 the reason.
const char* Wording(FileOperation operation) {
  switch (operation) {
    case FileOperation::open: return "Datoteka „%1“ ne može da se otvori: %2";
    case FileOperation::read: return "Greška pri čitanju datoteke „%1“: %2";
    case FileOperation::write: return "Greška pri upisu u datoteku „%1“: %2";
    case FileOperation::getLength: return "Ne može da se odredi dužina datoteke „%1“: %2";
    case FileOperation::setLength: return "Ne može da se promeni dužina datoteke „%1“: %2";
    case FileOperation::flush: return "Greška pri upisu datoteke „%1“ na disk: %2";
    case FileOperation::close: return "Greška pri zatvaranju datoteke „%1“: %2";
    case FileOperation::setStatus: return "Ne mogu da se postave svojstva datoteke „%1“: %2";
    case FileOperation::rename: return "Datoteka „%1“ ne može da se preimenuje: %2";
    case FileOperation::remove: return "Datoteka „%1“ ne može da se obriše: %2";
    case FileOperation::link: return "Ne može da se napravi veza na datoteku „%1“: %2";
    case FileOperation::createFolder: return "Fascikla „%1“ ne može da se napravi: %2";
  }
  // Used for a value that matches no case.
  return "Greška pri radu sa datotekom „%1“: %2";
}

}  // namespace

std::string FileErrorText(const CFileException& error) {
  // Both values go in through one arg call, so a file name containing "%2" stays as it is; chained
  // calls would put the reason inside the name.
  QString text = QString::fromUtf8(Wording(error.Operation()))
                     .arg(FileNameToText(error.FileName()),
                          QString::fromStdString(SerbianErrorReason(error.Error())));
  // A step that failed half-way tells where the previous version is now.
  if (!error.KeptAt().empty()) {
    text += QString::fromUtf8(" Prethodna verzija je sačuvana kao „%1“.")
                .arg(FileNameToText(error.KeptAt()));
  }
  return text.toStdString();
}

bool RunReportingErrors(const std::function<void()>& handler) {
  // The box is shown after the catch, with the exception already gone.
  std::optional<std::string> report;
  try {
    handler();
  } catch (const CFileException& error) {
    report = FileErrorText(error);
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so its clause must stand before the general one,
    // or this text would never be chosen.
    report = "Nema dovoljno memorije za ovu radnju.";
  } catch (const std::exception& error) {
    report = std::string("Neočekivana greška: ") + error.what();
  } catch (...) {
    report = "Neočekivana greška.";
  }
  // No text means that the handler returned without throwing.
  if (!report) return true;
  AfxMessageBox(*report, MB_ICONWARNING);
  return false;
}

}  // namespace tavrik
