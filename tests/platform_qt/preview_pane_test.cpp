// The preview pane gives back exactly the bytes it was given, in every code
// page and with every kind of line break, and stores what the user types in
// the shown code page.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/qt/preview_pane.h"

namespace tavrik::test {
namespace {

constexpr CodePage kAllPages[] = {CodePage::Cp1250, CodePage::Cp1251, CodePage::Iso8859_5,
                                  CodePage::LatinYuscii, CodePage::CyrillicYuscii};

std::string AllBytes() {
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

struct Sample {
  const char* name;
  std::string bytes;
};

std::vector<Sample> Samples() {
  return {
      {"Empty", ""},
      {"AllBytes", AllBytes()},
      {"AllBytesPerLineLf", "\x01\xA0\n" + AllBytes() + "\n\xFF"},
      {"CrLf", "Konj\r\nLjubav\r\n\r\nkraj"},
      {"LoneCr", "a\rb\r\rc\r"},
      {"Mixed", "\ra\r\nb\nc\rd\r\n\n\r\r\n"},
      {"BreaksOnly", "\n\r\n\r\n\n\r"},
      {"NoBreakSpaceAndControls", "a\xA0\xA0 b\t\x0B\x0C\x1F\x7F\x85"},
      {"EndsWithCrBeforeLf", "x\r\r\n"},
  };
}

TEST(PreviewPane, EveryByteAndBreakSurvivesInEveryCodePage) {
  CPreviewPane pane;
  for (CodePage page : kAllPages) {
    pane.SetCodePage(page);
    for (const Sample& s : Samples()) {
      pane.SetBytes(s.bytes);
      EXPECT_EQ(pane.Bytes(), s.bytes) << s.name << " in page " << int(page);
      // Again, as later transfers do.
      pane.SetBytes(pane.Bytes());
      EXPECT_EQ(pane.Bytes(), s.bytes) << s.name << " twice, page " << int(page);
    }
  }
}

TEST(PreviewPane, SwitchingTheCodePageShowsTheSameBytes) {
  CPreviewPane pane;
  const std::string bytes = "Mixed\r\n" + AllBytes() + "\rend\n";
  pane.SetBytes(bytes);
  for (CodePage page : kAllPages) {
    pane.SetCodePage(page);
    EXPECT_EQ(pane.codePage(), page);
    EXPECT_EQ(pane.Bytes(), bytes) << int(page);
  }
  pane.SetCodePage(CodePage::Cp1251);
  EXPECT_EQ(pane.toPlainText().left(5), QStringLiteral("Mixed"));
  pane.SetBytes("\xC6\xE8\xE2\xEE");
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("Живо"));
  pane.SetCodePage(CodePage::CyrillicYuscii);
  pane.SetBytes("@ivo Qubav");
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("Живо Љубав"));
}

TEST(PreviewPane, TextEndsAtTheFirstZeroByte) {
  CPreviewPane pane;
  pane.SetBytes(std::string("ab\0cd", 5));
  EXPECT_EQ(pane.Bytes(), "ab");
}

void Type(QWidget* w, const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    QString unit(text[i]);
    if (text[i].isHighSurrogate() && i + 1 < text.size()) unit += text[++i];
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, unit, Qt::NoModifier);
  }
}

struct TypingCase {
  CodePage page;
  const char16_t* typed;
  std::string stored;
};

void PrintTo(const TypingCase& c, std::ostream* os) { *os << QString::fromUtf16(c.typed).toStdString(); }

class Typing : public testing::TestWithParam<TypingCase> {};

