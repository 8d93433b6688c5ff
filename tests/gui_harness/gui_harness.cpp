/*
 * Polls for Qt windows from a timer and runs a scripted answer on the one that appears. The script
 * must be set up before the call that opens a modal window, since that call blocks and the timer
 * then fires inside its event loop. A missing window or menu item is reported through one
 * replaceable function pointer shared by the program.
 */
#include "tests/gui_harness/gui_harness.h"

#include <memory>

#include <QAction>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

namespace tavrik::test {
namespace {

void FailQtTest(const char* message) {
  // Outside a test function there is nothing to fail; the warning shows.
  if (QTest::currentTestFunction() != nullptr) {
    QTest::qFail(message, __FILE__, __LINE__);
  } else {
    qWarning("%s", message);
  }
}

FailureReport failureReport = FailQtTest;

}  // namespace

void SetFailureReport(FailureReport report) { failureReport = report; }

void ReportFailure(const char* message) { failureReport(message); }

void WhenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> answer, int limitMs) {
  // Owned by the application, not by a window that may never come.
  auto* timer = new QTimer(qApp);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(timer, &QTimer::timeout, [timer, clock, find, answer, limitMs] {
    QWidget* widget = find();
    if (widget != nullptr && widget->isVisible()) {
      // Stopped before the answer runs, because an answer that enters an event loop of its own
      // would let the timer fire again and answer twice.
      timer->stop();
      timer->deleteLater();
      answer(widget);
    } else if (clock->elapsed() > limitMs) {
      timer->stop();
      timer->deleteLater();
      ReportFailure("the expected window did not appear");
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        modal->reject();
      } else if (QWidget* other = QApplication::activeModalWidget()) {
        other->close();
      }
    }
  });
  timer->start(10);
}

void WhenMenu(std::function<void(QMenu*)> answer) {
  WhenShown([] { return QApplication::activePopupWidget(); },
            [answer](QWidget* widget) { answer(qobject_cast<QMenu*>(widget)); });
}

void Choose(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (action->text() == text) {
      menu->setActiveAction(action);
      QTest::keyClick(menu, Qt::Key_Return);
      return;
    }
  }
  // The text lives only until this statement ends, so a report function that keeps the message
  // must copy it.
  ReportFailure(qPrintable("no menu item " + text));
  menu->close();
}

QPushButton* ButtonWithText(QWidget* window, const QString& text) {
  // Searches children at any depth; the first match wins.
  for (QPushButton* button : window->findChildren<QPushButton*>())
    if (button->text() == text) return button;
  return nullptr;
}

bool WaitFor(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    // Tested after done(), so a condition that already holds gives true even with a limit of 0.
    if (clock.elapsed() > limitMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace tavrik::test
