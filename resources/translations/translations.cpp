/*
 * Loads Serbian texts for Qt from the program's resources and installs them, with the translator's
 * object name as the mark of an earlier call.
 */
#include "resources/translations/translations.h"

#include <QCoreApplication>
#include <QTranslator>

namespace tavrik {

bool InstallSerbianQtTexts() {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return false;
  // A child of the application: it lives exactly as long.
  if (application->findChild<QTranslator*>(QStringLiteral("tavrikQtTexts")) != nullptr) return true;
  auto* translator = new QTranslator(application);
  translator->setObjectName(QStringLiteral("tavrikQtTexts"));
  // The name is already set, so a translator left here after a failed load would make the next
  // call return true.
  if (!translator->load(QStringLiteral(":/tavrik/translations/qt_sr_Latn.qm"))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace tavrik
