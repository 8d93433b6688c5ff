// The real main window on the offscreen platform: keys, clicks, and the real
// file dialogs and message boxes, answered from timers while they run.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "document/document_commands.h"
#include "document/settings_file.h"
#include "document/window_options.h"
#include "engine/code_page_text.h"
#include "engine/convert.h"
#include "engine/registry.h"
#include "platform/qt/framework.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "ui/main_dialog.h"
#include "ui/text_encodings.h"

using namespace tavrik;
namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Waits (inside whatever modal loop runs) for a modal widget of type T, then
// hands it to answer. Gives up after a few seconds, so a missing box fails
// the test instead of hanging it.
template <class T>
void WhenModal(
    std::function<void(T*)> answer, std::function<bool(T*)> wanted = [](T*) { return true; }) {
  auto* timer = new QTimer(qApp);
  auto* waited = new int(0);
  QObject::connect(timer, &QTimer::timeout, [timer, waited, answer, wanted] {
    T* widget = qobject_cast<T*>(QApplication::activeModalWidget());
    if (widget != nullptr && widget->isVisible() && wanted(widget)) {
      timer->stop();
      timer->deleteLater();
      delete waited;
      answer(widget);
    } else if (++*waited > 500) {
      timer->stop();
      timer->deleteLater();
      delete waited;
      QTest::qFail("the expected modal window did not appear", __FILE__, __LINE__);
    }
  });
  timer->start(10);
}

struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Closes the next message box with its OK button and keeps what it showed.
void AnswerMessage(SeenBox* seen) {
  WhenModal<QMessageBox>([seen](QMessageBox* box) {
    if (seen != nullptr) *seen = {box->windowTitle(), box->text(), box->icon()};
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    (ok != nullptr ? ok : box->buttons().value(0))->click();
  });
}

// Presses the button with this text in the next message box (the
// question before unsaved changes go) and keeps what it showed.
void AnswerQuestion(const QString& button, SeenBox* seen = nullptr) {
  WhenModal<QMessageBox>([button, seen](QMessageBox* box) {
    if (seen != nullptr) *seen = {box->windowTitle(), box->text(), box->icon()};
    for (QAbstractButton* b : box->buttons()) {
      if (b->text() == button) {
        b->click();
        return;
      }
    }
    QTest::qFail(qPrintable("no button " + button), __FILE__, __LINE__);
    box->reject();
  });
}

// Types path into the next file dialog and confirms it; an empty path
// cancels. A "replace it?" question that follows is answered yes.
// replaceQuestion gets that question's text and then its buttons' texts.
void AnswerFileDialog(const QString& path, QString* title = nullptr,
                      QStringList* replaceQuestion = nullptr) {
  WhenModal<QFileDialog>([path, title, replaceQuestion](QFileDialog* dialog) {
    if (title != nullptr) *title = dialog->windowTitle();
    if (path.isEmpty()) {
      dialog->reject();
      return;
    }
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (edit == nullptr) {
      dialog->reject();
      QTest::qFail("the file dialog has no name box", __FILE__, __LINE__);
      return;
    }
    // With the focus in the box, the dialog drops the list's preselected
    // file in favour of the typed one, as it does for a user.
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    edit->setText(path);
    // Tied to the dialog: a question that never comes leaves no timer
    // behind for the next test's boxes.
    QTimer::singleShot(200, dialog, [replaceQuestion] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        if (replaceQuestion != nullptr) {
          *replaceQuestion << box->text();
          for (QAbstractButton* b : box->buttons()) *replaceQuestion << b->text();
        }
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
      }
    });
    QTest::keyClick(edit, Qt::Key_Return);
  });
}

// The window under test, with its controls.
struct Window {
  CMainDialog& dialog;
  QDialog* widget;

  template <class T>
  T* Item(int id) const {
    return qobject_cast<T*>(dialog.GetDlgItem(id)->widget());
  }
  QPushButton* Button(int id) const { return Item<QPushButton>(id); }
  CPreviewPane* Pane() const { return Item<CPreviewPane>(IDC_PREVIEW); }
  QComboBox* List() const { return Item<QComboBox>(IDC_KIND); }
  QLineEdit* FileName() const { return Item<QLineEdit>(IDC_FILE_NAME); }
  QCheckBox* Check(int id) const { return Item<QCheckBox>(id); }
  QLabel* Label(int id) const { return Item<QLabel>(id); }
  QString Status() const { return Label(IDC_STATUS)->toolTip(); }
  QString FrameName() const { return Label(IDC_PREVIEW_ENCODING)->text().trimmed(); }
  // Alt+letter, as the user presses it; the button clicks a moment later.
  void Alt(Qt::Key key) const {
    QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
  }

  void Click(int id) const { QTest::mouseClick(Button(id), Qt::LeftButton); }
  // Clicks a button whose command shows one message box; returns its text.
  QString ClickExpectingMessage(int id, SeenBox* seen = nullptr) const {
    SeenBox box;
    AnswerMessage(&box);
    Click(id);
    if (seen != nullptr) *seen = box;
    return box.text;
  }
  void Type(QWidget* target, const QString& text) const {
    for (QChar ch : text)
      QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
};

// Runs the window modally; script drives it once it is shown. A window the
// script leaves open is ended, so a failed check cannot hang the run.
int RunWindow(const std::function<void(Window&)>& script, bool* leftOpen = nullptr) {
  CMainDialog dialog;
  QTimer::singleShot(0, [&] {
    Window window{dialog, dialog.dialogWidget()};
    script(window);
    const bool open = window.widget != nullptr && window.widget->isVisible();
    if (leftOpen != nullptr) *leftOpen = open;
    if (open) dialog.EndDialog(-2);
  });
  return dialog.DoModal();
}

QString Q(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

// Lines "red 0", "red 1", ... with CR LF breaks, LF after every seventh
// line and CR after every eleventh; without the break before line joined,
// or with CR LF in its place when retyped.
std::string MixedLines(int count, int joined, bool retyped = false) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && (i != joined || retyped))
      text += i == joined ? "\r\n" : i % 7 == 0 ? "\n" : i % 11 == 0 ? "\r" : "\r\n";
    text += "red " + std::to_string(i);
  }
  return text;
}

}  // namespace

class MainDialogTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> m_config;
  std::unique_ptr<QTemporaryDir> m_files;

  std::string File(const char* name) const { return (m_files->path() + "/" + name).toStdString(); }
  void WriteSettings(const Settings& settings) const {
    WriteSettingsFile(SettingsPath(), settings);
  }

 private slots:
  void init() {
    m_config = std::make_unique<QTemporaryDir>();
    m_files = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
  }

  // The typical run, by the keys a user presses: Alt+O, Alt+V, Alt+S,
  // Alt+K.
  void typicalRunEndToEnd() {
    const std::string text = File("pismo.txt");
    WriteBytes(text, "Konj\r\n");
    WriteSettings({.tagged = false, .keepBackup = true, .kind = 0, .fileName = text});

    bool leftOpen = true;
    const int result = RunWindow(
        [&](Window& w) {
          QCOMPARE(w.widget->windowTitle(), QString("Tavrik v2.5"));
          QCOMPARE(w.FileName()->text(), Q(text));
          QCOMPARE(w.List()->currentIndex(), 0);
          QVERIFY(w.Check(IDC_KEEP_BACKUP)->isChecked());
          QVERIFY(!w.Check(IDC_TAGGED)->isChecked());
          QVERIFY(w.Button(IDC_OPEN)->isEnabled());
          QVERIFY(w.Button(IDC_SAVE)->isEnabled());
          QVERIFY(QTest::qWaitForWindowActive(w.widget));

          w.Alt(Qt::Key_O);
          QTRY_COMPARE(w.Pane()->Bytes(), std::string("Konj\r\n"));
          QCOMPARE(w.Status(), QString("Otvoreno: pismo.txt (6 bajtova)"));
          w.Alt(Qt::Key_V);
          QTRY_COMPARE(w.Pane()->Bytes(), std::string("\xCA\xEE\x9C\r\n"));
          QCOMPARE(w.Pane()->toPlainText(), QString::fromUtf8("Коњ\n"));  // shown as CP1251
          QCOMPARE(w.Status(),
                   QString::fromUtf8("Pretvoreno: 6 znakova, Latinica 1250 -> Ćirilica CP1251"));
          w.Alt(Qt::Key_S);
          QTRY_COMPARE(w.Status(), QString("Snimljeno: pismo.txt (kopija: pismo.txt.bak)"));
          w.Alt(Qt::Key_K);
          QTRY_VERIFY(!w.widget->isVisible());
        },
        &leftOpen);

    QVERIFY(!leftOpen);
    QCOMPARE(result, IDOK);
    QCOMPARE(ReadBytes(text), std::string("\xCA\xEE\x9C\r\n"));
    QCOMPARE(ReadBytes(text + ".bak"), std::string("Konj\r\n"));
    QCOMPARE(ReadBytes(SettingsPath()), "010" + text);
  }

  void firstRunShowsTheDefaults() {
    RunWindow([&](Window& w) {
      QCOMPARE(w.FileName()->text(), QString());
      QCOMPARE(w.List()->currentIndex(), 0);
      QCOMPARE(w.List()->currentText(), QString::fromUtf8("Latinica 1250 -> Ćirilica CP1251"));
      QVERIFY(w.Check(IDC_KEEP_BACKUP)->isChecked());
      QVERIFY(!w.Check(IDC_TAGGED)->isChecked());
      QVERIFY(!w.Button(IDC_OPEN)->isEnabled());
      QVERIFY(!w.Button(IDC_SAVE)->isEnabled());
      // Typing the first character enables both; deleting it disables both.
      w.FileName()->setFocus();
      w.Type(w.FileName(), "a");
      QVERIFY(w.Button(IDC_OPEN)->isEnabled());
      QVERIFY(w.Button(IDC_SAVE)->isEnabled());
      QTest::keyClick(w.FileName(), Qt::Key_Backspace);
      QVERIFY(!w.Button(IDC_OPEN)->isEnabled());
      QVERIFY(!w.Button(IDC_SAVE)->isEnabled());
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
  }

  // A check box change counts from the moment it is made: no command
  // undoes it, whether it reads the window first or not.
  void everyCommandKeepsACheckBoxChange_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("dialogAnswer");  // "-" when no dialog, "" cancels
    QTest::addColumn<bool>("expectMessage");
    QTest::newRow("Open") << int(IDC_OPEN) << "-" << false;
    QTest::newRow("confirmed Choose") << int(IDC_CHOOSE) << "b.txt" << false;
    QTest::newRow("cancelled Choose") << int(IDC_CHOOSE) << "" << false;
    QTest::newRow("Convert") << int(IDC_CONVERT) << "-" << false;
    QTest::newRow("Save") << int(IDC_SAVE) << "-" << false;
    QTest::newRow("cancelled Save As") << int(IDC_SAVE_AS) << "" << false;
    QTest::newRow("Convert of nothing") << int(IDC_CONVERT) << "-" << true;
  }
  void everyCommandKeepsACheckBoxChange() {
    QFETCH(int, button);
    QFETCH(QString, dialogAnswer);
    QFETCH(bool, expectMessage);
    WriteBytes(File("a.txt"), expectMessage ? "" : "tekst");
    WriteBytes(File("b.txt"), "drugi");
    WriteSettings({.tagged = false, .keepBackup = false, .kind = 2, .fileName = File("a.txt")});

    RunWindow([&](Window& w) {
      if (!expectMessage) w.Click(IDC_OPEN);
      QTest::mouseClick(w.Check(IDC_TAGGED), Qt::LeftButton);
      QVERIFY(w.Check(IDC_TAGGED)->isChecked());
      if (dialogAnswer != "-")
        AnswerFileDialog(dialogAnswer.isEmpty() ? QString()
                                                : Q(File(dialogAnswer.toUtf8().data())));
      if (expectMessage)
        QCOMPARE(w.ClickExpectingMessage(button), QString::fromUtf8(kNothingToConvert));
      else
        w.Click(button);
      QVERIFY(w.Check(IDC_TAGGED)->isChecked());
      QVERIFY(w.dialog.document().tagged);
      if (w.Pane()->isModified()) AnswerQuestion("O&dbaci");
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
  }

  // What a user meets first: a Cyrillic file with the Cyrillic conversion
  // picked, then Otvori; the list keeps the choice and the text shows as
  // Cyrillic. Izaberi keeps the list and both check boxes the same way.
  void choicesSurviveOpenAndChoose() {
    WriteBytes(File("cyr.txt"), "\xD8\xF3\xEC\xE0");  // Шума in CP1251
    WriteSettings({.tagged = false, .keepBackup = false, .kind = 0, .fileName = File("cyr.txt")});
    RunWindow([&](Window& w) {
      w.List()->setFocus();
      for (int i = 0; i < 4; ++i) QTest::keyClick(w.List(), Qt::Key_Down);
      QCOMPARE(w.List()->currentText(), QString::fromUtf8("Ćirilica CP 1251 -> Latinica 1250"));
      w.Click(IDC_OPEN);
      QCOMPARE(w.List()->currentIndex(), 4);
      QCOMPARE(w.Pane()->toPlainText(), QString::fromUtf8("Шума"));
      QCOMPARE(w.FrameName(), QString::fromUtf8("Ćirilica CP1251"));

      QTest::mouseClick(w.Check(IDC_TAGGED), Qt::LeftButton);
      QTest::mouseClick(w.Check(IDC_KEEP_BACKUP), Qt::LeftButton);
      AnswerFileDialog(Q(File("cyr.txt")));
      w.Click(IDC_CHOOSE);
      QCOMPARE(w.List()->currentIndex(), 4);
      QVERIFY(w.Check(IDC_TAGGED)->isChecked());
      QVERIFY(w.Check(IDC_KEEP_BACKUP)->isChecked());
      QCOMPARE(w.Pane()->toPlainText(), QString::fromUtf8("Шума"));
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
  }

  void saveAsThenSave() {
    WriteBytes(File("a.txt"), "prvi");
    WriteSettings({.tagged = false, .keepBackup = true, .kind = 0, .fileName = File("a.txt")});
    WriteBytes(File("b.txt"), "star");

    RunWindow([&](Window& w) {
      w.Click(IDC_OPEN);
      QString title;
      AnswerFileDialog(Q(File("b.txt")), &title);
      w.Click(IDC_SAVE_AS);
      QCOMPARE(title, QString::fromUtf8(kSaveAsTitle));
      QCOMPARE(w.FileName()->text(), Q(File("b.txt")));
      QCOMPARE(ReadBytes(File("b.txt")), std::string("prvi"));
      QCOMPARE(ReadBytes(File("b.txt.bak")), std::string("star"));

      w.Pane()->setFocus();
      QTest::keyClick(w.Pane(), Qt::Key_End, Qt::ControlModifier);
      w.Type(w.Pane(), QString::fromUtf8("š"));
      w.Click(IDC_SAVE);
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
    QCOMPARE(ReadBytes(File("b.txt")), std::string("prvi\x9A"));  // š in CP1250
    QCOMPARE(ReadBytes(File("b.txt.bak")), std::string("prvi"));
    QCOMPARE(ReadBytes(File("a.txt")), std::string("prvi"));
  }

  void emptyPreviewWarnsAndShowsNoDialog_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("Convert") << int(IDC_CONVERT) << QString::fromUtf8(kNothingToConvert);
    QTest::newRow("Save") << int(IDC_SAVE) << QString::fromUtf8(kNothingToSave);
    QTest::newRow("Save As") << int(IDC_SAVE_AS) << QString::fromUtf8(kNothingToSave);
  }
  void emptyPreviewWarnsAndShowsNoDialog() {
    QFETCH(int, button);
    QFETCH(QString, message);
    WriteBytes(File("a.txt"), "ostaje");
    WriteSettings({.tagged = false, .keepBackup = true, .kind = 0, .fileName = File("a.txt")});
    RunWindow([&](Window& w) {
      SeenBox box;
      w.ClickExpectingMessage(button, &box);
      QCOMPARE(box.text, message);
      QCOMPARE(box.icon, QMessageBox::Warning);
      QCOMPARE(box.title, QString("main_dialog_test"));
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
    QCOMPARE(ReadBytes(File("a.txt")), std::string("ostaje"));
    QVERIFY(!fs::exists(File("a.txt.bak")));
  }

  void oneStepConversion_data() {
    QTest::addColumn<bool>("keepBackup");
    QTest::newRow("with backup") << true;
    QTest::newRow("without backup") << false;
  }
  void oneStepConversion() {
    QFETCH(bool, keepBackup);
    const std::string original("<b>Konj</b>\0Nj", 14);
    WriteBytes(File("c.htm"), original);
    WriteSettings({.tagged = true, .keepBackup = keepBackup, .kind = 0, .fileName = ""});

    RunWindow([&](Window& w) {
      w.Pane()->setFocus();
      w.Type(w.Pane(), "pregled");
      QString title;
      AnswerFileDialog(Q(File("c.htm")), &title);
      w.Click(IDC_ONE_STEP);
      QCOMPARE(title, QString::fromUtf8(kOneStepTitle));
      QCOMPARE(w.FileName()->text(), Q(File("c.htm")));
      QCOMPARE(w.Pane()->Bytes(), std::string("pregled"));
      QVERIFY(!w.Button(IDC_OPEN)->isEnabled());  // left as they were
      QCOMPARE(w.Status(), keepBackup ? QString("Pretvoreno odjednom: c.htm (kopija: c.htm.bak)")
                                      : QString("Pretvoreno odjednom: c.htm"));
      AnswerQuestion("O&dbaci");
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
    QCOMPARE(ReadBytes(File("c.htm")), std::string("<b>\xCA\xEE\x9C</b>\0\x8C", 12));
    QCOMPARE(fs::exists(File("c.htm.bak")), keepBackup);
    if (keepBackup) QCOMPARE(ReadBytes(File("c.htm.bak")), original);
  }

  // A kind the window's list does not have (40, or 17 of the registry's
  // that the window leaves out): no entry selected, read back as -1.
  void noConversionSelected_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("unknown") << 40;
    QTest::newRow("not in the window") << 17;
  }
  void noConversionSelected() {
    QFETCH(int, kind);
    WriteBytes(File("a.txt"), "Konj");
    WriteSettings({.tagged = false, .keepBackup = true, .kind = kind, .fileName = File("a.txt")});
    RunWindow([&](Window& w) {
      QCOMPARE(w.List()->currentIndex(), -1);
      w.Click(IDC_OPEN);
      QCOMPARE(w.ClickExpectingMessage(IDC_CONVERT), QString::fromUtf8(kNoConversionSelected));
      QCOMPARE(w.Pane()->Bytes(), std::string("Konj"));
      QCOMPARE(w.ClickExpectingMessage(IDC_ONE_STEP), QString::fromUtf8(kNoConversionSelected));
      w.Click(IDOK);
    });
    QCOMPARE(ReadBytes(File("a.txt")), std::string("Konj"));
    QCOMPARE(ReadBytes(SettingsPath()), "01/" + File("a.txt"));  // kind -1
  }

  void fileErrorLeavesTheWindowUsable() {
    WriteBytes(File("a.txt"), "dobar");
    WriteSettings({.tagged = false, .keepBackup = true, .kind = 0, .fileName = File("nema.txt")});
    RunWindow([&](Window& w) {
      SeenBox box;
      w.ClickExpectingMessage(IDC_OPEN, &box);
      QVERIFY2(box.text.contains(Q(File("nema.txt"))), qPrintable(box.text));
      QCOMPARE(w.Pane()->Bytes(), std::string());
      // Choose of a name that does not exist: reported, the window unchanged.
      AnswerFileDialog(Q(File("nema-ni-ove.txt")));
      AnswerMessage(&box);
      w.Click(IDC_CHOOSE);
      QVERIFY2(box.text.contains(Q(File("nema-ni-ove.txt"))), qPrintable(box.text));
      QCOMPARE(w.FileName()->text(), Q(File("nema.txt")));
      // The window goes on working.
      AnswerFileDialog(Q(File("a.txt")));
      w.Click(IDC_CHOOSE);
      QCOMPARE(w.Pane()->Bytes(), std::string("dobar"));
      QCOMPARE(w.FileName()->text(), Q(File("a.txt")));
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
  }

  void zeroByteIsCutWithAWarning() {
    WriteBytes(File("z.txt"), std::string("ab\0cd", 5));
    WriteSettings({.tagged = false, .keepBackup = true, .kind = 0, .fileName = File("z.txt")});
    RunWindow([&](Window& w) {
      QCOMPARE(w.ClickExpectingMessage(IDC_OPEN),
               QString::fromStdString(CutAtZeroByteWarning(File("z.txt"))));
      QCOMPARE(w.Pane()->Bytes(), std::string("ab"));
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
  }

  // How the window ends decides whether the settings are written.
  void endingsAndTheSettingsFile_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<int>("result");
    QTest::newRow("Kraj") << "kraj" << true << int(IDOK);
    QTest::newRow("Enter in the list") << "enter" << true << int(IDOK);
    QTest::newRow("close box") << "close" << true << int(IDCANCEL);
    QTest::newRow("Esc") << "esc" << false << int(IDCANCEL);
  }
  void endingsAndTheSettingsFile() {
    QFETCH(QString, ending);
    QFETCH(bool, saved);
    QFETCH(int, result);
    WriteSettings({.tagged = false, .keepBackup = true, .kind = 0, .fileName = "x"});
    const std::string before = ReadBytes(SettingsPath());

    const int got = RunWindow([&](Window& w) {
      QTest::mouseClick(w.Check(IDC_TAGGED), Qt::LeftButton);
      w.List()->setFocus();
      QTest::keyClick(w.List(), Qt::Key_Down);  // kind 1, by the user
      if (ending == "kraj") w.Click(IDOK);
      if (ending == "enter") QTest::keyClick(w.List(), Qt::Key_Return);
      if (ending == "close") w.widget->close();
      if (ending == "esc") QTest::keyClick(w.widget, Qt::Key_Escape);
    });
    QCOMPARE(got, result);
    QCOMPARE(ReadBytes(SettingsPath()), saved ? std::string("111x") : before);
  }

  void failedSettingsSaveKeepsTheWindowOpen() {
    // The settings folder is a file: nothing can be written below it.
    WriteBytes((m_config->path() + "/tavrik").toStdString(), "");
    bool leftOpen = false;
    QString report;
    RunWindow(
        [&](Window& w) {
          report = w.ClickExpectingMessage(IDOK);
          QVERIFY(w.widget->isVisible());
          SeenBox again;
          AnswerMessage(&again);
          w.widget->close();
          QVERIFY(w.widget->isVisible());
          QVERIFY(!again.text.isEmpty());
          QTest::keyClick(w.widget, Qt::Key_Escape);
        },
        &leftOpen);
    QVERIFY(!report.isEmpty());
    QVERIFY(!leftOpen);
  }

  void enterInThePaneIsALineBreak() {
    RunWindow([&](Window& w) {
      w.Pane()->setFocus();
      w.Type(w.Pane(), "a");
      QTest::keyClick(w.Pane(), Qt::Key_Return);
      w.Type(w.Pane(), "b");
      QVERIFY(w.widget->isVisible());
      QCOMPARE(w.Pane()->Bytes(), std::string("a\nb"));
      AnswerQuestion("O&dbaci");
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
  }

  // Every byte 0x01..0xFF and every kind of line break survives loading,
  // transfers and saving, in each code page the pane can show.
  void previewRoundTripIsByteExact_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("CP1250 (kind 0)") << 0;
    QTest::newRow("Latin YUSCII (kind 2)") << 2;
    QTest::newRow("Cyrillic YUSCII (kind 3)") << 3;
    QTest::newRow("CP1251 (kind 4)") << 4;
    QTest::newRow("ISO-8859-5 (kind 6)") << 6;
  }
  void previewRoundTripIsByteExact() {
    QFETCH(int, kind);
    std::string bytes;
    for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
    bytes += "\r\nLF\nCR\rCRLF\r\n\n\r\r\nkraj";
    WriteBytes(File("a.bin"), bytes);
    WriteSettings({.tagged = false, .keepBackup = false, .kind = kind, .fileName = File("a.bin")});

    RunWindow([&](Window& w) {
      w.Click(IDC_OPEN);
      QCOMPARE(w.Pane()->encoding().name(), SourcePaneEncoding(kind).name());
      // A reading transfer and a writing one on the way.
      w.FileName()->setFocus();
      w.Type(w.FileName(), "x");
      QTest::keyClick(w.FileName(), Qt::Key_Backspace);
      AnswerFileDialog(Q(File("b.bin")));
      w.Click(IDC_SAVE_AS);
      w.Click(IDC_SAVE);
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
    QCOMPARE(ReadBytes(File("b.bin")), bytes);
  }

  // Picking another conversion shows the same bytes in its source code page
  // and leaves the Document alone.
  void pickingAConversionRedisplaysThePreview() {
    WriteBytes(File("a.txt"), "\xC6\xE8\x8A");  // Ćč Š in CP1250; ЖиЉ in CP1251
    WriteSettings({.tagged = false, .keepBackup = false, .kind = 0, .fileName = File("a.txt")});
    RunWindow([&](Window& w) {
      w.Click(IDC_OPEN);
      QCOMPARE(w.Pane()->toPlainText(), QString::fromUtf8("ĆčŠ"));
      w.List()->setFocus();
      for (int i = 0; i < 4; ++i) QTest::keyClick(w.List(), Qt::Key_Down);  // kind 4
      QCOMPARE(w.List()->currentIndex(), 4);
      QCOMPARE(w.Pane()->toPlainText(), QString::fromUtf8("ЖиЉ"));
      QCOMPARE(w.Pane()->Bytes(), std::string("\xC6\xE8\x8A"));
      QCOMPARE(w.dialog.document().kind, 4);  // counts at once
      w.Click(IDC_CONVERT);                   // kind 4: Cyrillic CP1251 to Latin
      std::string converted(7, '\0');
      converted.resize(static_cast<std::size_t>(
          ConvertText(reinterpret_cast<const unsigned char*>("\xC6\xE8\x8A"),
                      reinterpret_cast<unsigned char*>(converted.data()), 3, false, 4)));
      QString shown;
      for (char byte : converted)
        shown += QChar(DecodeByte(CodePage::Cp1250, static_cast<unsigned char>(byte)));
      QVERIFY(shown.startsWith(QString::fromUtf8("ŽiL")));
      QCOMPARE(w.Pane()->toPlainText(), shown);  // shown as the target, CP1250
      AnswerQuestion("O&dbaci");
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
  }

  void mnemonicsMoveTheFocus() {
    RunWindow([&](Window& w) {
      QVERIFY(QTest::qWaitForWindowActive(w.widget));
      QTest::keyClick(w.widget, Qt::Key_I, Qt::AltModifier);
      QTRY_VERIFY(w.FileName()->hasFocus());
      QTest::keyClick(w.widget, Qt::Key_P, Qt::AltModifier);
      QTRY_VERIFY(w.List()->hasFocus());
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
  }

  // Unsaved changes in the preview (here a conversion) are asked about
  // before any way of losing them: Snimi writes them first, Odbaci lets
  // them go, Otkaži keeps the window and the text as they were.
  void unsavedChangesAreAskedAbout_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("windowEnds");
    QTest::addColumn<bool>("fileWritten");
    QTest::addColumn<bool>("settingsWritten");
    QTest::addColumn<QString>("previewAfter");  // when the window stays
    const QString converted = QString::fromUtf8("Коњ");
    QTest::newRow("Esc, Otkaži") << "esc"
                                 << "Otkaži" << false << false << false << converted;
    QTest::newRow("Esc, Odbaci") << "esc"
                                 << "O&dbaci" << true << false << false << "";
    QTest::newRow("Esc, Snimi") << "esc"
                                << "&Snimi" << true << true << false << "";
    QTest::newRow("close box, Snimi") << "close"
                                      << "&Snimi" << true << true << true << "";
    QTest::newRow("close box, Otkaži") << "close"
                                       << "Otkaži" << false << false << false << converted;
    QTest::newRow("Kraj, Odbaci") << "kraj"
                                  << "O&dbaci" << true << false << true << "";
    QTest::newRow("Kraj, Otkaži") << "kraj"
                                  << "Otkaži" << false << false << false << converted;
    QTest::newRow("Otvori, Otkaži") << "open"
                                    << "Otkaži" << false << false << false << converted;
    QTest::newRow("Otvori, Odbaci") << "open"
                                    << "O&dbaci" << false << false << false << "Konj";
    // Saved, then opened again: the converted bytes, read as the list's
    // source code page.
    QTest::newRow("Otvori, Snimi")
        << "open"
        << "&Snimi" << false << true << false << QString::fromUtf8("Ęîś");
    QTest::newRow("Izaberi, Otkaži") << "choose"
                                     << "Otkaži" << false << false << false << converted;
    QTest::newRow("Izaberi, Snimi") << "choose"
                                    << "&Snimi" << false << true << false << "drugi";
    QTest::newRow("Enter in the name box, Odbaci")
        << "enter"
        << "O&dbaci" << false << false << false << "Konj";
  }
  void unsavedChangesAreAskedAbout() {
    QFETCH(QString, way);
    QFETCH(QString, answer);
    QFETCH(bool, windowEnds);
    QFETCH(bool, fileWritten);
    QFETCH(bool, settingsWritten);
    QFETCH(QString, previewAfter);
    WriteBytes(File("a.txt"), "Konj");
    WriteBytes(File("b.txt"), "drugi");
    WriteSettings({.tagged = false, .keepBackup = false, .kind = 0, .fileName = File("a.txt")});
    const std::string settingsBefore = ReadBytes(SettingsPath());

    bool leftOpen = false;
    RunWindow(
        [&](Window& w) {
          w.Click(IDC_OPEN);
          w.Click(IDC_CONVERT);
          SeenBox question;
          AnswerQuestion(answer, &question);
          if (way == "choose") AnswerFileDialog(Q(File("b.txt")));
          if (way == "esc") QTest::keyClick(w.widget, Qt::Key_Escape);
          if (way == "close") w.widget->close();
          if (way == "kraj") w.Click(IDOK);
          if (way == "open") w.Click(IDC_OPEN);
          if (way == "choose") w.Click(IDC_CHOOSE);
          if (way == "enter") {
            w.FileName()->setFocus();
            QTest::keyClick(w.FileName(), Qt::Key_Return);
          }
          QCOMPARE(question.text, QString::fromUtf8(kUnsavedChanges));
          QCOMPARE(question.icon, QMessageBox::Question);
          if (!windowEnds) {
            QVERIFY(w.widget->isVisible());
            QCOMPARE(w.Pane()->toPlainText(), previewAfter);
          }
        },
        &leftOpen);
    QCOMPARE(leftOpen, !windowEnds);
    QCOMPARE(ReadBytes(File("a.txt")),
             fileWritten ? std::string("\xCA\xEE\x9C") : std::string("Konj"));
    QCOMPARE(ReadBytes(SettingsPath()) != settingsBefore || settingsWritten, settingsWritten);
  }

  // Enter in the file name box opens the file named there; the window
  // stays.
  void enterInTheFileNameBoxOpensTheFile() {
    WriteBytes(File("a.txt"), "prvi");
    WriteBytes(File("b.txt"), "drugi");
    WriteSettings({.tagged = false, .keepBackup = true, .kind = 0, .fileName = File("a.txt")});
    RunWindow([&](Window& w) {
      w.FileName()->setFocus();
      w.FileName()->selectAll();
      w.Type(w.FileName(), Q(File("b.txt")));
      QTest::keyClick(w.FileName(), Qt::Key_Return);
      QVERIFY(w.widget->isVisible());
      QCOMPARE(w.Pane()->Bytes(), std::string("drugi"));
      QCOMPARE(w.Status(), QString("Otvoreno: b.txt (5 bajtova)"));
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
  }

  // After each write and conversion the status line says what happened,
  // and the preview's frame names the code page it now holds (CP1251 and
  // ISO-8859-5 look the same on screen).
  void statusLineAndFrameTellWhatHappened() {
    WriteBytes(File("a.txt"), "\xD8\xF3\xEC\xE0");  // Шума in CP1251
    WriteSettings({.tagged = false, .keepBackup = true, .kind = 5, .fileName = File("a.txt")});
    RunWindow([&](Window& w) {
      QCOMPARE(w.FrameName(), QString::fromUtf8("Ćirilica CP1251"));
      w.Click(IDC_OPEN);
      QCOMPARE(w.Status(), QString("Otvoreno: a.txt (4 bajta)"));
      const QString shown = w.Pane()->toPlainText();
      w.Click(IDC_CONVERT);
      QCOMPARE(w.Pane()->toPlainText(), shown);
      QCOMPARE(w.FrameName(), QString::fromUtf8("Ćirilica ISO-8859-5"));
      QCOMPARE(w.Status(),
               QString::fromUtf8("Pretvoreno: 4 znaka, Ćirilica CP 1251 -> Ćirilica ISO-8859-5"));
      // The frame's name sits on the frame's top line, inside the window.
      const QRect frame = w.Label(IDC_PREVIEW_ENCODING)->geometry();
      QVERIFY(w.widget->rect().contains(frame));
      QVERIFY(!w.Label(IDC_PREVIEW_ENCODING)->text().isEmpty());

      AnswerFileDialog(Q(File("iso.txt")));
      w.Click(IDC_SAVE_AS);
      QCOMPARE(w.Status(), QString("Snimljeno: iso.txt"));
      w.Click(IDC_SAVE);
      QCOMPARE(w.Status(), QString("Snimljeno: iso.txt (kopija: iso.txt.bak)"));
      QTest::keyClick(w.widget, Qt::Key_Escape);  // saved: no question
    });
    QCOMPARE(ReadBytes(File("iso.txt")), std::string("\xC8\xE3\xDC\xD0"));
  }

  // Tavrikuj twice, then Ctrl+Z: each press takes one conversion back,
  // code page included, until the text is the one opened (unchanged
  // again); Ctrl+Y brings the conversion back.
  void convertCanBeUndone() {
    WriteBytes(File("a.txt"), "Konj");
    WriteSettings({.tagged = false, .keepBackup = false, .kind = 0, .fileName = File("a.txt")});
    RunWindow([&](Window& w) {
      QVERIFY(QTest::qWaitForWindowActive(w.widget));
      w.Click(IDC_OPEN);
      w.Click(IDC_CONVERT);
      const std::string once = w.Pane()->Bytes();
      w.Click(IDC_CONVERT);
      QVERIFY(w.Pane()->Bytes() != once);
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Button(IDC_CONVERT)));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
      QCOMPARE(w.Pane()->Bytes(), once);
      QCOMPARE(w.FrameName(), QString::fromUtf8("Ćirilica CP1251"));
      QCOMPARE(w.Pane()->toPlainText(), QString::fromUtf8("Коњ"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
      QCOMPARE(w.Pane()->Bytes(), std::string("Konj"));
      QCOMPARE(w.FrameName(), QString::fromUtf8("Latinica CP1250"));
      QVERIFY(!w.Pane()->isModified());
      // In the pane itself too, after an edit of the converted text.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
      QCOMPARE(w.Pane()->Bytes(), once);
      w.Pane()->setFocus();
      QTest::keyClick(w.Pane(), Qt::Key_End, Qt::ControlModifier);
      w.Type(w.Pane(), "!");
      QCOMPARE(w.Pane()->Bytes(), once + "!");
      QTest::keyClick(w.Pane(), Qt::Key_Z, Qt::ControlModifier);
      QCOMPARE(w.Pane()->Bytes(), once);
      QTest::keyClick(w.Pane(), Qt::Key_Z, Qt::ControlModifier);
      QCOMPARE(w.Pane()->Bytes(), std::string("Konj"));
      QTest::keyClick(w.widget, Qt::Key_Escape);  // as opened: no question
    });
  }

  // A character the preview's code page cannot hold is not stored as "?"
  // behind the user's back: a typed one is refused, a pasted one is
  // stored as "?", and the status line says which and why.
  void unholdableTextGetsANotice() {
    WriteSettings({.tagged = false, .keepBackup = false, .kind = 0, .fileName = ""});
    RunWindow([&](Window& w) {
      w.Pane()->setFocus();
      w.Type(w.Pane(), QString::fromUtf8("aЖb"));
      QCOMPARE(w.Pane()->Bytes(), std::string("ab"));
      QCOMPARE(w.Status(), QString::fromUtf8(
                               "Znak „Ж“ ne postoji u kodnoj strani Latinica CP1250 i nije unet."));
      QApplication::clipboard()->setText(QString::fromUtf8("ŠШЩ"));
      QTest::keyClick(w.Pane(), Qt::Key_V, Qt::ControlModifier);
      QCOMPARE(w.Pane()->Bytes(), std::string("ab\x8A??"));
      QCOMPARE(w.Status(), QString::fromUtf8("Znakovi „ШЩ“ ne postoje u kodnoj strani Latinica "
                                             "CP1250; uneti su kao „?“."));
      AnswerQuestion("O&dbaci");
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
  }

  // Qt's own dialog speaks Serbian, opens at a size where names, sizes and
  // dates can be read, and the first Enter after a whole typed path opens
  // the file, even with the completion list open.
  void fileDialogIsSerbianAndTheFirstEnterOpens() {
    WriteBytes(File("a.txt"), "prvi");
    WriteBytes(File("b.txt"), "drugi");
    WriteSettings({.tagged = false, .keepBackup = true, .kind = 0, .fileName = File("a.txt")});
    RunWindow([&](Window& w) {
      QStringList labels, buttons;
      QSize size;
      int nameColumn = 0;
      bool listWasOpen = false;
      WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        for (QLabel* label : dialog->findChildren<QLabel*>())
          if (label->isVisible()) labels << label->text();
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
          if (button->isVisible()) buttons << button->text();
        size = dialog->size();
        if (auto* view = dialog->findChild<QTreeView*>("treeView"))
          nameColumn = view->isVisible() ? view->header()->sectionSize(0) : 0;
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        edit->setFocus();
        // The path as typed: its last letter by key, which opens the list.
        const QString path = Q(File("b.txt"));
        edit->setText(path.chopped(1));
        QTest::keyClicks(edit, path.right(1));
        listWasOpen =
            QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 3000);
        listWasOpen = QApplication::activePopupWidget() != nullptr;
        QWidget* target = QApplication::activePopupWidget();
        QTest::keyClick(target != nullptr ? target : edit, Qt::Key_Return);
      });
      w.Click(IDC_CHOOSE);
      QVERIFY2(labels.contains(QString::fromUtf8("Traži u:")), qPrintable(labels.join('|')));
      QVERIFY2(labels.contains(QString::fromUtf8("&Ime datoteke:")), qPrintable(labels.join('|')));
      QVERIFY2(buttons.contains("Otvori") || buttons.contains("&Otvori"),
               qPrintable(buttons.join('|')));
      QVERIFY2(buttons.contains(QString::fromUtf8("Otkaži")), qPrintable(buttons.join('|')));
      QVERIFY(size.width() >= 640 && size.height() >= 420);
      QVERIFY2(nameColumn >= size.width() / 3, qPrintable(QString::number(nameColumn)));
      if (!listWasOpen) qWarning("the completion list did not open; one Enter still has to do");
      QCOMPARE(w.Pane()->Bytes(), std::string("drugi"));
      QCOMPARE(w.FileName()->text(), Q(File("b.txt")));
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
  }

  // Save As over an existing file asks in Serbian, with Serbian buttons.
  void overwriteQuestionIsSerbian() {
    WriteBytes(File("a.txt"), "prvi");
    WriteBytes(File("b.txt"), "star");
    WriteSettings({.tagged = false, .keepBackup = true, .kind = 0, .fileName = File("a.txt")});
    RunWindow([&](Window& w) {
      w.Click(IDC_OPEN);
      QStringList question;
      AnswerFileDialog(Q(File("b.txt")), nullptr, &question);
      w.Click(IDC_SAVE_AS);
      QVERIFY(!question.isEmpty());
      QCOMPARE(question.front(),
               QString::fromUtf8("b.txt već postoji.\nDa li želite da je zamenite?"));
      QVERIFY2(question.contains("&Da") && question.contains("&Ne"),
               qPrintable(question.join('|')));
      QCOMPARE(ReadBytes(File("b.txt")), std::string("prvi"));
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
  }

  // The reason in an error message is Serbian Latin like the sentence
  // around it, whatever language the system speaks.
  void errorReasonsAreSerbian() {
    qputenv("LANGUAGE", "sr");
    WriteSettings({.tagged = false, .keepBackup = true, .kind = 0, .fileName = File("nema.txt")});
    RunWindow([&](Window& w) {
      const QString text = w.ClickExpectingMessage(IDC_OPEN);
      QCOMPARE(text,
               QString::fromUtf8("Datoteka „") + Q(File("nema.txt")) +
                   QString::fromUtf8("“ ne može da se otvori: nema takve datoteke ili fascikle"));
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
    qunsetenv("LANGUAGE");
  }

  // The About box without the mouse: F1's help has a button for it.
  void aboutFromTheKeyboard() {
    RunWindow([&](Window& w) {
      QVERIFY(QTest::qWaitForWindowActive(w.widget));
      QString help;
      QString about;
      WhenModal<QMessageBox>([&](QMessageBox* box) {
        help = box->text();
        box->activateWindow();
        QTRY_VERIFY(box->isActiveWindow());
        QTest::keyClick(box, Qt::Key_O, Qt::AltModifier);
      });
      WhenModal<QDialog>(
          [&](QDialog* box) {
            about = box->windowTitle();
            QTest::keyClick(box, Qt::Key_Escape);
          },
          [&w](QDialog* box) {
            return qobject_cast<QMessageBox*>(box) == nullptr && box != w.widget;
          });
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
      QTRY_COMPARE(about, QString("O programu"));
      QVERIFY(help.contains(QString::fromUtf8("O programu")));
      QVERIFY(w.widget->isVisible());
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
  }

  // The focus frame shows on the list from the start, before any Tab.
  void focusFrameShowsAtStart() {
    RunWindow([&](Window& w) {
      QVERIFY(QTest::qWaitForWindowActive(w.widget));
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.List()));
      QVERIFY(w.widget->testAttribute(Qt::WA_KeyboardFocusChange));
      const QImage withFrame = w.List()->grab().toImage();
      w.widget->setAttribute(Qt::WA_KeyboardFocusChange, false);
      const QImage withoutFrame = w.List()->grab().toImage();
      QVERIFY(withFrame != withoutFrame);
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
  }

  // A catalogue goes through the preview as text, and only its
  // translations change; a .docx shows no bytes and points to Odjednom.
  void documentsInThePreview() {
    const std::string catalogue =
        "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=CP1250\\n\"\n\n"
        "msgid \"Konj\"\nmsgstr \"Konj\"\n";
    const std::string converted =
        "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=CP1251\\n\"\n\n"
        "msgid \"Konj\"\nmsgstr \"\xCA\xEE\x9C\"\n";
    WriteBytes(File("sr.po"), catalogue);
    WriteBytes(File("pismo.docx"), "PK\x03\x04 no text");
    WriteSettings({.tagged = false, .keepBackup = true, .kind = 0, .fileName = File("sr.po")});
    RunWindow([&](Window& w) {
      w.Click(IDC_OPEN);
      QCOMPARE(w.Pane()->Bytes(), catalogue);
      w.Click(IDC_CONVERT);
      QCOMPARE(w.Pane()->Bytes(), converted);
      QVERIFY2(w.Status().endsWith("(kao .po)"), qPrintable(w.Status()));
      w.Click(IDC_SAVE);
      QCOMPARE(ReadBytes(File("sr.po")), converted);
      QCOMPARE(ReadBytes(File("sr.po.bak")), catalogue);

      SeenBox box;
      AnswerFileDialog(Q(File("pismo.docx")));
      AnswerMessage(&box);
      w.Click(IDC_CHOOSE);
      QCOMPARE(box.text, QString::fromStdString(PackageNotice(File("pismo.docx"))));
      QCOMPARE(w.Pane()->Bytes(), std::string());
      QCOMPARE(w.FileName()->text(), Q(File("pismo.docx")));
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
    QCOMPARE(ReadBytes(File("pismo.docx")), std::string("PK\x03\x04 no text"));
  }

  // The list: the seven of the settings record in their order, then the
  // registry's UTF-8 entries meant for the window, and all of them show at
  // once when it drops down.
  void listIsTheSevenThenTheUtf8Entries() {
    QStringList expected;
    for (const ConversionEntry& entry : Conversions())
      if (entry.number < 7) expected << QString::fromUtf8(entry.listText);
    for (const ConversionEntry& entry : Conversions())
      if (entry.number >= 7 && entry.inWindow) expected << QString::fromUtf8(entry.listText);
    RunWindow([&](Window& w) {
      QStringList shown;
      for (int i = 0; i < w.List()->count(); ++i) shown << w.List()->itemText(i);
      QCOMPARE(shown, expected);
      QVERIFY(shown.size() <= 16);
      w.List()->setFocus();
      QTest::keyClick(w.List(), Qt::Key_F4);
      QTRY_VERIFY(w.List()->view()->isVisible());
      QAbstractItemView* view = w.List()->view();
      const QRect last = view->visualRect(view->model()->index(shown.size() - 1, 0));
      QVERIFY2(view->viewport()->rect().bottom() >= last.bottom(),
               "the last entry needs scrolling");
      QVERIFY2(view->viewport()->width() >= view->sizeHintForColumn(0), "entries are cut off");
      QTest::keyClick(view, Qt::Key_Escape);
      QTRY_VERIFY(!view->isVisible());
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
  }

  // UTF-8 shows as its letters; a byte that is no UTF-8 shows as a marked
  // box and goes back to the file as it came, through an edit and a save.
  void utf8ShowsAsTextAndAStrayByteSurvives_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("marked");
    QTest::newRow("valid") << QByteArray(
                                  "\xC5\xA0uma i \xC4\x87"
                                  "evap\r\nkraj")
                           << false;
    QTest::newRow("stray byte") << QByteArray(
                                       "\xC5\xA0uma i \xC4\x87"
                                       "evap \xFF\r\nkraj")
                                << true;
  }
  void utf8ShowsAsTextAndAStrayByteSurvives() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, marked);
    const std::string original = bytes.toStdString();
    WriteBytes(File("u.txt"), original);
    WriteSettings({.tagged = false, .keepBackup = false, .kind = 7, .fileName = File("u.txt")});
    RunWindow([&](Window& w) {
      QVERIFY(QTest::qWaitForWindowActive(w.widget));
      w.Alt(Qt::Key_O);
      QTRY_COMPARE(w.Pane()->Bytes(), original);
      QVERIFY(w.Pane()->toPlainText().startsWith(QString::fromUtf8("Šuma i ćevap")));
      QCOMPARE(w.FrameName(), QString("UTF-8"));
      QVERIFY(!w.Button(IDC_OFFER)->isVisible());
      // The mark is drawn in a red of its own over the byte's box.
      const QImage shown = w.Pane()->viewport()->grab().toImage();
      int red = 0;
      for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
          if (QColor(shown.pixel(x, y)) == QColor(200, 0, 0)) ++red;
      QCOMPARE(red > 0, marked);

      w.Pane()->setFocus();
      QTest::keyClick(w.Pane(), Qt::Key_End, Qt::ControlModifier);
      w.Type(w.Pane(), QString::fromUtf8("ž"));
      w.Alt(Qt::Key_S);
      QTRY_VERIFY(!w.Pane()->isModified());
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
    QCOMPARE(ReadBytes(File("u.txt")), original + "\xC5\xBE");
  }

  // "Tačno preslovljavanje" decides how the same text converts: capitals
  // by context, digraphs the dictionary keeps apart, placeholders.
  void accurateChoiceConverts_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("accurate");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("CP1251, letter by letter")
        << 4 << QByteArray("\x8A\xF3\xE1\xE0\xE2") << false << QByteArray("LJubav");
    QTest::newRow("CP1251, accurate")
        << 4 << QByteArray("\x8A\xF3\xE1\xE0\xE2") << true << QByteArray("Ljubav");
    QTest::newRow("UTF-8, accurate") << 8 << QByteArray("\xD0\x89\xD1\x83\xD0\xB1\xD0\xB0\xD0\xB2")
                                     << true << QByteArray("Ljubav");
    QTest::newRow("UTF-8, letter by letter")
        << 8 << QByteArray("\xD0\x89\xD1\x83\xD0\xB1\xD0\xB0\xD0\xB2") << false
        << QByteArray("LJubav");
    QTest::newRow("Latin, letter by letter")
        << 0 << QByteArray("Konjugacija %s") << false
        << QByteArray("\xCA\xEE\x9C\xF3\xE3\xE0\xF6\xE8\xBC\xE0 %\xF1");
    QTest::newRow("Latin, accurate")
        << 0 << QByteArray("Konjugacija %s") << true
        << QByteArray("\xCA\xEE\xED\xBC\xF3\xE3\xE0\xF6\xE8\xBC\xE0 %s");
  }
  void accurateChoiceConverts() {
    QFETCH(int, kind);
    QFETCH(QByteArray, input);
    QFETCH(bool, accurate);
    QFETCH(QByteArray, output);
    WriteBytes(File("a.txt"), input.toStdString());
    WriteSettings({.tagged = false, .keepBackup = false, .kind = kind, .fileName = File("a.txt")});
    RunWindow([&](Window& w) {
      QVERIFY(w.Check(IDC_ACCURATE)->isEnabled());
      // Until set, the box shows the conversion's own rules.
      QCOMPARE(w.Check(IDC_ACCURATE)->isChecked(), AccurateByDefault(*FindConversion(kind)));
      if (w.Check(IDC_ACCURATE)->isChecked() != accurate)
        QTest::mouseClick(w.Check(IDC_ACCURATE), Qt::LeftButton);
      w.Click(IDC_OPEN);
      w.Click(IDC_CONVERT);
      QCOMPARE(w.Pane()->Bytes(), output.toStdString());
      AnswerQuestion("O&dbaci");
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
  }

  // Until the user sets it, the box follows the conversion: the UTF-8 ones
  // that change the script are accurate, the seven letter by letter; once
  // set, it stays whatever the list says, and only then is it stored.
  void accurateBoxFollowsTheConversionUntilSet() {
    WriteSettings({.tagged = false, .keepBackup = false, .kind = 0, .fileName = File("a.txt")});
    RunWindow([&](Window& w) {
      QVERIFY(QTest::qWaitForWindowActive(w.widget));
      QVERIFY(!w.Check(IDC_ACCURATE)->isChecked());
      w.List()->setFocus();
      for (int i = 0; i < 7; ++i) QTest::keyClick(w.List(), Qt::Key_Down);
      QCOMPARE(w.dialog.document().kind, 7);
      QVERIFY(w.Check(IDC_ACCURATE)->isChecked());
      QVERIFY(w.dialog.document().accurate);
      QTest::keyClick(w.List(), Qt::Key_Home);
      QVERIFY(!w.Check(IDC_ACCURATE)->isChecked());
      w.Alt(Qt::Key_K);
      QTRY_VERIFY(!w.widget->isVisible());
    });
    QCOMPARE(ReadBytes(WindowOptionsPath()), std::string());
    RunWindow([&](Window& w) {
      QVERIFY(QTest::qWaitForWindowActive(w.widget));
      QTest::mouseClick(w.Check(IDC_ACCURATE), Qt::LeftButton);
      w.List()->setFocus();
      QTest::keyClick(w.List(), Qt::Key_End);
      QVERIFY(w.Check(IDC_ACCURATE)->isChecked());
      QTest::keyClick(w.List(), Qt::Key_Home);
      QVERIFY(w.Check(IDC_ACCURATE)->isChecked());
      w.Alt(Qt::Key_K);
      QTRY_VERIFY(!w.widget->isVisible());
    });
    QCOMPARE(ReadBytes(WindowOptionsPath()), std::string("accurate=1\n"));
  }

  // The choice is only there for a change of script; it outlives the
  // window beside the settings record, which keeps its three bytes and
  // file name; Esc keeps what was stored before.
  void accurateChoiceIsKeptBesideTheRecord() {
    WriteSettings({.tagged = false, .keepBackup = true, .kind = 0, .fileName = File("a.txt")});
    RunWindow([&](Window& w) {
      QVERIFY(QTest::qWaitForWindowActive(w.widget));
      QCOMPARE(w.dialog.document().kind, 0);
      QVERIFY(w.Check(IDC_ACCURATE)->isEnabled());
      w.List()->setFocus();
      QTest::keyClick(w.List(), Qt::Key_Down);
      QTest::keyClick(w.List(), Qt::Key_Down);  // kind 2: no change of script
      QVERIFY(!w.Check(IDC_ACCURATE)->isEnabled());
      QTest::keyClick(w.List(), Qt::Key_Up);
      QTest::keyClick(w.List(), Qt::Key_Up);
      QVERIFY(w.Check(IDC_ACCURATE)->isEnabled());
      QTest::mouseClick(w.Check(IDC_ACCURATE), Qt::LeftButton);
      w.Alt(Qt::Key_K);
      QTRY_VERIFY(!w.widget->isVisible());
    });
    QCOMPARE(ReadBytes(SettingsPath()), "010" + File("a.txt"));
    QVERIFY(fs::exists(WindowOptionsPath()));

    RunWindow([&](Window& w) {
      QVERIFY(w.Check(IDC_ACCURATE)->isChecked());
      QTest::mouseClick(w.Check(IDC_ACCURATE), Qt::LeftButton);
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
    RunWindow([&](Window& w) {
      QVERIFY(w.Check(IDC_ACCURATE)->isChecked());
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
    QCOMPARE(ReadBytes(SettingsPath()), "010" + File("a.txt"));
  }

  // A UTF-8 text opened under an 8-bit conversion: the window says so and
  // offers the matching entry, which one click takes; until then the
  // choice stays the user's.
  void aMismatchIsOfferedNeverSwitched_data() {
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offered");  // -1: no notice
    QTest::addColumn<QByteArray>("converted");
    QTest::newRow("Latin UTF-8 under 1250 -> 1251")
        << 0
        << QByteArray(
               "\xC5\xA0uma i \xC4\x87"
               "evap")
        << 7
        << QByteArray(
               "\xD0\xA8\xD1\x83\xD0\xBC\xD0\xB0 \xD0\xB8 "
               "\xD1\x9B\xD0\xB5\xD0\xB2\xD0\xB0\xD0\xBF");
    QTest::newRow("Cyrillic UTF-8 under 1251 -> 1250")
        << 4 << QByteArray("\xD0\xA8\xD1\x83\xD0\xBC\xD0\xB0 \xD1\x9B\xD0\xB5\xD0\xB2") << 8
        << QByteArray(
               "\xC5\xA0uma \xC4\x87"
               "ev");
    QTest::newRow("UTF-8 under a UTF-8 entry") << 7
                                               << QByteArray(
                                                      "\xC5\xA0uma i \xC4\x87"
                                                      "evap")
                                               << -1 << QByteArray();
  }
  void aMismatchIsOfferedNeverSwitched() {
    QFETCH(int, chosen);
    QFETCH(QByteArray, bytes);
    QFETCH(int, offered);
    QFETCH(QByteArray, converted);
    WriteBytes(File("u.txt"), bytes.toStdString());
    WriteSettings(
        {.tagged = false, .keepBackup = false, .kind = chosen, .fileName = File("u.txt")});
    RunWindow([&](Window& w) {
      const QString chosenText = w.List()->currentText();
      w.Click(IDC_OPEN);
      QCOMPARE(w.List()->currentText(), chosenText);
      QCOMPARE(w.dialog.document().kind, chosen);
      QCOMPARE(w.Button(IDC_OFFER)->isVisible(), offered >= 0);
      if (offered < 0) {
        QCOMPARE(w.Status(), QString("Otvoreno: u.txt (%1 bajtova)").arg(bytes.size()));
        QTest::keyClick(w.widget, Qt::Key_Escape);
        return;
      }
      const QString offeredText = QString::fromUtf8(FindConversion(offered)->listText);
      QVERIFY2(w.Status().contains(QString::fromUtf8("Izgleda kao UTF-8")), qPrintable(w.Status()));
      QVERIFY2(w.Status().contains(offeredText), qPrintable(w.Status()));
      // Other choices meanwhile: still the user's conversion, and the offer
      // stays.
      QTest::mouseClick(w.Check(IDC_TAGGED), Qt::LeftButton);
      QTest::mouseClick(w.Check(IDC_TAGGED), Qt::LeftButton);
      QCOMPARE(w.dialog.document().kind, chosen);
      QVERIFY(w.Button(IDC_OFFER)->isVisible());
      QTest::mouseClick(w.Button(IDC_OFFER), Qt::LeftButton);
      QCOMPARE(w.List()->currentText(), offeredText);
      QCOMPARE(w.dialog.document().kind, offered);
      QVERIFY(!w.Button(IDC_OFFER)->isVisible());
      QCOMPARE(w.FrameName(), QString("UTF-8"));
      QCOMPARE(w.Pane()->Bytes(), bytes.toStdString());
      w.Click(IDC_CONVERT);
      QCOMPARE(w.Pane()->Bytes(), converted.toStdString());
      AnswerQuestion("O&dbaci");
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
  }

  // Long texts go through the preview as they came: many lines with every
  // kind of break, a line far longer than any screen, and the characters
  // that a text document takes for structure.
  void longTextsSurviveOpenAndSave_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("lines");
    QTest::newRow("1000 lines, mixed breaks")
        << 0 << QByteArray::fromStdString(MixedLines(1000, -1)) << 1000;
    QByteArray longLine;
    while (longLine.size() < 20000)
      longLine +=
          "ab \xC4\x87"
          "d\xF0\x9F\x98\x80 ";
    QTest::newRow("a line of 20,000 bytes") << 7 << longLine + "\nkraj" << 2;
    QTest::newRow("UTF-8 separators") << 7
                                      << QByteArray(
                                             "a\xE2\x80\xA8"
                                             "b\xE2\x80\xA9"
                                             "c\xEF\xB7\x90"
                                             "d\r\ne")
                                      << 2;
  }
  void longTextsSurviveOpenAndSave() {
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(int, lines);
    WriteBytes(File("a.txt"), bytes.toStdString());
    WriteSettings({.tagged = false, .keepBackup = false, .kind = kind, .fileName = File("a.txt")});
    RunWindow([&](Window& w) {
      w.Click(IDC_OPEN);
      // The scroll bar spans every line at once, not only those seen.
      const int visible = w.Pane()->viewport()->height() / w.Pane()->fontMetrics().lineSpacing();
      QVERIFY2(w.Pane()->verticalScrollBar()->maximum() >= lines - visible - 1,
               qPrintable(QString::number(w.Pane()->verticalScrollBar()->maximum())));
      AnswerFileDialog(Q(File("b.txt")));
      w.Click(IDC_SAVE_AS);
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
    QCOMPARE(ReadBytes(File("b.txt")), bytes.toStdString());
  }

  // What is copied from the preview reads as lines elsewhere: one LF a
  // break, whatever the break in the file.
  void copiedLinesEndInLineFeeds() {
    WriteBytes(File("a.txt"), "ab\r\ncd\ref\ngh");
    WriteSettings({.tagged = false, .keepBackup = false, .kind = 0, .fileName = File("a.txt")});
    RunWindow([&](Window& w) {
      w.Click(IDC_OPEN);
      w.Pane()->setFocus();
      QTest::keyClick(w.Pane(), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(w.Pane(), Qt::Key_C, Qt::ControlModifier);
      QCOMPARE(QApplication::clipboard()->text(), QString("ab\ncd\nef\ngh"));
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
  }

  // Backspace at the start of a line takes exactly the break before it,
  // wherever the line is and whatever its break; the keys move line by line
  // through the whole text.
  void backspaceAtALineStartTakesItsBreak_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("control");
    for (int line : {1, 7, 11, 31, 32, 33, 64, 65, 77, 499})
      QTest::addRow("line %d", line) << line << false;
    QTest::newRow("line 33, Ctrl") << 33 << true;
    QTest::newRow("line 77, Ctrl") << 77 << true;
  }
  void backspaceAtALineStartTakesItsBreak() {
    QFETCH(int, line);
    QFETCH(bool, control);
    WriteBytes(File("a.txt"), MixedLines(500, -1));
    WriteSettings({.tagged = false, .keepBackup = false, .kind = 0, .fileName = File("a.txt")});
    RunWindow([&](Window& w) {
      w.Click(IDC_OPEN);
      w.Pane()->setFocus();
      QTest::keyClick(w.Pane(), Qt::Key_Home, Qt::ControlModifier);
      for (int i = 0; i < line; ++i) QTest::keyClick(w.Pane(), Qt::Key_Down);
      QTest::keyClick(w.Pane(), Qt::Key_Home);
      QTest::keyClick(w.Pane(), Qt::Key_Backspace, control ? Qt::ControlModifier : Qt::NoModifier);
      QCOMPARE(w.Pane()->Bytes(), MixedLines(500, line));
      QTest::keyClick(w.Pane(), Qt::Key_Return);
      QCOMPARE(w.Pane()->Bytes(), MixedLines(500, line, true));
      AnswerQuestion("O&dbaci");
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
  }

  // With nothing on the machine to open web addresses (the offscreen
  // platform opens none), the About box's link says so in a box of its
  // own, reached from the keyboard: F1, Alt+O, then a click on the link.
  void aLinkThatCannotBeOpenedSaysSo() {
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
      QSKIP("only the offscreen platform is sure to open no address");
    RunWindow([&](Window& w) {
      QVERIFY(QTest::qWaitForWindowActive(w.widget));
      QString notice;
      bool noticeShown = false;
      WhenModal<QMessageBox>(
          [&](QMessageBox* help) {
            help->activateWindow();
            QTRY_VERIFY(help->isActiveWindow());
            QTest::keyClick(help, Qt::Key_O, Qt::AltModifier);
          },
          [](QMessageBox* box) { return box->text().startsWith("Tavrik"); });
      WhenModal<QDialog>(
          [&](QDialog* about) {
            WhenModal<QMessageBox>([&](QMessageBox* box) {
              notice = box->text();
              noticeShown = box->isVisible() && QApplication::activeModalWidget() == box;
              box->button(QMessageBox::Ok) != nullptr ? box->button(QMessageBox::Ok)->click()
                                                      : box->accept();
            });
            auto* link = about->findChild<QLabel*>(QStringLiteral("control%1").arg(IDC_LINK));
            QVERIFY(link != nullptr);
            QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
            QTRY_VERIFY(!notice.isEmpty());
            QTest::keyClick(about, Qt::Key_Escape);
          },
          [&w](QDialog* box) {
            return qobject_cast<QMessageBox*>(box) == nullptr && box != w.widget;
          });
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
      QTRY_VERIFY(!notice.isEmpty());
      QVERIFY(noticeShown);
      QVERIFY2(notice.contains(QString::fromUtf8("ne može da se otvori")), qPrintable(notice));
      QVERIFY2(notice.contains(QString::fromUtf8(kMakerAddress)), qPrintable(notice));
      QTest::keyClick(w.widget, Qt::Key_Escape);
    });
  }
};

QTEST_MAIN(MainDialogTest)
#include "main_dialog_test.moc"
