#include "platform/qt/message_box.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "platform/qt/dialog.h"

namespace tavrik {
namespace {

QMessageBox::Icon IconOf(unsigned type) {
  switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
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
  QWidget* owner = QApplication::activeModalWidget();
  if (owner == nullptr) owner = QApplication::activeWindow();
  QMessageBox box(IconOf(type), QString::fromUtf8(ProgramName()), QString::fromUtf8(utf8Text),
                  QMessageBox::Ok, owner);
  // The text may hold a file name or "<>": never let Qt read it as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
  return IDOK;
}

}  // namespace tavrik
