/*
 * Turns UTF-8 text into a URL and passes only a valid one to the desktop.
 */
#include "platform/qt/shell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace tavrik {

bool ShellOpen(const std::string& utf8Target) {
  const QUrl url = QUrl::fromUserInput(QString::fromUtf8(utf8Target));
  return url.isValid() && QDesktopServices::openUrl(url);
}

}  // namespace tavrik
