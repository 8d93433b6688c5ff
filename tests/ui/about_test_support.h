// Answering the modal windows and pop-up menus of the About box and chrome
// tests from inside their own event loops.
#pragma once

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace tavrik::testing {

// Polls until find gives a widget, then hands it to answer. Gives up after
// five seconds with a warning and closes whatever menu or modal window is
// open, so a window that never appears fails the test (through whatever the
// test checks next) instead of hanging it.
inline void WhenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> answer) {
  auto* timer = new QTimer(qApp);
  auto tries = std::make_shared<int>(0);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, find, answer] {
    QWidget* widget = find();
    if (widget != nullptr && widget->isVisible()) {
      timer->stop();
      timer->deleteLater();
      answer(widget);
    } else if (++*tries > 500) {
      timer->stop();
      timer->deleteLater();
      qWarning("expected window did not appear");
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) modal->reject();
    }
  });
  timer->start();
}

inline void WhenModal(std::function<void(QDialog*)> answer) {
  WhenShown([] { return QApplication::activeModalWidget(); },
            [answer](QWidget* w) { answer(qobject_cast<QDialog*>(w)); });
}

inline void WhenMenu(std::function<void(QMenu*)> answer) {
  WhenShown([] { return QApplication::activePopupWidget(); },
            [answer](QWidget* w) { answer(qobject_cast<QMenu*>(w)); });
}

// Chooses the item whose text (without the shortcut) is text, as the user
// would with the keyboard.
inline void Choose(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (action->text() == text) {
      menu->setActiveAction(action);
      QTest::keyClick(menu, Qt::Key_Return);
      return;
    }
  }
  qWarning("no menu item %s", qPrintable(text));
  menu->close();
}

inline QPushButton* ButtonWithText(QWidget* window, const QString& text) {
  for (QPushButton* button : window->findChildren<QPushButton*>())
    if (button->text() == text) return button;
  return nullptr;
}

}  // namespace tavrik::testing
