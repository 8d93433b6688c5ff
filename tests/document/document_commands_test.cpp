// The window's commands over a fake view: transfers, dialogs, messages and
// files on disk, without a window toolkit.
#include "document/document_commands.h"
#include "document/format_failure_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "document/settings_file.h"
#include "document/window_options.h"
#include "engine/converter.h"
#include "engine/registry.h"
#include "platform/file/file_exception.h"
#include "tests/formats/fixtures.h"

namespace tavrik {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps \r\n and 0 bytes as they are on disk, which the byte comparisons below rely
// on. A file that cannot be opened reads as an empty string, so a test that cares whether a file
// is there asks fs::exists.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed at the
// end of the statement, and the command called next finds the bytes on disk.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The controls are a second Document; transfers copy between the two, and
// every call is logged in order.
class FakeView : public DocumentView {
 public:
  // Keeps a reference, so the view transfers to and from the very Document that the commands
  // change. The controls start as a default Document, and a test that wants the window and the
  // document to agree copies one to the other first.
  explicit FakeView(Document& document) : m_document(document) {}

  // True copies the whole of the controls into the document, false the whole document into the
  // controls. The copy takes all fields at once, so anything changed on the receiving side and not
  // transferred before is lost; the tests use this to see whether a command transfers too much or
  // too early.
  void UpdateData(bool save) override {
    log.push_back(save ? "read" : "write");
    if (save)
      m_document = controls;
    else
      controls = m_document;
  }
  // The narrow transfer: just these three fields reach the document. The file name and the typed
  // preview text stay behind in the controls, so Open and Choose can pick up the choices without
  // taking in text they are about to replace.
  void ReadChoices() override {
    log.push_back("choices");
    m_document.kind = controls.kind;
    m_document.tagged = controls.tagged;
    m_document.keepBackup = controls.keepBackup;
  }
  void Warn(const std::string& text) override { log.push_back("warn:" + text); }
  void Report(const std::string& text) override { log.push_back("status:" + text); }
  // Reports a flag that a test raises by hand and that MarkPreviewSaved alone lowers. Writing the
  // controls does not touch it, so a command that loads a file leaves it as it was.
  bool PreviewModified() override { return modified; }
  // Gives the same answer however often it is asked, so a repeated question shows up only as a
  // second "ask" in the log.
  UnsavedAnswer AskToSaveChanges() override {
    log.push_back("ask");
    return unsavedAnswer;
  }
  void MarkPreviewSaved() override {
    log.push_back("saved");
    modified = false;
  }
  // The proposed path is logged before the answer is taken, so the log shows where the dialog
  // would have opened even when it is cancelled.
  std::optional<std::string> AskFileToChoose(const std::string& initial) override {
    log.push_back("choose-dialog:" + initial);
    return NextAnswer();
  }
  std::optional<std::string> AskFileToSave(const std::string& initial) override {
    log.push_back("save-dialog:" + initial);
    return NextAnswer();
  }
  // Takes queued answers until the queue is empty or a nullopt comes up, and that nullopt is used
  // up too. Three queued paths are one selection of three files; a lone nullopt gives an empty
  // list, which stands for Cancel.
  std::vector<std::string> AskFilesToConvert(const std::string& initial) override {
    log.push_back("one-step-dialog:" + initial);
    std::vector<std::string> chosen;
    while (auto answer = NextAnswer()) chosen.push_back(*answer);
    return chosen;
  }
  void EnableOpenAndSave(bool enable) override { log.push_back(enable ? "enable" : "disable"); }
  void ShowPreviewAsSourceOf(ConversionKind kind) override {
    log.push_back("source-of:" + std::to_string(kind));
  }
  void ShowPreviewAsTargetOf(ConversionKind kind) override {
    log.push_back("target-of:" + std::to_string(kind));
  }
  // Logged as "offer:7:notice", or "offer:-:notice" when there is a notice but no conversion to
  // offer. OpenOffersTheConversionTheTextReadsAs reads the number back from this form, so the two
  // must change together.
  void OfferConversion(const std::string& notice, const ConversionEntry* offered) override {
    log.push_back("offer:" + (offered != nullptr ? std::to_string(offered->number) : "-") + ":" +
                  notice);
  }

  bool modified = false;
  // A test that meets the question without having set an answer gets cancel, the answer that
  // neither saves nor throws the preview away.
  UnsavedAnswer unsavedAnswer = UnsavedAnswer::cancel;
  Document controls;
  std::deque<std::optional<std::string>> answers;  // nullopt = Cancel
  std::vector<std::string> log;

