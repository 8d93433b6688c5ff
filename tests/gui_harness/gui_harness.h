// Driving Qt windows from inside their own event loops, for the tests of the
// dialog layer (GoogleTest) and of the window (Qt Test) alike: a script
// answers each modal window, menu or box once it shows.
#pragma once

#include <functional>
#include <type_traits>

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace tavrik::test {

// How a window that never came is reported. The default fails the running
// Qt Test function; GoogleTest programs install ADD_FAILURE (gui_main.cpp).
using FailureReport = void (*)(const char* message);
void SetFailureReport(FailureReport report);
void ReportFailure(const char* message);

// Polls every 10 ms, inside whatever event loop runs, until find gives a
// visible widget, then hands it to answer. After limitMs with none it reports
// the failure and closes the open menu or modal window, so a window that
// never comes fails the test instead of hanging it.
void WhenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> answer,
               int limitMs = 10000);

// The next active modal widget of type T for which wanted holds.
template <class T = QDialog>
void WhenModal(std::type_identity_t<std::function<void(T*)>> answer,
               std::type_identity_t<std::function<bool(T*)>> wanted = {}) {
  WhenShown(
      [wanted]() -> QWidget* {
        T* widget = qobject_cast<T*>(QApplication::activeModalWidget());
        return widget != nullptr && (!wanted || wanted(widget)) ? widget : nullptr;
      },
      [answer](QWidget* widget) { answer(static_cast<T*>(widget)); });
}

// The next pop-up menu.
void WhenMenu(std::function<void(QMenu*)> answer);

// Chooses the item whose text is text (with its & mnemonic), as the user
// would with the keyboard.
void Choose(QMenu* menu, const QString& text);

QPushButton* ButtonWithText(QWidget* window, const QString& text);

// Processes events until done() holds; false after limitMs.
bool WaitFor(const std::function<bool()>& done, int limitMs = 5000);

}  // namespace tavrik::test
