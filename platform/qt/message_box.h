// Message boxes of the program.
#pragma once

#include <string>
#include <vector>

namespace tavrik {

inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;

// Modal box with the icon of type, one OK button and the program's name as
// caption; the text is shown as plain text. Returns IDOK when closed.
int AfxMessageBox(const std::string& utf8Text, unsigned type = MB_ICONWARNING);

// A question with its own buttons (texts with & mnemonics), the first of
// them the default; returns the index of the one chosen. Esc and the close
// box choose escapeIndex.
int AfxQuestionBox(const std::string& utf8Text, const std::vector<std::string>& utf8Buttons,
                   int escapeIndex, unsigned type = MB_ICONWARNING);

// The program file's name without its extension: the caption of every box.
std::string ProgramName();

}  // namespace tavrik
