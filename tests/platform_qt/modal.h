// Answering modal boxes and dialogs from inside their own event loop.
#pragma once

#include <functional>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace tavrik::test {

// Calls answer with the next modal widget of type T once it is the active
// modal widget; fails the test if none comes within the time limit.
template <class T>
void WhenModal(std::function<void(T*)> answer, int limitMs = 10000) {
  auto* timer = new QTimer;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(timer, &QTimer::timeout, [timer, clock, answer, limitMs] {
    if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      answer(w);
    } else if (clock->elapsed() > limitMs) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "no modal " << T::staticMetaObject.className() << " appeared";
      if (QWidget* any = QApplication::activeModalWidget()) any->close();
    }
  });
  timer->start(10);
}

// Waits until done() holds, processing events; false on timeout.
inline bool WaitFor(const std::function<bool()>& done, int limitMs = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace tavrik::test
