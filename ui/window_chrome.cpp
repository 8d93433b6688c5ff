/*
 * Fits a dialog with its About item, icons and F1 help, and answers the About command. The menu
 * item and the help's second button both end in OnChromeSysCommand, so the About box is opened in
 * one place. The same string resource labels both, and without it neither is offered.
 */
#include "ui/window_chrome.h"

#include <QDialog>
#include <QKeySequence>
#include <QShortcut>

#include "engine/registry.h"
#include "platform/qt/dialog.h"
#include "platform/qt/error_report.h"
#include "platform/qt/message_box.h"
#include "resources/artwork/artwork.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "ui/about_dialog.h"

namespace tavrik {

// A missing string becomes an empty one, because a std::string must not be built from a null
// pointer.
void InstallWindowChrome(CDialog& dialog) {
  const char* aboutItem = FindResourceString(IDS_ABOUTBOX);
  InstallWindowChrome(dialog, aboutItem != nullptr ? aboutItem : "");
}

// Run this once per window: a second call would append the About item again, and two F1 shortcuts
// in one window are ambiguous to Qt, which then does not emit activated.
void InstallWindowChrome(CDialog& dialog, const std::string& utf8AboutItem) {
  if (CMenu* menu = dialog.GetSystemMenu(false)) {
    if (!utf8AboutItem.empty()) {
      menu->AppendMenu(MF_SEPARATOR);
      menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, utf8AboutItem);
    }
  }

  const QIcon icon = LoadIconResource(IDR_MAINFRAME);
  dialog.SetIcon(icon, true);
  dialog.SetIcon(icon, false);

  if (QDialog* window = dialog.dialogWidget()) {
    // Children of the window, so they go with it.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), window);
    // F1 works whichever control of the active window has the focus.
    help->setContext(Qt::WindowShortcut);
    QObject::connect(help, &QShortcut::activated, window,
                     [] { RunReportingErrors(ShowProgramHelp); });
  }
}

bool OnChromeSysCommand(unsigned id) {
  // The mask drops the low four bits, which Windows reserves in system commands, so 0x0013 also
  // counts as 0x0010. IDM_ABOUTBOX must therefore keep those bits zero, or it would never match.
  if ((id & 0xFFF0) != IDM_ABOUTBOX) return false;
  CAboutDialog about;
  about.DoModal();
  return true;
}

// One paragraph to a line: the message box wraps the lines itself.
std::string ProgramHelpText() {
  // The list's own texts, from the registry the list is filled from.
  std::string conversions;
  // Counts only the entries shown in the window, so the numbers have no gaps: if the second of
  // three is left out, the third is numbered 2.
  int n = 0;
  for (const ConversionEntry& entry : Conversions())
    if (entry.inWindow) conversions += std::to_string(++n) + ". " + entry.listText + "\n";
  return "Tavrik pretvara srpski tekst između latinice i ćirilice i između "
         "kodnih strana.\n"
         "\n"
         "Vrste pretvaranja:\n" +
         conversions +
         "U pretvaranjima iz latinice u ćirilicu Lj, Nj i Dž postaju Љ, Њ i Џ, "
         "a iz ćirilice u latinicu Љ, Њ i Џ postaju Lj, Nj i Dž. \"Tačno "
         "preslovljavanje\" uz to pazi na velika slova, na reči u kojima "
         "nj, lj i dž nisu jedno slovo i na ono što ostaje latinicom; uz UTF-8 "
         "pretvaranja sa promenom pisma uključeno je samo od sebe, dok ga ne "
         "promenite.\n"
         "\n"
         "Dva načina rada:\n"
         "Preko pregleda: \"Izaberi...\" učitava datoteku u pregled, "
         "\"Tavrikuj\" pretvara tekst u pregledu, a \"Snimi\" ili "
         "\"Snimi kao...\" ga upisuje.\n"
         "Odjednom: \"Odjednom...\" pretvara izabrane datoteke na disku, bez "
         "pregleda.\n"
         "\n"
         "\"<> tagovan tekst\" ne dira ništa između \"<\" i \">\" (HTML "
         "oznake). \"Sačuvaj kopiju\" čuva staru datoteku kao ime.bak.\n"
         "\n"
         "\"Kraj\" pamti podešavanja; Esc izlazi bez pamćenja. Pre nego što bi se "
         "izgubile nesnimljene izmene pregleda, program pita da li da ih snimi. "
         "Ctrl+Z vraća pretvaranje.\n"
         "\n"
         "O programu: dugme \"O programu...\" ispod ove pomoći (Alt+O), ili desni "
         "klik na pozadinu prozora.";
}

void ShowProgramHelp() {
  const char* aboutItem = FindResourceString(IDS_ABOUTBOX);
  // With no caption for the About button, the help is a plain message box.
  if (aboutItem == nullptr || *aboutItem == '\0') {
    AfxMessageBox(ProgramHelpText(), MB_ICONINFORMATION);
    return;
  }
  // The About box from the keyboard: a button of the help.
  if (AfxQuestionBox(ProgramHelpText(), {"U redu", aboutItem}, 0, MB_ICONINFORMATION) == 1)
    OnChromeSysCommand(IDM_ABOUTBOX);
}

}  // namespace tavrik
