// Message boxes, file dialogs and the error report, answered from the test.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <new>

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/file/error_reason.h"
#include "platform/file/file_exception.h"
#include "platform/qt/error_report.h"
#include "platform/qt/file_dialog.h"
#include "platform/qt/message_box.h"
#include "platform/qt/utf8_text.h"
#include "test_dialog.h"
#include "tests/gui_harness/gui_harness.h"

namespace tavrik::test {
namespace {

// Answers boxes and dialogs that block their caller. A test first arms an answer through
// WhenModal, then makes the blocking call, and the answer runs inside that call's own event loop.
// What the answer sees goes into a Seen struct that the test reads once the call has returned, so
// arming comes first and the struct must outlive the modal call. The error report test does the
// same from within a running dialog's script, while the file name test needs no window at all.
struct SeenBox {
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  Qt::TextFormat format = Qt::AutoText;
  int buttons = 0;
};

// Answers the next message box with OK and records what it showed.
void AnswerBox(SeenBox& seen) {
  WhenModal<QMessageBox>([&seen](QMessageBox* box) {
    // Everything is read before the click, because the click ends the box's modal loop and the box
    // need not exist after that.
    seen = {box->windowTitle(), box->text(), box->icon(), box->textFormat(),
            int(box->buttons().size())};
    box->button(QMessageBox::Ok)->click();
  });
}

TEST(MessageBox, WarningWithOneOkButtonPlainTextAndTheProgramName) {
  SeenBox seen;
  AnswerBox(seen);
  // The tags and the Serbian quotes must reach the box as typed. With automatic format detection
  // Qt could take <b> for markup and show bold text instead of the tags.
  EXPECT_EQ(AfxMessageBox("Nema <b>teksta</b> „š“", MB_ICONWARNING), IDOK);
  // completeBaseName drops only the last suffix, so a program file named a.b.exe would give the
  // caption a.b.
  EXPECT_EQ(seen.caption, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
  EXPECT_EQ(seen.caption.toStdString(), ProgramName());
  EXPECT_EQ(seen.text, QStringLiteral("Nema <b>teksta</b> „š“"));
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  EXPECT_EQ(seen.format, Qt::PlainText);
  EXPECT_EQ(seen.buttons, 1);
}

// A fresh folder for each object, deleted with all it holds when the object goes out of scope.
// Declare it before whatever uses its files, so that it is destroyed last.
class TempFolder {
 public:
  TempFolder() {
    // The process id keeps test programs running side by side apart, and the counter separates
    // folders within one process: process 4711 gets tavrik-qt-4711-0, then tavrik-qt-4711-1.
    m_path = std::filesystem::temp_directory_path() /
             ("tavrik-qt-" + std::to_string(::getpid()) + "-" + std::to_string(m_counter++));
    std::filesystem::create_directories(m_path);
  }
  ~TempFolder() { std::filesystem::remove_all(m_path); }
  std::string File(const std::string& name, const std::string& content = "x") const {
    const std::string p = (m_path / name).string();
    // The unnamed stream is closed at the end of this statement, so the content is written out
    // before the path is handed back. Binary mode keeps line breaks as given.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  std::string path() const { return m_path.string(); }

 private:
  static inline int m_counter = 0;
  std::filesystem::path m_path;
};

// Answers the next file dialog by typing name and pressing Enter, and
// records the folder, title and filters it opened with.
struct SeenFileDialog {
  QString folder, title;
  QStringList filters;
  bool answered = false;
};

void AnswerFileDialog(SeenFileDialog& seen, const QString& name) {
  // The name is captured by value, since the caller's temporary string is gone by the time the
  // timer fires; seen is captured by reference so that the test gets the results.
  WhenModal<QFileDialog>([&seen, name](QFileDialog* dialog) {
    seen.folder = dialog->directory().absolutePath();
    seen.title = dialog->windowTitle();
    seen.filters = dialog->nameFilters();
    // Set ahead of both ways out, so the cancel test can tell a dialog that was rejected from one
    // that never appeared.
    seen.answered = true;
    // An empty name stands for Cancel.
    if (name.isEmpty()) {
      dialog->reject();
      return;
    }
    // This is the object name of the name field in Qt's own widget dialog; a native system dialog
    // has no such child to find.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
  });
}

TEST(FileDialog, OpensInTheFolderOfAFullPathAndGivesTheChosenPath) {
  TempFolder folder;
  const std::string current = folder.File("pismo.txt");
  const std::string wanted = folder.File("drugo.txt");
  CFileDialog dialog(true, nullptr, nullptr,
                     OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_EXPLORER,
                     "Sve datoteke (*.*)|*.*|Slovne datoteke (*.txt)|*.txt|"
                     "HTML datoteke (*.htm;*.html)|*.htm; *.html||");
  dialog.m_ofn.lpstrTitle = "Izaberite datoteku za prevođenje:";
  // A full file path, not a folder: the dialog is expected to open in the folder that holds the
  // file.
  dialog.m_ofn.lpstrInitialDir = current.c_str();
  char answer[16384] = {};
  dialog.m_ofn.lpstrFile = answer;
  dialog.m_ofn.nMaxFile = sizeof answer;
  SeenFileDialog seen;
  AnswerFileDialog(seen, QStringLiteral("drugo.txt"));
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(seen.folder.toStdString(), folder.path());
  EXPECT_EQ(seen.title, QStringLiteral("Izaberite datoteku za prevođenje:"));
  EXPECT_EQ(seen.filters.size(), 3);
  EXPECT_EQ(dialog.GetPathName(), wanted);
  EXPECT_STREQ(answer, wanted.c_str());
  // Walks the chosen paths in the MFC manner: GetNextPathName returns the path at pos and moves
  // pos on, so with one chosen file pos is null after the first call.
  POSITION pos = dialog.GetStartPosition();
  ASSERT_NE(pos, nullptr);
  EXPECT_EQ(dialog.GetNextPathName(pos), wanted);
  EXPECT_EQ(pos, nullptr);
}

TEST(FileDialog, CancelGivesIdCancelAndNoPath) {
  CFileDialog dialog(false, nullptr, nullptr, OFN_OVERWRITEPROMPT);
  SeenFileDialog seen;
  AnswerFileDialog(seen, QString());
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(seen.answered);
  EXPECT_EQ(dialog.GetPathName(), "");
  EXPECT_EQ(dialog.GetStartPosition(), nullptr);
}

TEST(FileDialog, SaveAsStartsWithTheCurrentNameAndAsksBeforeOverwriting) {
  TempFolder folder;
  const std::string current = folder.File("pismo.txt");
  CFileDialog dialog(false, nullptr, nullptr, OFN_OVERWRITEPROMPT);
  char name[1024] = {};
  std::snprintf(name, sizeof name, "%s", current.c_str());
  dialog.m_ofn.lpstrFile = name;
  dialog.m_ofn.nMaxFile = sizeof name;
  dialog.m_ofn.lpstrInitialDir = current.c_str();
  bool asked = false;
  WhenModal<QFileDialog>([&asked](QFileDialog* d) {
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    // The buffer holds the full path, but the field must show only its last part.
    EXPECT_EQ(edit->text(), QStringLiteral("pismo.txt"));
    // The existing file needs a confirmation, answered yes.
    WhenModal<QMessageBox>([&asked](QMessageBox* box) {
      asked = true;
      box->button(QMessageBox::Yes)->click();
    });
    // The answer to the confirmation is armed before this key press, because the question opens
    // while Enter is still being handled and keyClick returns only after it is closed.
    QTest::keyClick(edit, Qt::Key_Return);
  });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(asked);
  EXPECT_EQ(dialog.GetPathName(), current);
}

TEST(FileDialog, WindowsFilterTextBecomesQtFilters) {
  struct Row {
    const char* filter;
    std::vector<std::string> expected;
  };
  // A label and its patterns alternate between bars. The bracketed part of a label gives way to
  // the real patterns, semicolons become spaces and *.* becomes *, so "Tekst|*.txt;*.asc||" yields
  // "Tekst (*.txt *.asc)".
  const Row rows[] = {
      {"Sve datoteke (*.*)|*.*|Slovne datoteke (*.txt)|*.txt|HTML datoteke (*.htm;*.html)|*.htm; "
       "*.html||",
       {"Sve datoteke (*)", "Slovne datoteke (*.txt)", "HTML datoteke (*.htm *.html)"}},
      {"Tekst|*.txt;*.asc||", {"Tekst (*.txt *.asc)"}},
      {"", {}},
  };
  for (const Row& r : rows) EXPECT_EQ(CFileDialog::QtNameFilters(r.filter), r.expected) << r.filter;
}

TEST(ErrorReport, AThrowingHandlerEndsThereAndTheWindowGoesOn) {
  struct Row {
    std::function<void()> raise;
    std::vector<QString> shown;  // parts of the box's text
  };
  const Row rows[] = {
      {[] { throw CFileException(FileOperation::read, "/nema/pismo.txt", ENOENT); },
       {QStringLiteral("čitanju"), QStringLiteral("„/nema/pismo.txt“"),
        QString::fromStdString(SerbianErrorReason(ENOENT))}},
      {[] { throw CFileException(FileOperation::rename, "/ro/a.txt", EACCES); },
       {QStringLiteral("preimenuje"), QStringLiteral("„/ro/a.txt“"),
        QString::fromStdString(SerbianErrorReason(EACCES))}},
      {[] { throw CFileException(FileOperation::rename, "/d/a.txt.bak", EIO, "/d/.tavrik-1.p"); },
       {QStringLiteral("„/d/a.txt.bak“"), QStringLiteral("sačuvana kao „/d/.tavrik-1.p“")}},
      {[] { throw std::bad_alloc(); }, {QStringLiteral("memorije")}},
  };
  for (const Row& r : rows) {
    TestDialog dialog;
    bool after = false;
    int later = 0;
    dialog.OnClicked(IDC_CONVERT, [&] {
      r.raise();
      after = true;
    });
    dialog.OnClicked(IDC_SAVE_AS, [&] { ++later; });
    SeenBox seen;
    dialog.script = [&](TestDialog& d) {
      AnswerBox(seen);
      // The handler throws inside this click, and the report box opens and is answered before
      // click() returns, so seen is already filled on the next line.
      static_cast<QPushButton*>(d.Item(IDC_CONVERT))->click();
      for (const QString& part : r.shown)
        EXPECT_TRUE(seen.text.contains(part)) << seen.text.toStdString();
      // The reason in the window's language, whatever the system's is.
      EXPECT_FALSE(seen.text.contains(QStringLiteral("No such file"))) << seen.text.toStdString();
      EXPECT_FALSE(seen.text.contains(QStringLiteral("Permission"))) << seen.text.toStdString();
      EXPECT_EQ(seen.icon, QMessageBox::Warning);
      EXPECT_TRUE(d.dialogWidget()->isVisible());
      // A second button still has to reach its handler after the report, which later == 1 confirms
      // once the dialog has ended.
      static_cast<QPushButton*>(d.Item(IDC_SAVE_AS))->click();
      d.EndDialog(IDOK);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(after);
    EXPECT_EQ(later, 1);
  }
}

TEST(FileNameText, NamesComeBackByteForByte) {
  // Besides valid UTF-8 the list has stray bytes, cut sequences and the valid encoding of U+F780,
  // which must come back as its own three bytes.
  const std::string names[] = {
      "/home/pera/pismo.txt",
      "/tmp/Šuma i ćuprija/čitaj.txt",
      "C:\\Tekst\\pismo.txt",
      "/tmp/\x8A\xE8\xFF.txt",
      "bad\xC3(\xE2\x82",
      "\xEF\x9E\x80 escape lookalike",
      std::string("\xF0\x9F\x98\x80 smile"),
  };
  for (const std::string& name : names)
    EXPECT_EQ(TextToFileName(FileNameToText(name)), name) << name;
  EXPECT_EQ(FileNameToText("/tmp/Šuma"), QStringLiteral("/tmp/Šuma"));
  EXPECT_EQ(TextToFileName(QStringLiteral("Ђ")), "\xD0\x82");
}

}  // namespace
}  // namespace tavrik::test
