// The main window's chrome: the About item of its system menu, its icon,
// and F1 for the program's help.
#pragma once

#include <string>

namespace tavrik {

class CDialog;

// System-menu command of the About item.
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;

// Chrome steps of the main window's initialisation, in this order: a
// separator and the About item (string 101) at the end of the system menu,
// nothing when the string is empty; icon 128 as the big and the small window
// icon; F1 for the help. Call it from OnInitDialog, once the window exists.
void InstallWindowChrome(CDialog& dialog);
// The same, with the About item's text given (empty: no item).
void InstallWindowChrome(CDialog& dialog, const std::string& utf8AboutItem);

// The system-command handler of the main window: the About item opens the
// About box modally and counts as handled; every other command is left to
// the default processing (false).
bool OnChromeSysCommand(unsigned id);

// F1: what the program does and how to work with it, in a message box
// whose second button opens the About box.
void ShowProgramHelp();
// Its text (UTF-8, plain text).
std::string ProgramHelpText();

}  // namespace tavrik
