// The main window's chrome on a window of template 102: the system menu's
// About item, the menu on a right click and on Alt+Space, its Close, the
// window icon, and F1's help.
#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

#include <optional>
#include <string>
#include <vector>

#include "engine/registry.h"
#include "platform/qt/dialog.h"
#include "platform/qt/message_box.h"
#include "platform/qt/win_app.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "tests/gui_harness/gui_harness.h"
#include "ui/window_chrome.h"

using namespace tavrik;
using namespace tavrik::test;

namespace {

// A window of the main template with the chrome installed the way the main
// window installs it.
class ChromeWindow : public CDialog {
 public:
  explicit ChromeWindow(std::optional<std::string> aboutItem = std::nullopt)
      : CDialog(FindDialogTemplate(IDD_MAIN_DIALOG)), m_aboutItem(std::move(aboutItem)) {
    OnSysCommand([](unsigned id) { return OnChromeSysCommand(id); });
    OnClicked(IDC_CONVERT, [this] { ++converts; });
  }

  int closes = 0;
  int converts = 0;

 protected:
  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    if (m_aboutItem) {
      InstallWindowChrome(*this, *m_aboutItem);
    } else {
      InstallWindowChrome(*this);
    }
    return true;
  }
  void OnClose() override {
    ++closes;
    CDialog::OnClose();
  }

 private:
  std::optional<std::string> m_aboutItem;
};

QStringList MenuTexts(QMenu* menu) {
  QStringList texts;
  for (QAction* action : menu->actions())
    texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  return texts;
}

// A right click on the window's background: on a group box, which has no
// menu of its own, so the request goes on to the window.
void RightClickBackground(QDialog* window) {
  QWidget* target = window->findChild<QGroupBox*>();
  if (target == nullptr) target = window;
  const QPoint at(target->width() - 4, target->height() - 4);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
  QApplication::sendEvent(target, &event);
}

// A click given to the window, as the window system gives the user's, and
// so dropped while a modal window blocks it (QTest's clicks on a widget go
// straight to the widget).
void ClickAsTheUser(QWidget* target) {
  const QPoint at = target->mapTo(target->window(), target->rect().center());
  QTest::mouseClick(target->window()->windowHandle(), Qt::LeftButton, {}, at);
  QCoreApplication::processEvents();
}

}  // namespace

class ChromeTest : public QObject {
  Q_OBJECT

 private slots:
  void systemMenuEndsWithTheAboutItem_data() {
    QTest::addColumn<std::optional<std::string>>("aboutItem");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("string 101") << std::optional<std::string>()
                                << QStringList{"&Zatvori\tAlt+F4", "-", "&O programu..."};
    QTest::newRow("empty string") << std::optional<std::string>("")
                                  << QStringList{"&Zatvori\tAlt+F4"};
  }
  void systemMenuEndsWithTheAboutItem() {
    QFETCH(std::optional<std::string>, aboutItem);
    QFETCH(QStringList, expected);
    ChromeWindow window(aboutItem);
    QStringList items;
    std::vector<unsigned> ids;
    WhenModal([&](QDialog* box) {
      for (const CMenu::Item& item : window.GetSystemMenu(false)->items()) {
        items << ((item.flags & MF_SEPARATOR) != 0 ? QStringLiteral("-")
                                                   : QString::fromStdString(item.text));
        ids.push_back(item.id);
      }
      box->reject();
    });
    window.DoModal();
    QCOMPARE(items, expected);
    if (expected.size() == 3) QCOMPARE(ids.back(), IDM_ABOUTBOX);
  }