 private:
  // An empty queue counts as Cancel, so a dialog a test did not plan for returns at once, and its
  // log entry gives it away. An answer that was not asked for stays queued for the next dialog,
  // which is why tests with several rows assign the queue afresh instead of adding to it.
  std::optional<std::string> NextAnswer() {
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  Document& m_document;
};

class DocumentCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep the folders apart when tests run at the same time in
    // several processes.
    dir = fs::temp_directory_path() /
          ("tavrik-commands-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier process with the same id may have ended before its TearDown; its files would
    // upset the tests that count what the folder holds.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string PathOf(const std::string& name) const { return (dir / name).string(); }

  fs::path dir;
  // The order of these members matters: the view is built on the document and the commands on
  // both, and members are constructed in the order they are declared.
  Document document;
  FakeView view{document};
  DocumentCommands commands{document, view};
};

using Log = std::vector<std::string>;

TEST_F(DocumentCommandsTest, ChooseLoadsTheFileAndKeepsTheChoicesMadeMeanwhile) {
  WriteBytes(dir / "a.txt", "Konj\r\nLjubav\n");
  document.fileName = PathOf("old.txt");
  document.kind = 2;
  view.controls = document;
  view.controls.tagged = true;  // chosen in the window, not yet read
  view.controls.kind = 3;
  view.answers.push_back(PathOf("a.txt"));

  commands.Choose();

  // "choices" must come first: source-of:3 shows that the kind picked in the window won over the
  // document's 2. The final "write" copies the whole document, so without that first step it would
  // have reset both choices. The size is that of the file: 6 bytes for "Konj\r\n" and 7 for
  // "Ljubav\n" make 13.
  EXPECT_EQ(view.log, (Log{"choices", "choose-dialog:" + PathOf("old.txt"), "enable", "source-of:3",
                           "write", "status:Otvoreno: a.txt (13 bajtova)"}));
  EXPECT_EQ(view.controls.fileName, PathOf("a.txt"));
  EXPECT_EQ(view.controls.previewText, "Konj\r\nLjubav\n");
  EXPECT_TRUE(view.controls.tagged);
  EXPECT_EQ(view.controls.kind, 3);
}

TEST_F(DocumentCommandsTest, CancelledDialogsChangeNothing) {
  WriteBytes(dir / "a.txt", "stari");
  document.fileName = PathOf("a.txt");
  document.previewText = "tekst";
  view.controls = document;
  view.controls.tagged = true;  // survives every cancelled command

  struct Row {
    const char* name;
    void (DocumentCommands::*command)();
  };
  for (const Row& row :
       {Row{"Choose", &DocumentCommands::Choose}, Row{"Save As", &DocumentCommands::SaveAs},
        Row{"one-step", &DocumentCommands::ConvertFilesInPlace}}) {
    // One Cancel per round. Each of the three commands must reach its own dialog to use it up.
    view.answers = {std::nullopt};
    (commands.*row.command)();
    EXPECT_TRUE(view.controls.tagged) << row.name;
    EXPECT_EQ(view.controls.previewText, "tekst") << row.name;
    EXPECT_EQ(view.controls.fileName, PathOf("a.txt")) << row.name;
    // The dialog is the last entry, so nothing was written back, reported or warned about after
    // the Cancel.
    EXPECT_NE(view.log.back().find("-dialog:"), std::string::npos) << row.name;
  }
  EXPECT_EQ(ReadBytes(dir / "a.txt"), "stari");
  // One entry in the folder means a.txt alone: no backup copy and no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(DocumentCommandsTest, ChooseOfAnUnreadableFileLeavesTheWindowAsItWas) {
  document.fileName = PathOf("a.txt");
  document.previewText = "staro";
  view.controls = document;
  view.answers.push_back(PathOf("missing.txt"));

  EXPECT_THROW(commands.Choose(), CFileException);

  // The chosen name is already in the document when the read throws, while the controls still show
  // the old one. The two differ until the next full read copies the controls over the document.
  EXPECT_EQ(document.fileName, PathOf("missing.txt"));
  EXPECT_EQ(view.log.back(), "enable");  // enabled before the read; no write-back
  EXPECT_EQ(view.controls.fileName, PathOf("a.txt"));
  EXPECT_EQ(view.controls.previewText, "staro");
}

TEST_F(DocumentCommandsTest, OpenRereadsTheFileAndKeepsTheChoices) {
  WriteBytes(dir / "a.txt", "novo");
  document.fileName = PathOf("a.txt");
  document.kind = 4;
  view.controls = document;
  view.controls.kind = 1;
  view.controls.keepBackup = false;
  view.controls.previewText = "typed, not read";

  commands.Open();

  // There is no "read" here: the typed text never reaches the document and is replaced by the
  // file's content. Nothing is asked either, since the view's modified flag is down. source-of:1
  // is the kind from the controls, not the document's 4.
  EXPECT_EQ(view.log, (Log{"choices", "source-of:1", "write", "status:Otvoreno: a.txt (4 bajta)"}));
  EXPECT_EQ(view.controls.previewText, "novo");
  EXPECT_EQ(view.controls.kind, 1);
  EXPECT_FALSE(view.controls.keepBackup);
}

TEST_F(DocumentCommandsTest, OpenOfAMissingFileChangesNothing) {
  document.fileName = PathOf("missing.txt");
  document.previewText = "staro";
  view.controls = document;
  EXPECT_THROW(commands.Open(), CFileException);
  // The exception leaves before the direction of the preview is set and before any write, so only
  // the choices have moved.
  EXPECT_EQ(view.log, (Log{"choices"}));
  EXPECT_EQ(document.previewText, "staro");
}

TEST_F(DocumentCommandsTest, AZeroByteCutsThePreviewWithAWarning) {
  // The length is given because a string built from the bare literal would end at the 0 byte and
  // the file would hold 2 bytes, not 5.
  WriteBytes(dir / "z.txt", std::string("ab\0cd", 5));
  document.fileName = PathOf("z.txt");
  view.controls = document;
  commands.Open();
  EXPECT_EQ(view.controls.previewText, "ab");
  // The status line counts the 5 bytes of the file although the preview shows 2. The warning
  // follows the write, when the cut text is already in view.
  EXPECT_EQ(view.log, (Log{"choices", "source-of:0", "write", "status:Otvoreno: z.txt (5 bajtova)",
                           "warn:" + CutAtZeroByteWarning(PathOf("z.txt"))}));

  view.log.clear();
  WriteBytes(dir / "n.txt", "abcd");
  view.answers.push_back(PathOf("n.txt"));
  commands.Choose();
  // rfind with position 0 tests for a prefix: it can match only at the start of the string.
  EXPECT_EQ(view.log.back().rfind("status:", 0), 0u);  // no warning without a 0 byte
}

TEST_F(DocumentCommandsTest, ConvertReadsConvertsAndWritesBack) {
  struct Row {
    ConversionKind kind;
    bool tagged;
    std::string in;
    const char* counted;
  };
  // The expected bytes come from the engine itself: this pins the command's
  // buffer handling (length changes both ways), not the tables.
  for (const Row& row :
       {Row{0, false, "Konj", "4 znaka"}, Row{0, true, "<Nj>Nj", "6 znakova"},
        Row{4, false, "\x8A\x9C\xD6", "3 znaka"}, Row{5, false, "\xC0\xE0\xA8", "3 znaka"}}) {
    // Twice the input covers a letter that becomes two, such as \x9C giving "nj", and the extra
    // byte keeps the buffer from being empty. ConvertText returns the length it wrote, and the
    // resize cuts the rest away.
    std::string expected(2 * row.in.size() + 1, '\0');
    expected.resize(static_cast<std::size_t>(
        ConvertText(reinterpret_cast<const unsigned char*>(row.in.data()),
                    reinterpret_cast<unsigned char*>(expected.data()),
                    static_cast<std::int32_t>(row.in.size()), row.tagged, row.kind)));
    view.log.clear();
    view.controls.previewText = row.in;
    view.controls.kind = row.kind;
    view.controls.tagged = row.tagged;
    commands.Convert();
    // The count is of what went in, not of what came out: "Konj" is reported as 4 characters
    // though the result has 3. The direction is shown before the write, so the new text arrives in
    // a preview already set for it.
    EXPECT_EQ(view.log, (Log{"read", "target-of:" + std::to_string(row.kind), "write",
                             std::string("status:Pretvoreno: ") + row.counted + ", " +
                                 FindConversion(row.kind)->listText}));
    EXPECT_EQ(view.controls.previewText, expected) << row.in;
  }
}

TEST_F(DocumentCommandsTest, ConvertOfKonjGivesCyrillic) {
  view.controls.previewText = "Konj";
  view.controls.kind = 0;
  commands.Convert();
  // Written out by hand, unlike the rows above, which take their expectation from the engine and
  // would follow it if it changed. K and o map one to one and "nj" becomes the single byte \x9C,
  // so 4 bytes turn into 3.
  EXPECT_EQ(view.controls.previewText, "\xCA\xEE\x9C");
}

TEST_F(DocumentCommandsTest, NothingToDoIsAWarningAndNoChange) {
  struct Row {
    const char* name;
    void (DocumentCommands::*command)();
    std::string preview;
    ConversionKind kind;
    std::string message;
  };
  const Row rows[] = {
      {"Convert empty", &DocumentCommands::Convert, "", 0, kNothingToConvert},
      {"Convert no kind", &DocumentCommands::Convert, "Konj", -1, kNoConversionSelected},
      {"Convert kind 40", &DocumentCommands::Convert, "Konj", 40, kNoConversionSelected},
      {"Convert kind 17 (not in the window)", &DocumentCommands::Convert, "Konj", 17,
       kNoConversionSelected},
      {"Save empty", &DocumentCommands::Save, "", 0, kNothingToSave},
      {"Save As empty", &DocumentCommands::SaveAs, "", 0, kNothingToSave},
      {"one-step no kind", &DocumentCommands::ConvertFilesInPlace, "x", -1, kNoConversionSelected},
      {"one-step kind 207", &DocumentCommands::ConvertFilesInPlace, "x", 207,
       kNoConversionSelected},
  };
  WriteBytes(dir / "a.txt", "Konj");
  for (const Row& row : rows) {
    view.log.clear();
    view.controls.fileName = PathOf("a.txt");
    view.controls.previewText = row.preview;
    view.controls.kind = row.kind;
    // An answer is ready although no dialog should open. If a command did ask, it would go on with
    // a.txt, and the log and the file check at the end would both show it.
    view.answers = {PathOf("a.txt")};
    (commands.*row.command)();
    // The log is exactly a read and a warning. For Save As and the one-step command this also
    // means that the check comes before the dialog, so the user does not pick a file in vain.
    EXPECT_EQ(view.log, (Log{"read", std::string("warn:") + row.message})) << row.name;
    EXPECT_EQ(view.controls.previewText, row.preview) << row.name;
  }
  EXPECT_EQ(ReadBytes(dir / "a.txt"), "Konj");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(DocumentCommandsTest, SaveWritesThePreviewWithTheBackupRule) {
  struct Row {
    bool keepBackup;
    bool fileExists;
    bool backupExpected;
  };
  for (const Row& row : {Row{true, true, true}, Row{false, true, false}, Row{true, false, false}}) {
    // The folder is rebuilt for each row, since the a.txt.bak of the first row would otherwise be
    // found in the second, which expects none.
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (row.fileExists) WriteBytes(dir / "a.txt", "staro");
    view.controls.fileName = PathOf("a.txt");
    // A line end of two bytes and a letter above 0x7F: both must reach the disk unchanged, with no
    // translation of line ends and no change of encoding.
    view.controls.previewText = "novo\r\nd\xE8";
    view.controls.keepBackup = row.keepBackup;
    view.log.clear();

    commands.Save();

    // There is no "write", because Save changes nothing the controls show. The status names a copy
    // only when one was made, so in the third row, with backups on but no old file, it is left
    // out.
    EXPECT_EQ(view.log, (Log{"read", "saved",
                             row.backupExpected ? "status:Snimljeno: a.txt (kopija: a.txt.bak)"
                                                : "status:Snimljeno: a.txt"}));
    EXPECT_EQ(ReadBytes(dir / "a.txt"), "novo\r\nd\xE8");
    EXPECT_EQ(fs::exists(dir / "a.txt.bak"), row.backupExpected);
    if (row.backupExpected) {
      EXPECT_EQ(ReadBytes(dir / "a.txt.bak"), "staro");
    }
  }
}

TEST_F(DocumentCommandsTest, SaveAsThenSaveWriteTheChosenPath) {
  WriteBytes(dir / "a.txt", "staro");
  view.controls.fileName = PathOf("a.txt");
  view.controls.previewText = "prvo";
  view.controls.keepBackup = false;
  view.answers.push_back(PathOf("b.txt"));

  commands.SaveAs();
  // The write comes last, after the file is safely stored, and puts the new name into the
  // controls. The Save below reads its path from there, which is why it goes to b.txt and leaves
  // a.txt alone.
  EXPECT_EQ(view.log, (Log{"read", "save-dialog:" + PathOf("a.txt"), "saved",
                           "status:Snimljeno: b.txt", "write"}));
  EXPECT_EQ(view.controls.fileName, PathOf("b.txt"));
  EXPECT_EQ(ReadBytes(dir / "b.txt"), "prvo");

  view.controls.previewText = "drugo";
  commands.Save();
  EXPECT_EQ(ReadBytes(dir / "b.txt"), "drugo");
  EXPECT_EQ(ReadBytes(dir / "a.txt"), "staro");
}

TEST_F(DocumentCommandsTest, SaveAsToAnUnwritablePathKeepsTheFieldUntilTheNextRead) {
  view.controls.fileName = PathOf("a.txt");
  view.controls.previewText = "tekst";
  // The folder does not exist, so the file cannot be created there whatever rights the test runs
  // with.
  view.answers.push_back(PathOf("no-such-folder/b.txt"));
  EXPECT_THROW(commands.SaveAs(), CFileException);
  // As with Choose, the new name is in the document before the failure and the exception skips the
  // write. The field still shows a.txt, and the next full read brings that name back into the
  // document.
  EXPECT_EQ(document.fileName, PathOf("no-such-folder/b.txt"));
  EXPECT_EQ(view.controls.fileName, PathOf("a.txt"));
}

TEST_F(DocumentCommandsTest, OneStepConvertsTheFileAndKeepsThePreview) {
  struct Row {
    bool keepBackup;
  };
  for (const Row& row : {Row{true}, Row{false}}) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The explicit 7 carries the text past its 0 byte. The preview is cut at such a byte, but the
    // one-step command works on the file and must not be.
    const std::string original("Konj\0Nj", 7);  // converted over its whole length
    WriteBytes(dir / "a.txt", original);
    view.controls.fileName = "";
    view.controls.previewText = "pregled";
    view.controls.kind = 0;
    view.controls.keepBackup = row.keepBackup;
    view.answers = {PathOf("a.txt")};
    view.log.clear();

    commands.ConvertFilesInPlace();

    // The direction of the preview is not touched, as its text is not what was converted. The
    // write is there for the file name, which the last checks of the loop find in the controls
    // beside the unchanged preview.
    EXPECT_EQ(view.log,
              (Log{"read", "one-step-dialog:", "write",
                   row.keepBackup ? "status:Pretvoreno odjednom: a.txt (kopija: a.txt.bak)"
                                  : "status:Pretvoreno odjednom: a.txt"}));
    // "Konj" gives \xCA\xEE\x9C, the 0 byte stays, and "Nj" gives \x8C: 7 bytes become 5. The
    // length is again explicit so that the comparison covers what follows the 0.
    EXPECT_EQ(ReadBytes(dir / "a.txt"), std::string("\xCA\xEE\x9C\0\x8C", 5));
    EXPECT_EQ(fs::exists(dir / "a.txt.bak"), row.keepBackup);
    if (row.keepBackup) {
      EXPECT_EQ(ReadBytes(dir / "a.txt.bak"), original);
    }
    EXPECT_EQ(view.controls.fileName, PathOf("a.txt"));
    EXPECT_EQ(view.controls.previewText, "pregled");
  }
}

TEST_F(DocumentCommandsTest, FileNameChangeReadsAndSetsTheButtons) {
  for (const std::string& name : {std::string("x"), std::string()}) {
    view.log.clear();
    view.controls.fileName = name;
    commands.FileNameChanged();
    // The buttons follow the name alone: "x" enables them though no such file exists, and an empty
    // name disables them. Nothing is written back.
    EXPECT_EQ(view.log, (Log{"read", name.empty() ? "disable" : "enable"}));
    EXPECT_EQ(document.fileName, name);
  }
}

// Unsaved changes in the preview: Open and Choose ask first, and the
// answer decides whether the file is loaded and whether the preview is
// saved before.
TEST_F(DocumentCommandsTest, UnsavedChangesAreAskedAboutBeforeTheyGo) {
  struct Row {
    const char* name;
    void (DocumentCommands::*command)();
    UnsavedAnswer answer;
    bool loaded;         // the preview shows the file afterwards
    std::string onDisk;  // a.txt afterwards
  };
  const Row rows[] = {
      {"Open, cancel", &DocumentCommands::Open, UnsavedAnswer::cancel, false, "na disku"},
      {"Open, discard", &DocumentCommands::Open, UnsavedAnswer::discard, true, "na disku"},
      {"Open, save", &DocumentCommands::Open, UnsavedAnswer::save, true, "izmenjeno"},
      {"Choose, cancel", &DocumentCommands::Choose, UnsavedAnswer::cancel, false, "na disku"},
      {"Choose, discard", &DocumentCommands::Choose, UnsavedAnswer::discard, true, "na disku"},
      {"Choose, save", &DocumentCommands::Choose, UnsavedAnswer::save, true, "izmenjeno"},
  };
  for (const Row& row : rows) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteBytes(dir / "a.txt", "na disku");
    WriteBytes(dir / "b.txt", "drugi");
    // Assigned in place, because the view refers to this object. It clears what the row before
    // left in the document.
    document = {};
    document.fileName = PathOf("a.txt");
    // Without backups, a.txt alone shows whether the preview was saved before the load.
    document.keepBackup = false;
    view.controls = document;
    view.controls.previewText = "izmenjeno";
    view.modified = true;
    view.unsavedAnswer = row.answer;
    // For Choose this is the file to load. Open shows no dialog, so its answer stays unused and
    // the next row overwrites it. Saving goes to the current file without a dialog; if it asked
    // for a path, it would take the answer meant for Choose.
    view.answers = {PathOf(row.command == &DocumentCommands::Choose ? "b.txt" : "a.txt")};
    view.log.clear();

    (commands.*row.command)();

    EXPECT_EQ(std::count(view.log.begin(), view.log.end(), "ask"), 1) << row.name;
    // A cancelled command keeps the typed text. Choose ends with b.txt, whatever happened to
    // a.txt. Open reads a.txt again, so it shows what the answer left there: "na disku" after
    // discard, "izmenjeno" after save.
    const std::string expectedPreview = !row.loaded                                ? "izmenjeno"
                                        : row.command == &DocumentCommands::Choose ? "drugi"
                                                                                   : row.onDisk;
    EXPECT_EQ(view.controls.previewText, expectedPreview) << row.name;
    EXPECT_EQ(ReadBytes(dir / "a.txt"), row.onDisk) << row.name;
    EXPECT_EQ(view.controls.fileName,
              PathOf(row.loaded && row.command == &DocumentCommands::Choose ? "b.txt" : "a.txt"))
        << row.name;
  }
}

TEST_F(DocumentCommandsTest, NoQuestionWithoutChanges) {
  WriteBytes(dir / "a.txt", "tekst");
  document.fileName = PathOf("a.txt");
  view.controls = document;
  // With the modified flag down the answer is yes at once, without a question, so a caller need
  // not check the flag first.
  EXPECT_TRUE(commands.MayDiscardPreview());
  commands.Open();
  EXPECT_EQ(std::count(view.log.begin(), view.log.end(), "ask"), 0);
}

// Saving before the window ends: to the current file, or through Save As
// when there is none yet; a cancelled Save As keeps the window.
TEST_F(DocumentCommandsTest, SavingBeforeTheEnd) {
  view.modified = true;
  view.unsavedAnswer = UnsavedAnswer::save;
  view.controls.previewText = "otkucano";
  view.controls.fileName = "";
  // There is no current name, so the answer "save" leads to Save As, and this cancels it. The
  // result is false and the flag stays up, so the text still counts as unsaved.
  view.answers = {std::nullopt};
  EXPECT_FALSE(commands.MayDiscardPreview());
  EXPECT_TRUE(view.modified);

  // The same call again, this time with a path. The save clears the flag through MarkPreviewSaved,
  // and only then may the preview go.
  view.answers = {PathOf("novo.txt")};
  EXPECT_TRUE(commands.MayDiscardPreview());
  EXPECT_EQ(ReadBytes(dir / "novo.txt"), "otkucano");
  EXPECT_FALSE(view.modified);

  // A preview emptied by the user: nothing to save, so the window stays.
  view.modified = true;
  view.controls.previewText = "";
  view.log.clear();
  // The answer is still "save", but an empty preview is refused by the save itself, and a refused
  // save counts as not saved.
  EXPECT_FALSE(commands.MayDiscardPreview());
  EXPECT_EQ(view.log.back(), std::string("warn:") + kNothingToSave);
}

TEST_F(DocumentCommandsTest, OneStepOfSeveralFilesCountsThem) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteBytes(dir / name, "Konj");
  view.controls.kind = 0;
  view.controls.keepBackup = false;
  view.answers = {PathOf("a.txt"), PathOf("b.txt"), PathOf("c.txt")};
  commands.ConvertFilesInPlace();
  // Several files are counted, not named, and with backups off no copies are mentioned. The last
  // file of the three is the one checked, which shows that the run got to the end of the list.
  EXPECT_EQ(view.log.back(), "status:Pretvoreno odjednom: 3 datoteke");
  EXPECT_EQ(ReadBytes(dir / "c.txt"), "\xCA\xEE\x9C");
}