TEST_P(Typing, StoresWhatThePageHoldsAndAQuestionMarkForTheRest) {
  const TypingCase& c = GetParam();
  CPreviewPane pane;
  pane.SetCodePage(c.page);
  pane.show();
  pane.setFocus();
  Type(&pane, QString::fromUtf16(c.typed));
  EXPECT_EQ(pane.Bytes(), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, Typing,
    testing::Values(TypingCase{CodePage::Cp1250, u"Šuma ćuti", "\x8Auma \xE6uti"},
                    TypingCase{CodePage::Cp1251, u"Šuma Шума", "?uma \xD8\xF3\xEC\xE0"},
                    TypingCase{CodePage::Iso8859_5, u"Ђ€", "\xA2?"},
                    TypingCase{CodePage::LatinYuscii, u"Žaba @", "@aba ?"},
                    TypingCase{CodePage::CyrillicYuscii, u"жаба Ж z", "`aba @ ?"},
                    TypingCase{CodePage::Cp1250, u"a😀b", "a?b"}));

TEST(PreviewPane, TypingAndPastingStopAtTheLimit) {
  CPreviewPane pane;
  pane.SetLimitText(5);
  pane.show();
  pane.setFocus();
  Type(&pane, QStringLiteral("abcdefg"));
  EXPECT_EQ(pane.Bytes(), "abcde");
  QTest::keyClick(&pane, Qt::Key_Return);
  EXPECT_EQ(pane.Bytes(), "abcde");

  pane.SetBytes("ab");
  pane.moveCursor(QTextCursor::End);
  QApplication::clipboard()->setText(QStringLiteral("123456"));
  pane.paste();
  EXPECT_EQ(pane.Bytes(), "ab123");

  // A longer text put in by the program is kept whole; typing then adds
  // nothing, deleting still works.
  pane.SetBytes("0123456789");
  EXPECT_EQ(pane.Bytes(), "0123456789");
  pane.moveCursor(QTextCursor::End);
  Type(&pane, QStringLiteral("x"));
  EXPECT_EQ(pane.Bytes(), "0123456789");
  QTest::keyClick(&pane, Qt::Key_Backspace);
  EXPECT_EQ(pane.Bytes(), "012345678");
}

TEST(PreviewPane, PastedTextIsStoredInThePage) {
  CPreviewPane pane;
  pane.SetCodePage(CodePage::Cp1251);
  pane.SetBytes("x\r\ny");
  pane.moveCursor(QTextCursor::End);
  QMimeData data;
  data.setText(QStringLiteral("Љ\nŠ\r\nend"));
  pane.insertPlainText(QString());  // keeps the cursor where it is
  QApplication::clipboard()->setMimeData(new QMimeData);
  QApplication::clipboard()->setText(data.text());
  pane.paste();
  // New breaks take the text's own kind.
  EXPECT_EQ(pane.Bytes(), "x\r\ny\x8A\r\n?\r\nend");
}

struct EditCase {
  const char* name;
  std::string bytes;
  int position;  // cursor, in characters
  int anchor;    // -1: no selection
  Qt::Key key;
  std::string expected;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditingMixedBreaks : public testing::TestWithParam<EditCase> {};

// Edits keep the kind of every break they do not remove, and undo gives
// back the bytes as they were.
TEST_P(EditingMixedBreaks, KeepsTheUntouchedBreaks) {
  const EditCase& c = GetParam();
  CPreviewPane pane;
  pane.SetBytes(c.bytes);
  pane.show();
  pane.setFocus();
  QTextCursor cursor = pane.textCursor();
  cursor.setPosition(c.anchor >= 0 ? c.anchor : c.position);
  if (c.anchor >= 0) cursor.setPosition(c.position, QTextCursor::KeepAnchor);
  pane.setTextCursor(cursor);
  QTest::keyClick(&pane, c.key, c.modifiers);
  EXPECT_EQ(pane.Bytes(), c.expected);
  pane.undo();
  EXPECT_EQ(pane.Bytes(), c.bytes);
}

// Text "ab|cd|ef|gh" with breaks CR LF, LF, CR (CR LF the most frequent
// once there are two of it).
INSTANTIATE_TEST_SUITE_P(
    Keys, EditingMixedBreaks,
    testing::Values(
        EditCase{"EnterMidLine", "ab\r\ncd\nef\rgh\r\n", 4, -1, Qt::Key_Return, "ab\r\nc\r\nd\nef\rgh\r\n"},
        EditCase{"EnterAtLineEnd", "ab\r\ncd\nef\rgh\r\n", 5, -1, Qt::Key_Return, "ab\r\ncd\r\n\nef\rgh\r\n"},
        EditCase{"BackspaceJoins", "ab\r\ncd\nef\rgh\r\n", 6, -1, Qt::Key_Backspace, "ab\r\ncdef\rgh\r\n"},
        EditCase{"DeleteJoins", "ab\r\ncd\nef\rgh\r\n", 5, -1, Qt::Key_Delete, "ab\r\ncdef\rgh\r\n"},
        EditCase{"DeleteWholeLine", "ab\r\ncd\nef\rgh\r\n", 6, 3, Qt::Key_Delete, "ab\r\nef\rgh\r\n"},
        EditCase{"DeleteAcrossLines", "ab\r\ncd\nef\rgh\r\n", 7, 1, Qt::Key_Backspace, "af\rgh\r\n"},
        EditCase{"TypeOverSelection", "ab\r\ncd\nef\rgh\r\n", 8, 4, Qt::Key_X, "ab\r\ncx\rgh\r\n"},
        // Removals that Qt's own editing carries out.
        EditCase{"CtrlBackspaceJoins", "ab\r\ncd\nef\rgh\r\n", 3, -1, Qt::Key_Backspace,
                 "abcd\nef\rgh\r\n", Qt::ControlModifier},
        EditCase{"CtrlDeleteJoins", "ab\r\ncd\nef\rgh\r\n", 5, -1, Qt::Key_Delete,
                 "ab\r\ncdef\rgh\r\n", Qt::ControlModifier},
        EditCase{"ShiftDeleteCutsWholeLine", "ab\r\ncd\nef\rgh\r\n", 6, 3, Qt::Key_Delete,
                 "ab\r\nef\rgh\r\n", Qt::ShiftModifier}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(PreviewPane, ScrollBarsStayAndLinesDoNotWrap) {
  CPreviewPane pane;
  EXPECT_EQ(pane.lineWrapMode(), QPlainTextEdit::NoWrap);
}

}  // namespace
}  // namespace tavrik::test
