// The dialog run: building from the template, keyboard, ending, transfers.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/qt/preview_pane.h"
#include "resources/dialog_templates.h"
#include "test_dialog.h"
#include "tests/gui_harness/gui_harness.h"

namespace tavrik::test {
namespace {

// Drives dialogs with key presses, clicks and direct calls, then checks their controls, members,
// handler counters and results. A test that needs a window stores a script in a TestDialog, and
// DoModal runs it against the live window. The script has to bring the run to its end, through
// EndDialog or through the key or click under test, since the expectations after DoModal wait for
// that. Widgets are reached by control id inside the script only, as the window is gone once
// DoModal returns.
void TypeText(QWidget* w, const QString& text) {
  for (QChar ch : text)
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

TEST(Dialog, UnknownTemplateFailsCreation) {
  // No script is set: without a template there is no window to drive, and DoModal has to report -1
  // instead of the id of a button.
  TestDialog dialog(4711);
  EXPECT_EQ(dialog.DoModal(), -1);
}

TEST(Dialog, WindowIsFixedSizeWithCaptionAndNoMinimiseOrMaximise) {
  TestDialog dialog;
  dialog.script = [](TestDialog& d) {
    QDialog* w = d.dialogWidget();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Tavrik v2.5"));
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
    d.EndDialog(IDOK);
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // The dialog object outlives its window, so a widget pointer taken in a script must not be used
  // after DoModal.
  EXPECT_EQ(dialog.dialogWidget(), nullptr);
}

TEST(Dialog, TabOrderIsTemplateOrder) {
  TestDialog dialog;
  dialog.script = [](TestDialog& d) {
    // The expected order is read from the template itself, so adding or moving a control there
    // needs no change here.
    std::vector<int> expected;
    for (const ControlTemplate& c : FindDialogTemplate(IDD_MAIN_DIALOG)->controls)
      if ((c.styles & ctl::kTabStop) != 0) expected.push_back(c.id);
    std::vector<int> chain;
    QWidget* first = d.Item(expected.front());
    QWidget* w = first;
    do {
      // Qt's focus chain also runs through widgets that Tab does not stop at, and these must not
      // be collected. TabFocus is compared as a mask because policies such as StrongFocus contain
      // it along with other bits.
      if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
        chain.push_back(w->property("tavrikControlId").toInt());
      w = w->nextInFocusChain();
    } while (w != first && chain.size() < 40);
    // Only surplus entries at the end are dropped. With 9 ids collected and 7 expected, the first
    // 7 are compared; with 5 collected, the chain stays at 5 and the comparison fails.
    chain.resize(std::min(chain.size(), expected.size()));
    EXPECT_EQ(chain, expected);
    d.EndDialog(IDOK);
  };
  dialog.DoModal();
}

TEST(Dialog, FirstTabStopHasTheFocusAndMnemonicsMoveIt) {
  TestDialog dialog;
  dialog.script = [](TestDialog& d) {
    QDialog* w = d.dialogWidget();
    // QApplication::focusWidget() is null until the window is active, so the wait comes before the
    // first look at the focus.
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_EQ(QApplication::focusWidget(), d.Item(IDC_KIND));
    struct Row {
      Qt::Key key;
      int id;
    };
    const Row rows[] = {
        {Qt::Key_I, IDC_FILE_NAME}, {Qt::Key_P, IDC_KIND}, {Qt::Key_G, IDC_PREVIEW}};
    for (const Row& r : rows) {
      QTest::keyClick(QApplication::focusWidget(), r.key, Qt::AltModifier);
      EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == d.Item(r.id); }))
          << "Alt+" << char(r.key);
    }
    // A check box mnemonic toggles it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&] { return static_cast<QCheckBox*>(d.Item(IDC_TAGGED))->isChecked(); }));
    d.EndDialog(IDOK);
  };
  dialog.DoModal();
}

// One way to end the dialog: the control focused first, the action, the result of DoModal, and how
// often the OK, cancel and close handlers run. CloseBox expects 0, 1, 1, since closing the window
// passes through the close handler and the cancel handler, while Escape expects 0, 1, 0.
struct EndCase {
  const char* name;
  int focusId;  // 0: none moved
  std::function<void(TestDialog&)> act;
  int result;
  int ok, cancel, close;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of EndCase.
// Without it a failure would print the parameter as raw bytes.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class Ending : public testing::TestWithParam<EndCase> {};

TEST_P(Ending, EndsThroughTheRightPath) {
  const EndCase& c = GetParam();
  TestDialog dialog;
  dialog.script = [&c](TestDialog& d) {
    // The actions send keys to the focused widget, which exists only in an active window.
    EXPECT_TRUE(QTest::qWaitForWindowActive(d.dialogWidget()));
    if (c.focusId != 0) d.Item(c.focusId)->setFocus();
    c.act(d);
  };
  EXPECT_EQ(dialog.DoModal(), c.result);
  EXPECT_EQ(dialog.okCalls, c.ok);
  EXPECT_EQ(dialog.cancelCalls, c.cancel);
  EXPECT_EQ(dialog.closeCalls, c.close);
}

// The target is looked up at the moment of the call, so the focus must already be where the key is
// meant to go.
void Key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

INSTANTIATE_TEST_SUITE_P(
    Keys, Ending,
    testing::Values(
        EndCase{"EnterInFileName", IDC_FILE_NAME, [](TestDialog&) { Key(Qt::Key_Return); }, IDOK, 1,
                0, 0},
        EndCase{"EnterOnCheckBox", IDC_TAGGED, [](TestDialog&) { Key(Qt::Key_Enter); }, IDOK, 1, 0,
                0},
        EndCase{"EnterInList", IDC_KIND, [](TestDialog&) { Key(Qt::Key_Return); }, IDOK, 1, 0, 0},
        EndCase{"Escape", IDC_FILE_NAME, [](TestDialog&) { Key(Qt::Key_Escape); }, IDCANCEL, 0, 1,
                0},
        EndCase{"CloseBox", 0, [](TestDialog& d) { d.dialogWidget()->close(); }, IDCANCEL, 0, 1, 1},
        EndCase{"KrajButton", 0,
                [](TestDialog& d) { static_cast<QPushButton*>(d.Item(IDOK))->click(); }, IDOK, 1, 0,
                0},
        EndCase{"KrajMnemonic", 0,
                [](TestDialog&) {
                  // The key goes to whichever control has the focus, not to the button, so the
                  // mnemonic has to work from elsewhere in the window.
                  QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::AltModifier);
                },
                IDOK, 1, 0, 0}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST(Dialog, EnterInThePreviewPaneInsertsALineBreak) {
  TestDialog dialog;
  dialog.previewText = "ab";
  dialog.script = [](TestDialog& d) {
    auto* pane = static_cast<CPreviewPane*>(d.Item(IDC_PREVIEW));
    pane->setFocus();
    // The break must land after the text: with the cursor at the start, the result would be a
    // break followed by "ab".
    pane->moveCursor(QTextCursor::End);
    Key(Qt::Key_Return);
    EXPECT_TRUE(d.dialogWidget()->isVisible());
    EXPECT_EQ(pane->Bytes(), "ab\n");
    // A focused push button takes Enter for itself.
    int chosen = 0;
    // The handler counts in a local of the script, so it is valid only while the script runs.
    d.OnClicked(IDC_CHOOSE, [&] { ++chosen; });
    d.Item(IDC_CHOOSE)->setFocus();
    Key(Qt::Key_Return);
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(d.dialogWidget()->isVisible());
    d.EndDialog(IDCANCEL);
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // Neither Enter, in the pane or on the push button, may have reached the OK path.
  EXPECT_EQ(dialog.okCalls, 0);
}

TEST(Dialog, TransfersGoBothWaysWithoutNotifications) {
  TestDialog dialog;
  dialog.fileName = "/tmp/pismo.txt";
  dialog.previewText = "Konj\r\n";
  dialog.keepBackup = 1;
  dialog.kind = 4;
  dialog.script = [](TestDialog& d) {
    auto* edit = static_cast<QLineEdit*>(d.Item(IDC_FILE_NAME));
    auto* combo = static_cast<QComboBox*>(d.Item(IDC_KIND));
    EXPECT_EQ(edit->text(), QStringLiteral("/tmp/pismo.txt"));
    EXPECT_EQ(combo->count(), ListLength());
    EXPECT_EQ(combo->currentIndex(), 4);
    EXPECT_TRUE(static_cast<QCheckBox*>(d.Item(IDC_KEEP_BACKUP))->isChecked());
    EXPECT_FALSE(static_cast<QCheckBox*>(d.Item(IDC_TAGGED))->isChecked());

    // The handlers are connected before UpdateData(false), so a notification caused by writing the
    // controls would be counted.
    int edits = 0, selections = 0, clicks = 0;
    d.OnEditChange(IDC_FILE_NAME, [&] { ++edits; });
    d.OnSelChange(IDC_KIND, [&] { ++selections; });
    d.OnClicked(IDC_TAGGED, [&] { ++clicks; });
    d.fileName = "/tmp/drugo.txt";
    d.kind = 2;
    d.tagged = 1;
    d.UpdateData(false);
    EXPECT_EQ(edit->text(), QStringLiteral("/tmp/drugo.txt"));
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(edits + selections + clicks, 0) << "a transfer caused a notification";

    // The user's changes reach the members at the next reading transfer.
    edit->setFocus();
    // A single character is typed so that exactly one edit is expected. It lands at the end
    // because setText leaves the cursor there.
    TypeText(edit, QStringLiteral("x"));
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(d.fileName, "/tmp/drugo.txt");
    static_cast<QCheckBox*>(d.Item(IDC_TAGGED))->click();
    EXPECT_EQ(clicks, 1);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(selections, 1);
    // Until this call the members hold the old values. Now fileName gains the typed x, tagged goes
    // from 1 to 0 by the click, and kind goes from 2 to 3 by the Down key.
    d.UpdateData(true);
    EXPECT_EQ(d.fileName, "/tmp/drugo.txtx");
    EXPECT_EQ(d.tagged, 0);
    EXPECT_EQ(d.kind, 3);
    // The text was not edited, so its CR LF must come back as it was and not as a bare LF.
    EXPECT_EQ(d.previewText, "Konj\r\n");
    d.EndDialog(IDOK);
  };
  dialog.DoModal();
}

TEST(Dialog, AListIndexWithNoEntryClearsTheSelection) {
  struct Row {
    int written, shown, readBack;
  };
  const int n = ListLength();
  // Valid indexes run from 0 to n - 1. With n = 5, the values 5, 7 and -1 show no selection and
  // read back as -1, while 4 and 0 survive both transfers.
  for (const Row r : {Row{n, -1, -1}, Row{-1, -1, -1}, Row{n + 2, -1, -1}, Row{n - 1, n - 1, n - 1},
                      Row{0, 0, 0}}) {
    TestDialog dialog;
    dialog.kind = r.written;
    dialog.script = [&r](TestDialog& d) {
      EXPECT_EQ(static_cast<QComboBox*>(d.Item(IDC_KIND))->currentIndex(), r.shown) << r.written;
      d.UpdateData(true);
      EXPECT_EQ(d.kind, r.readBack) << r.written;
      d.EndDialog(IDOK);
    };
    dialog.DoModal();
  }
}

TEST(Dialog, OkReadsTheControlsCancelDoesNot) {
  for (const int result : {IDOK, IDCANCEL}) {
    TestDialog dialog;
    dialog.script = [result](TestDialog& d) {
      static_cast<QLineEdit*>(d.Item(IDC_FILE_NAME))->setText(QStringLiteral("novo"));
      // On the focused OK button, Return presses it, while Escape still cancels the dialog.
      static_cast<QPushButton*>(d.Item(IDOK))->setFocus();
      Key(result == IDOK ? Qt::Key_Return : Qt::Key_Escape);
    };
    EXPECT_EQ(dialog.DoModal(), result);
    // After a cancel the member keeps its initial empty string, although the control already
    // showed "novo".
    EXPECT_EQ(dialog.fileName, result == IDOK ? "novo" : "");
  }
}

TEST(Dialog, EnablingAControlById) {
  TestDialog dialog;
  dialog.script = [](TestDialog& d) {
    CWnd* open = d.GetDlgItem(IDC_OPEN);
    ASSERT_NE(open, nullptr);
    EXPECT_FALSE(open->IsWindowEnabled());  // disabled in the template
    // Enabling goes through the CWnd, and the next check looks at the Qt widget, so both must
    // stand for the same control.
    open->EnableWindow(true);
    EXPECT_TRUE(d.Item(IDC_OPEN)->isEnabled());
    EXPECT_EQ(d.GetDlgItem(4711), nullptr);
    d.EndDialog(IDOK);
  };
  dialog.DoModal();
}

TEST(Dialog, SystemMenuItemsReachTheHandler) {
  TestDialog dialog;
  std::vector<unsigned> commands;
  // True means the command was handled. For other ids the handler returns false, which leaves
  // SC_CLOSE to its default action, closing the window.
  dialog.OnSysCommand([&](unsigned id) {
    commands.push_back(id);
    return id == 16;
  });
  dialog.script = [](TestDialog& d) {
    CMenu* menu = d.GetSystemMenu(false);
    ASSERT_NE(menu, nullptr);
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, 16, "&O programu...");
    // The timer is armed before Alt+Space is sent, so that the click arrives from the event loop
    // while the menu is open.
    QTimer::singleShot(50, [] {
      auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(popup, nullptr);
      EXPECT_EQ(popup->actions().back()->text(), QStringLiteral("&O programu..."));
      QAction* about = popup->actions().back();
      QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(about).center());
    });
    QTest::keyClick(d.dialogWidget(), Qt::Key_Space, Qt::AltModifier);
    EXPECT_TRUE(d.dialogWidget()->isVisible());
    // The close item without a handler of its own closes the window.
    QTimer::singleShot(50, [] {
      auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(popup, nullptr);
      QAction* close = popup->actions().front();
      QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(close).center());
    });
    QTest::keyClick(d.dialogWidget(), Qt::Key_Space, Qt::AltModifier);
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // The handler sees the close command too, although it declines it, so both ids are recorded in
  // the order of the clicks.
  EXPECT_EQ(commands, (std::vector<unsigned>{16, SC_CLOSE}));
  EXPECT_EQ(dialog.closeCalls, 1);
}

// Items added to the menu of one run are gone in the next: the menu is the
// window's, and each run makes a new window.
TEST(Dialog, EachRunHasAFreshSystemMenu) {
  TestDialog dialog;
  std::vector<std::size_t> sizes;
  dialog.script = [&sizes](TestDialog& d) {
    CMenu* menu = d.GetSystemMenu(false);
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, 16, "&O programu...");
    sizes.push_back(menu->items().size());
    d.EndDialog(IDCANCEL);
  };
  dialog.DoModal();
  dialog.DoModal();
  // A fresh menu has one item, and the separator and the text item make 3. If the menu were kept
  // between runs, the second size would be 5.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 3}));
}

}  // namespace
}  // namespace tavrik::test