TEST(StatusText, NumbersAndTheirNouns) {
  struct Row {
    std::uint64_t n;
    const char* grouped;
    const char* noun;
  };
  // The last digit picks the noun, but 11 to 14 come first as exceptions: 21 takes "znak" and 11
  // does not, 22 takes "znaka" and 12 does not. Just the end of the number counts, so 111 goes
  // with 11, 1234 with 4 and 2048001 with 1.
  const Row rows[] = {
      {0, "0", "znakova"},
      {1, "1", "znak"},
      {2, "2", "znaka"},
      {4, "4", "znaka"},
      {5, "5", "znakova"},
      {11, "11", "znakova"},
      {12, "12", "znakova"},
      {14, "14", "znakova"},
      {21, "21", "znak"},
      {22, "22", "znaka"},
      {111, "111", "znakova"},
      {1234, "1.234", "znaka"},
      {1000000, "1.000.000", "znakova"},
      {2048001, "2.048.001", "znak"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(GroupedNumber(row.n), row.grouped);
    // STREQ compares the text; comparing the two pointers would say nothing about the words.
    EXPECT_STREQ(CountForm(row.n, "znak", "znaka", "znakova"), row.noun) << row.n;
  }
  EXPECT_EQ(ConvertedText(1234, "Latinica 1250 -> Ćirilica CP1251"),
            "Pretvoreno: 1.234 znaka, Latinica 1250 -> Ćirilica CP1251");
  // The folder is dropped from the message, and .bak is added to the full name: pismo.txt.bak, not
  // pismo.bak.
  EXPECT_EQ(SavedText("/tekst/pismo.txt", true), "Snimljeno: pismo.txt (kopija: pismo.txt.bak)");
  EXPECT_EQ(SavedText("pismo.txt", false), "Snimljeno: pismo.txt");
}

// Beyond the seven, and with the accurate rules, Convert goes through the
// general converter; the seven without them keep ConvertText's bytes.
TEST_F(DocumentCommandsTest, ConvertChoosesTheTablesOrTheGeneralConverter) {
  struct Row {
    const char* name;
    ConversionKind kind;
    bool accurate;
    std::string in;
    bool byTables;
  };
  const Row rows[] = {
      {"kind 0", 0, false, "Konj i LJUBAV", true},
      {"kind 5, accurate has no script change to act on", 5, true, "\xC0\xE0", true},
      {"kind 0, accurate", 0, true, "Konjunkcija i LJUBAV", false},
      {"kind 4, accurate", 4, true, "\xDB\xF3\xE1\xE0\xE2", false},
      {"UTF-8 Latin to Cyrillic", 7, false, "Njiva \xC5\xA1uma", false},
      {"UTF-8 Cyrillic to Latin, a stray byte", 8, false, "\xD0\x8A\xD0\xB8\xFF", false},
      {"CP1250 to UTF-8", 9, false, "\x8A\x9Aum", false},
  };
  for (const Row& row : rows) {
    const ConversionEntry& entry = *FindConversion(row.kind);
    std::string expected;
    if (row.byTables) {
      expected.resize(2 * row.in.size() + 1);
      expected.resize(static_cast<std::size_t>(
          ConvertText(reinterpret_cast<const unsigned char*>(row.in.data()),
                      reinterpret_cast<unsigned char*>(expected.data()),
                      static_cast<std::int32_t>(row.in.size()), false, row.kind)));
    } else {
      ConversionParams params = ParamsOf(entry, false, row.accurate);
      // ParamsOf leaves the converter stopping at a character the target cannot hold. With replace
      // it runs to the end of the text, which is what Convert in the window is expected to match.
      params.unmappable = Unmappable::replace;
      expected = ConvertString(params, row.in);
    }
    view.controls.previewText = row.in;
    view.controls.kind = row.kind;
    view.controls.accurate = row.accurate;
    view.controls.tagged = false;
    view.log.clear();
    commands.Convert();
    EXPECT_EQ(view.controls.previewText, expected) << row.name;
    // Entry 0 is the read. The direction must be announced for the chosen kind on both routes,
    // tables or general converter.
    EXPECT_EQ(view.log.at(1), "target-of:" + std::to_string(row.kind)) << row.name;
  }
}

// A file that reads plainly as another encoding than the chosen
// conversion's gets a notice and an offer; the choice stays as it was.
TEST_F(DocumentCommandsTest, OpenOffersTheConversionTheTextReadsAs) {
  struct Row {
    const char* name;
    ConversionKind chosen;
    std::string bytes;
    std::optional<Encoding> offeredFrom;  // none: no notice
  };
  // The source is UTF-8, so these literals are too.
  const std::string utf8Latin =
      "Ljubav i šuma, čaša i ćevap, žaba i đak šetaju često pored reke.\n";
  // The same sentence as above in CP1250. The literal is split after the escapes because a
  // hexadecimal escape takes in all hex digits that follow: \x9E directly before "aba" would be
  // read as one overlong number.
  const std::string cp1250 =
      "Ljubav i \x9A"
      "uma, \xE8"
      "a\x9A"
      "a i \xE6"
      "evap, \x9E"
      "aba i \xF0"
      "ak "
      "\x9A"
      "etaju \xE8"
      "esto pored reke.\n";
  const Row rows[] = {
      {"UTF-8 Latin, the CP1250 conversion", 0, utf8Latin + utf8Latin, Encoding::utf8},
      {"CP1250, the CP1250 conversion", 0, cp1250 + cp1250, std::nullopt},
      {"plain ASCII tells nothing", 0, "Konj i njiva\n", std::nullopt},
      {"CP1250, a UTF-8 conversion", 7, cp1250 + cp1250, Encoding::cp1250},
  };
  for (const Row& row : rows) {
    WriteBytes(dir / "t.txt", row.bytes);
    document.fileName = PathOf("t.txt");
    document.kind = row.chosen;
    view.controls = document;
    view.log.clear();
    commands.Open();
    const auto offer = std::find_if(view.log.begin(), view.log.end(),
                                    [](const std::string& e) { return e.rfind("offer:", 0) == 0; });
    EXPECT_EQ(view.controls.kind, row.chosen) << row.name;  // never switched by itself
    // No offer is expected where the text fits the chosen conversion, nor for plain ASCII, whose
    // bytes are the same in CP1250 and UTF-8 and so favour neither.
    if (!row.offeredFrom) {
      EXPECT_EQ(offer, view.log.end()) << row.name;
      continue;
    }
    ASSERT_NE(offer, view.log.end()) << row.name;
    // "offer:" is 6 characters long, and stoi stops at the colon after the number. A notice
    // without an offered conversion has "-" in that place, on which stoi throws, and the test
    // fails.
    const ConversionKind number = std::stoi(offer->substr(6));
    const ConversionEntry* offered = FindConversion(number);
    ASSERT_NE(offered, nullptr) << row.name;
    // A fitting offer reads the encoding that was detected, can be picked in the window, and keeps
    // the script change of the chosen conversion; only then does accepting it do what the user had
    // asked for. The notice must also name it as the list does.
    EXPECT_EQ(offered->from, *row.offeredFrom) << row.name;
    EXPECT_TRUE(offered->inWindow) << row.name;
    EXPECT_EQ(offered->change, FindConversion(row.chosen)->change) << row.name;
    EXPECT_NE(offer->find(offered->listText), std::string::npos) << *offer;
  }
}

TEST_F(DocumentCommandsTest, OneStepOfAGeneralConversion) {
  WriteBytes(dir / "a.txt", "Njiva");
  view.controls.kind = 7;
  view.controls.keepBackup = true;
  view.answers = {PathOf("a.txt")};
  commands.ConvertFilesInPlace();
  // Kind 7 goes from UTF-8 to UTF-8, so the general converter gives the expected bytes.
  // ConvertText serves just the first seven kinds and could not stand in here.
  EXPECT_EQ(ReadBytes(dir / "a.txt"),
            ConvertString(ParamsOf(*FindConversion(7), false, false), "Njiva"));
  EXPECT_EQ(ReadBytes(dir / "a.txt.bak"), "Njiva");
}

// The accurate choice lives in a file of its own; the settings record
// keeps its three bytes and name.
TEST_F(DocumentCommandsTest, WindowOptionsRoundTripBesideTheRecord) {
  const std::string path = PathOf("tavrik.options");
  // Three states, not two: unset means the file says nothing about the choice, which must stay
  // distinct from a stored "off". Typed constants let the checks below compare optionals with
  // optionals.
  const std::optional<bool> unset, on = true, off = false;
  EXPECT_EQ(ReadWindowOptions(path).accurate, unset);  // no file yet
  WriteWindowOptions(path, {.accurate = true});
  EXPECT_EQ(ReadBytes(path), "accurate=1\n");
  EXPECT_EQ(ReadWindowOptions(path).accurate, on);
  WriteWindowOptions(path, {.accurate = false});
  EXPECT_EQ(ReadWindowOptions(path).accurate, off);
  // Writing an unset choice empties the file and so removes the "accurate=0" or "accurate=1" from
  // before; reading it then gives unset, the same as no file at all.
  WriteWindowOptions(path, {});
  EXPECT_EQ(ReadBytes(path), "");
  EXPECT_EQ(ReadWindowOptions(path).accurate, unset);
  // A line it does not know is passed over without losing the ones after it, and \r\n line ends
  // are accepted although the writer uses \n.
  WriteBytes(path, "nepoznato\r\naccurate=1\r\n");
  EXPECT_EQ(ReadWindowOptions(path).accurate, on);
  const std::string settings = SettingsPath();
  // The options path is the settings path with its last 6 characters replaced by ".options", so
  // both files lie in one folder. The 6 depends on how the settings file is named.
  EXPECT_EQ(WindowOptionsPath(), settings.substr(0, settings.size() - 6) + ".options");
}

// The preview holds the text of its file: converted as the file's format
// says (by name, else by content), so only the text changes; plain text
// keeps the engine's exact bytes.
TEST_F(DocumentCommandsTest, ConvertKeepsWhatTheFormatKeeps) {
  const std::string konj = "\xCA\xEE\x9C";  // Коњ in CP1251
  const std::string catalogue =
      "msgid \"\"\nmsgstr \"\"\n\"Language: sr@latin\\n\"\n"
      "\"Content-Type: text/plain; charset=CP1250\\n\"\n\n#, c-format\n"
      "msgid \"Konj %s\"\nmsgstr \"Konj %s\"\n";
  // Three things change: the language, the charset, and the letters of the msgstr. The msgid stays
  // because it is the key of the entry, and %s stays because the entry is flagged c-format.
  const std::string catalogueAfter =
      "msgid \"\"\nmsgstr \"\"\n\"Language: sr\\n\"\n"
      "\"Content-Type: text/plain; charset=CP1251\\n\"\n\n#, c-format\n"
      "msgid \"Konj %s\"\nmsgstr \"" +
      konj + " %s\"\n";
  struct Row {
    const char* what;
    const char* name;  // empty: no file yet
    bool tagged;
    std::string in;
    std::optional<std::string> out;  // none: ConvertText's bytes
    const char* format;              // named on the status line
  };
  // The name decides first and the content only when there is no name: the same catalogue is
  // treated as .po under sr.po and with no name, but as plain text under sr.txt. HTML also depends
  // on the tagged choice; without it every byte is converted, the markup included.
  const Row rows[] = {
      {"catalogue by name", "sr.po", false, catalogue, catalogueAfter, ".po"},
      {"catalogue by content", "", false, catalogue, catalogueAfter, ".po"},
      {"a catalogue under a .txt name is text", "sr.txt", false, catalogue, std::nullopt, nullptr},
      {"subtitles", "film.srt", false, "1\r\n00:00:01,000 --> 00:00:02,000\r\n<i>Konj</i>\r\n",
       "1\r\n00:00:01,000 --> 00:00:02,000\r\n<i>" + konj + "</i>\r\n", ".srt"},
      {"WebVTT", "film.vtt", false, "WEBVTT\n\nNOTE Konj\n\n00:01.000 --> 00:02.000\nKonj\n",
       "WEBVTT\n\nNOTE Konj\n\n00:01.000 --> 00:02.000\n" + konj + "\n", ".vtt"},
      {"MicroDVD", "film.sub", false, "{0}{25}{y:i}Konj|/Konj\r\n",
       "{0}{25}{y:i}" + konj + "|/" + konj + "\r\n", ".sub"},
      {"Markdown", "beleske.md", false,
       "---\nnaslov: Konj\n---\n# Konj\n\n`konj` [njiva](http://njiva.rs)\n",
       "---\nnaslov: Konj\n---\n# " + konj + "\n\n`konj` [\x9C\xE8\xE2\xE0](http://njiva.rs)\n",
       ".md"},
      {"tagged HTML: attributes people read", "a.html", true, "<p title=\"Konj\">Konj</p>",
       "<p title=\"" + konj + "\">" + konj + "</p>", ".html"},
      {"HTML without markup skipping: every byte, as ever", "a.html", false,
       "<p title=\"Konj\">Konj</p>", std::nullopt, nullptr},
  };
  for (const Row& row : rows) {
    std::string expected;
    if (row.out) {
      expected = *row.out;
    } else {
      expected.resize(2 * row.in.size() + 1);
      expected.resize(static_cast<std::size_t>(
          ConvertText(reinterpret_cast<const unsigned char*>(row.in.data()),
                      reinterpret_cast<unsigned char*>(expected.data()),
                      static_cast<std::int32_t>(row.in.size()), row.tagged, 0)));
    }
    // Just the name is set; no such file is written, so the format has to come from the name and
    // from the text in the preview.
    view.controls.fileName = *row.name ? PathOf(row.name) : "";
    view.controls.previewText = row.in;
    view.controls.kind = 0;
    view.controls.tagged = row.tagged;
    view.log.clear();
    commands.Convert();
    EXPECT_EQ(view.controls.previewText, expected) << row.what;
    // Read, direction, write, status. The check is an ASSERT because entries 1 and 3 are indexed
    // next.
    ASSERT_EQ(view.log.size(), 4u) << row.what;
    EXPECT_EQ(view.log[1], "target-of:0") << row.what;
    const bool named = view.log[3].find(" (kao .") != std::string::npos;
    // The status line names a format exactly when one was applied; a row converted as plain text
    // must not carry the addition.
    EXPECT_EQ(named, row.format != nullptr) << row.what << ": " << view.log[3];
    if (row.format != nullptr) {
      EXPECT_NE(view.log[3].find(std::string(" (kao ") + row.format + ")"), std::string::npos)
          << view.log[3];
    }
  }
}

TEST_F(DocumentCommandsTest, ABrokenCatalogueIsNamedWithItsPlaceAndTheTextStays) {
  const std::string broken = "msgid \"Konj\"\nmsgstr \"Konj\n";
  view.controls.fileName = PathOf("sr.po");
  view.controls.previewText = broken;
  view.controls.kind = 0;
  commands.Convert();
  // Neither "target-of" nor "write" appears: the text is converted before the view is touched, so
  // on failure the preview keeps both its content and its direction.
  EXPECT_EQ(view.log, (Log{"read", "warn:Tekst datoteke „" + PathOf("sr.po") +
                                       "“ nije pretvoren: red 2: niska nije zatvorena. Pregled "
                                       "je ostao kakav je bio."}));
  EXPECT_EQ(view.controls.previewText, broken);
}

// The document layer's reasons in the window's Serbian; what the zip and
// XML libraries say stays as they word it.
TEST(SerbianFailureText, OwnPhrasesPlacesAndQuotes) {
  const std::pair<const char*, const char*> rows[] = {
      {"line 4: msgstr without msgid", "red 4: msgstr bez msgid"},
      {"line 9: 'msgstr' needs a string in double quotes",
       "red 9: „msgstr“ traži nisku pod navodnicima"},
      {"line 3: unknown keyword 'msgtxt'", "red 3: nepoznata ključna reč „msgtxt“"},
      {"3:17: U+0436 'ж' cannot be written in cp1250",
       "3:17: U+0436 „ж“ ne može da se zapiše u cp1250"},
      {"member '../x.xml' is named to lie outside the package; refused",
       "deo „../x.xml“ po imenu leži van paketa; odbijeno"},
      {"word/document.xml: unpacks to 4096 MiB, more than the 512 MiB a member may have; refused",
       "word/document.xml: raspakovan zauzima 4096 MiB, više od 512 MiB koliko deo paketa sme da "
       "ima; odbijeno"},
      {"content.xml: unpacks to more than the 300 bytes it declares; refused",
       "content.xml: raspakovan zauzima više od 300 bajtova koliko navodi; odbijeno"},
      {"holds 70000 members, more than the 65536 a document may have; refused",
       "ima 70000 delova, više od 65536 koliko dokument sme da ima; odbijeno"},
      {"word/document.xml:1:5: mismatched tag", "word/document.xml:1:5: mismatched tag"},
  };
  for (const auto& [english, serbian] : rows) EXPECT_EQ(SerbianFailureText(english), serbian);
}

// A .docx or .odt is no text for the preview: its bytes are not shown, the
// window says that Odjednom converts it, and the preview's text is never
// saved under such a name.
TEST_F(DocumentCommandsTest, PackagesAreNotOpenedInThePreviewNorSavedFromIt) {
  const std::string package = test::Docx("Ljubav");
  for (const char* name : {"pismo.docx", "pismo"}) {  // by name, by content
    WriteBytes(dir / name, package);
    view.controls.fileName = PathOf("old.txt");
    view.controls.previewText = "staro";
    view.answers = {PathOf(name)};
    view.log.clear();
    commands.Choose();
    // The old text must go as well: left in place, it would stand under the name of a package it
    // has nothing to do with.
    EXPECT_EQ(view.controls.previewText, "") << name;
    EXPECT_EQ(view.controls.fileName, PathOf(name)) << name;
    EXPECT_EQ(view.log.back(), "warn:" + PackageNotice(PathOf(name))) << name;
    // No other conversion is offered either, since the bytes of a package are not text whose
    // encoding could be judged.
    EXPECT_EQ(std::count_if(view.log.begin(), view.log.end(),
                            [](const std::string& e) { return e.rfind("offer:", 0) == 0; }),
              0)
        << name;
  }

  view.controls.fileName = PathOf("pismo.docx");
  view.controls.previewText = "otkucano";
  view.log.clear();
  commands.Save();
  // No "saved" entry: the preview still counts as unsaved after the refusal.
  EXPECT_EQ(view.log, (Log{"read", "warn:" + PackageNotSavedWarning(PathOf("pismo.docx"))}));

  view.controls.fileName = PathOf("a.txt");
  view.answers = {PathOf("novo.odt")};
  view.log.clear();
  commands.SaveAs();
  EXPECT_EQ(view.log, (Log{"read", "save-dialog:" + PathOf("a.txt"),
                           "warn:" + PackageNotSavedWarning(PathOf("novo.odt"))}));
  // A refused name is not taken over, unlike the unwritable path in the earlier Save As test,
  // which stays in the document. The next Save therefore still aims at a.txt.
  EXPECT_EQ(document.fileName, PathOf("a.txt"));
  // The refusal comes before anything is done on disk: the package is unchanged, the new file does
  // not exist and no copy was made.
  EXPECT_EQ(ReadBytes(dir / "pismo.docx"), package);
  EXPECT_FALSE(fs::exists(dir / "novo.odt"));
  EXPECT_FALSE(fs::exists(dir / "pismo.docx.bak"));
}

TEST_F(DocumentCommandsTest, OneStepConvertsPackagesAndCataloguesInPlace) {
  const std::string package = test::Docx("Ljubav");
  const std::string catalogue = "msgid \"Konj\"\nmsgstr \"Konj\"\n";
  WriteBytes(dir / "pismo.docx", package);
  WriteBytes(dir / "sr.po", catalogue);
  view.controls.kind = 0;
  view.controls.keepBackup = true;
  view.answers = {PathOf("pismo.docx"), PathOf("sr.po")};
  commands.ConvertFilesInPlace();
  EXPECT_EQ(view.log.back(), "status:Pretvoreno odjednom: 2 datoteke (uz kopije .bak)");
  // Kind 0 writes CP1251 in plain text, but the text inside the package is Cyrillic in UTF-8: Љ is
  // the two bytes \xD0\x89. The conversion gives the package its change of script, not its
  // encoding.
  const std::string converted = ReadBytes(dir / "pismo.docx");
  EXPECT_NE(
      test::DocumentXmlOf(converted).find("<w:t>\xD0\x89\xD1\x83\xD0\xB1\xD0\xB0\xD0\xB2</w:t>"),
      std::string::npos);
  // A member that is not text comes through byte for byte. The length 4 is needed because the
  // content begins with a 0 byte.
  EXPECT_EQ(test::MemberOf(converted, "word/media/a.bin"), std::string("\0\1\2\3", 4));
  EXPECT_EQ(ReadBytes(dir / "pismo.docx.bak"), package);
  // The catalogue, unlike the package, does get the CP1251 bytes, and only in the msgstr.
  EXPECT_EQ(ReadBytes(dir / "sr.po"), "msgid \"Konj\"\nmsgstr \"\xCA\xEE\x9C\"\n");
  EXPECT_EQ(ReadBytes(dir / "sr.po.bak"), catalogue);
}

// A document that cannot be read stops the run there: the files before it
// stay converted, it and those after it stay as they were, without a
// backup copy.
TEST_F(DocumentCommandsTest, OneStepStopsAtABrokenDocumentAndLeavesIt) {
  // The first 60 bytes of a real package: the name still says .docx, but the zip can no longer be
  // read.
  const std::string cut = test::Docx("Ljubav").substr(0, 60);
  WriteBytes(dir / "a.txt", "Konj");
  WriteBytes(dir / "los.docx", cut);
  WriteBytes(dir / "c.txt", "Konj");
  view.controls.kind = 0;
  view.controls.keepBackup = true;
  view.answers = {PathOf("a.txt"), PathOf("los.docx"), PathOf("c.txt")};
  commands.ConvertFilesInPlace();
  ASSERT_GE(view.log.size(), 2u);
  // The files already done are reported before the warning, so the user learns of both. One file
  // was converted, hence its name in place of a count.
  EXPECT_EQ(view.log[view.log.size() - 2], "status:Pretvoreno odjednom: a.txt (kopija: a.txt.bak)");
  const std::string warning = view.log.back();
  // Compared as a prefix: the start of the message is fixed, and further text may follow the
  // reason.
  EXPECT_EQ(
      warning.rfind(
          "warn:Datoteka „" + PathOf("los.docx") + "“ nije pretvorena: nije ispravan zip paket", 0),
      0u)
      << warning;
  EXPECT_EQ(ReadBytes(dir / "a.txt"), "\xCA\xEE\x9C");
  EXPECT_EQ(ReadBytes(dir / "los.docx"), cut);
  EXPECT_EQ(ReadBytes(dir / "c.txt"), "Konj");
  // No copy of the broken file means that it is read and converted before its backup is made.
  // c.txt has none because the run never got to it.
  EXPECT_FALSE(fs::exists(dir / "los.docx.bak"));
  EXPECT_FALSE(fs::exists(dir / "c.txt.bak"));
  // The field shows the file that was converted, not the one that failed.
  EXPECT_EQ(view.controls.fileName, PathOf("a.txt"));
}

}  // namespace
}  // namespace tavrik
