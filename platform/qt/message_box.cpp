/*
 * Shows modal boxes captioned with the program file's name. Both box functions take the icon from
 * IconOf and the parent from Owner, and return only after exec has ended.
 */
#include "platform/qt/message_box.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "platform/qt/dialog.h"

namespace tavrik {
namespace {

QMessageBox::Icon IconOf(unsigned type) {
  // Only bits 4 to 7 choose the icon: 0x34 gives 0x30, a warning, whatever the low bits hold.
  switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// An open modal dialog comes before the active window, so the box belongs to the dialog the user
// is in; null leaves the box without a parent.
QWidget* Owner() {
  QWidget* owner = QApplication::activeModalWidget();
  return owner != nullptr ? owner : QApplication::activeWindow();
}

}  // namespace

std::string ProgramName() {
  // The part before the last dot, as "tavrik.exe" would give "tavrik".
  QString path = QCoreApplication::instance() != nullptr
                     ? QCoreApplication::applicationFilePath()
                     : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  return QFileInfo(path).completeBaseName().toStdString();
}

int AfxMessageBox(const std::string& utf8Text, unsigned type) {
  QMessageBox box(IconOf(type), QString::fromUtf8(ProgramName()), QString::fromUtf8(utf8Text),
                  QMessageBox::Ok, Owner());
  // The text may hold a file name or "<>": never let Qt read it as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
  return IDOK;
}

int AfxQuestionBox(const std::string& utf8Text, const std::vector<std::string>& utf8Buttons,
                   int escapeIndex, unsigned type) {
  QMessageBox box(IconOf(type), QString::fromUtf8(ProgramName()), QString::fromUtf8(utf8Text),
                  QMessageBox::NoButton, Owner());
  box.setTextFormat(Qt::PlainText);
  std::vector<QPushButton*> buttons;
  for (const std::string& text : utf8Buttons)
    buttons.push_back(box.addButton(QString::fromUtf8(text), QMessageBox::ActionRole));
  // Without buttons there is nothing to choose, so no box is shown.
  if (buttons.empty()) return -1;
  box.setDefaultButton(buttons.front());
  // An index outside the list, such as -1, sets no escape button.
  if (escapeIndex >= 0 && escapeIndex < static_cast<int>(buttons.size()))
    box.setEscapeButton(buttons[static_cast<std::size_t>(escapeIndex)]);
  box.exec();
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
  // When none of these buttons was clicked, the caller gets its own escapeIndex back, even one
  // outside the list.
  return escapeIndex;
}

}  // namespace tavrik