  // Right click: the menu; its About item opens the box modally over the
  // window, which takes no input meanwhile. Then Alt+Space: the menu again,
  // and its Close goes the close box's way.
  void menuOpensAboutAndCloses() {
    CWinApp app;
    ChromeWindow window;
    app.m_pMainWnd = &window;
    QStringList firstMenu, secondMenu;
    QString aboutCaption;
    bool aboutOverWindow = false;
    int convertsWhileAbout = -1;
    WhenModal([&](QDialog* main) {
      WhenMenu([&](QMenu* menu) {
        firstMenu = MenuTexts(menu);
        Choose(menu, QStringLiteral("&O programu..."));
      });
      WhenShown(
          [main] {
            QWidget* w = QApplication::activeModalWidget();
            return w != main ? w : nullptr;
          },
          [&](QWidget* about) {
            aboutCaption = about->windowTitle();
            aboutOverWindow = about->parentWidget() == main && about->isModal();
            if (QPushButton* convert = ButtonWithText(main, QStringLiteral("Ta&vrikuj")))
              ClickAsTheUser(convert);
            convertsWhileAbout = window.converts;
            if (QPushButton* b = ButtonWithText(about, QStringLiteral("Hvala!"))) b->click();
          });
      RightClickBackground(main);

      // back from the About box: the window works again
      if (QPushButton* convert = ButtonWithText(main, QStringLiteral("Ta&vrikuj")))
        ClickAsTheUser(convert);

      WhenMenu([&](QMenu* menu) {
        secondMenu = MenuTexts(menu);
        Choose(menu, QStringLiteral("&Zatvori"));
      });
      // Shortcuts reach the active window only.
      main->activateWindow();
      if (!QTest::qWaitForWindowActive(main)) qWarning("window not active");
      QTest::keyClick(main, Qt::Key_Space, Qt::AltModifier);
    });
    const int result = window.DoModal();
    app.m_pMainWnd = nullptr;

    const QStringList expected{"&Zatvori", "-", "&O programu..."};
    QCOMPARE(firstMenu, expected);
    QCOMPARE(aboutCaption, QStringLiteral("O programu"));
    QVERIFY(aboutOverWindow);
    QCOMPARE(convertsWhileAbout, 0);
    QCOMPARE(window.converts, 1);
    QCOMPARE(secondMenu, expected);
    QCOMPARE(window.closes, 1);
    QCOMPARE(result, IDCANCEL);
  }

  void onlyTheAboutCommandIsTaken() {
    QVERIFY(!OnChromeSysCommand(SC_CLOSE));
    QVERIFY(!OnChromeSysCommand(0x0020));
    // the four low bits are the system's own and do not count
    int shown = 0;
    WhenModal([&](QDialog* about) {
      ++shown;
      about->reject();
    });
    QVERIFY(OnChromeSysCommand(IDM_ABOUTBOX | 0x3));
    QCOMPARE(shown, 1);
  }

  void windowGetsIcon128() {
    ChromeWindow window;
    QList<QSize> sizes;
    WhenModal([&](QDialog* box) {
      sizes = box->windowIcon().availableSizes();
      box->reject();
    });
    window.DoModal();
    for (int size : {16, 32, 48}) QVERIFY(sizes.contains(QSize(size, size)));
  }

  // F1: a plain-text help box that names every conversion exactly as the
  // list does, and both ways of working.
  void f1ShowsTheHelp() {
    ChromeWindow window;
    QString title, text;
    Qt::TextFormat format = Qt::RichText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    WhenModal([&](QDialog* main) {
      WhenShown([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                [&](QWidget* w) {
                  auto* box = static_cast<QMessageBox*>(w);
                  title = box->windowTitle();
                  text = box->text();
                  format = box->textFormat();
                  icon = box->icon();
                  box->accept();
                });
      if (!QTest::qWaitForWindowActive(main)) qWarning("window not active");
      QWidget* focus = QApplication::focusWidget();
      QTest::keyClick(focus != nullptr ? focus : main, Qt::Key_F1);
      main->reject();
    });
    window.DoModal();

    QCOMPARE(title, QString::fromStdString(ProgramName()));
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(icon, QMessageBox::Information);
    QCOMPARE(text, QString::fromStdString(ProgramHelpText()));
    // Every conversion of the window's list, by the list's own text.
    int listed = 0;
    for (const ConversionEntry& entry : Conversions()) {
      if (!entry.inWindow) continue;
      ++listed;
      QVERIFY2(text.contains(QString::fromUtf8(entry.listText)), entry.listText);
    }
    QVERIFY(listed >= 7);
    QVERIFY(text.contains(QString::fromUtf8("O programu")));
    for (const char* word : {"Preko pregleda", "Odjednom..."})
      QVERIFY2(text.contains(QString::fromUtf8(word)), word);
  }
};

QTEST_MAIN(ChromeTest)
#include "chrome_test.moc"
