// The preview pane gives back exactly the bytes it was given, in every code
// page, in UTF-8 and with every kind of line break; stores what the user
// types in the shown encoding; and keeps replaced texts in its undo history.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "engine/code_page_text.h"
#include "platform/qt/preview_pane.h"

namespace tavrik::test {
namespace {

constexpr CodePage kAllPages[] = {CodePage::Cp1250, CodePage::Cp1251, CodePage::Iso8859_5,
                                  CodePage::LatinYuscii, CodePage::CyrillicYuscii};

// The pane is handed its encodings; these are the engine's code pages.
TextEncoding Page(CodePage page) {
  std::array<char16_t, 256> chars{};
  for (int b = 0; b < 256; ++b) chars[b] = DecodeByte(page, static_cast<unsigned char>(b));
  return TextEncoding::EightBit(QString::number(int(page)), chars);
}

TextEncoding Utf8() { return TextEncoding::Utf8(QStringLiteral("UTF-8")); }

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
      // UTF-8, valid and not: cut sequences, overlong forms, surrogates, a
      // real U+F781 (the mark of a raw byte), a character above U+FFFF.
      {"Utf8Text", "\xC5\xA0uma \xD0\xA8\xD1\x83\xD0\xBC\xD0\xB0 \xF0\x9F\x98\x80"},
      {"Utf8Broken", "a\xC5\nb\xE2\x82\r\n\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xEF\x9E\x81\x80"},
  };
}

TEST(PreviewPane, EveryByteAndBreakSurvivesInEveryEncoding) {
  CPreviewPane pane;
  std::vector<TextEncoding> encodings;
  for (CodePage page : kAllPages) encodings.push_back(Page(page));
  encodings.push_back(Utf8());
  for (const TextEncoding& encoding : encodings) {
    pane.SetEncoding(encoding);
    for (const Sample& s : Samples()) {
      pane.SetBytes(s.bytes);
      EXPECT_EQ(pane.Bytes(), s.bytes) << s.name << " in " << encoding.name().toStdString();
      // Again, as later transfers do.
      pane.SetBytes(pane.Bytes());
      EXPECT_EQ(pane.Bytes(), s.bytes) << s.name << " twice, " << encoding.name().toStdString();
    }
  }
}

TEST(PreviewPane, SwitchingTheEncodingShowsTheSameBytes) {
  CPreviewPane pane;
  QSignalSpy changed(&pane, &CPreviewPane::encodingChanged);
  const std::string bytes = "Mixed\r\n" + AllBytes() + "\rend\n";
  pane.SetBytes(bytes);
  for (CodePage page : kAllPages) {
    pane.SetEncoding(Page(page));
    EXPECT_EQ(pane.encoding().name(), QString::number(int(page)));
    EXPECT_EQ(pane.Bytes(), bytes) << int(page);
  }
  pane.SetEncoding(Utf8());
  EXPECT_EQ(pane.Bytes(), bytes);
  EXPECT_EQ(changed.count(), 6);
  pane.SetEncoding(Page(CodePage::Cp1251));
  EXPECT_EQ(pane.toPlainText().left(5), QStringLiteral("Mixed"));
  pane.SetBytes("\xC6\xE8\xE2\xEE");
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("Живо"));
  pane.SetBytes("@ivo Qubav", Page(CodePage::CyrillicYuscii));
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("Живо Љубав"));
}

// UTF-8 shows as its characters; a byte that is no UTF-8 shows as a mark
// of its own, never as a character it is not.
TEST(PreviewPane, Utf8ShowsAsTextAndStrayBytesAsMarks) {
  CPreviewPane pane;
  pane.SetBytes("\xC5\xA0uma \xD0\xA8\xD1\x83\xD0\xBC\xD0\xB0", Utf8());
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("Šuma Шума"));
  pane.SetBytes("a\xE8" "b\xEF\x9E\x81", Utf8());
  const QString shown = pane.toPlainText();
  ASSERT_EQ(shown.size(), 6);
  EXPECT_EQ(shown[0], u'a');
  EXPECT_TRUE(IsRawByteChar(shown[1].unicode()));
  EXPECT_EQ(shown[2], u'b');
  for (int i = 3; i < 6; ++i) EXPECT_TRUE(IsRawByteChar(shown[i].unicode())) << i;
  EXPECT_EQ(pane.Bytes(), "a\xE8" "b\xEF\x9E\x81");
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
  std::optional<CodePage> page;  // none: UTF-8
  const char16_t* typed;
  std::string stored;
  const char16_t* notHeld;  // one signal per refused key
};

void PrintTo(const TypingCase& c, std::ostream* os) { *os << QString::fromUtf16(c.typed).toStdString(); }

class Typing : public testing::TestWithParam<TypingCase> {};

// A typed character the encoding cannot hold is refused and reported,
// never stored as something else.
TEST_P(Typing, StoresWhatTheEncodingHoldsAndRefusesTheRest) {
  const TypingCase& c = GetParam();
  CPreviewPane pane;
  pane.SetEncoding(c.page ? Page(*c.page) : Utf8());
  QSignalSpy notHeld(&pane, &CPreviewPane::textNotHeld);
  pane.show();
  pane.setFocus();
  Type(&pane, QString::fromUtf16(c.typed));
  EXPECT_EQ(pane.Bytes(), c.stored);
  QString reported;
  for (const QList<QVariant>& signal : notHeld) {
    reported += signal.at(0).toString();
    EXPECT_FALSE(signal.at(1).toBool());
  }
  EXPECT_EQ(reported, QString::fromUtf16(c.notHeld));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, Typing,
    testing::Values(TypingCase{CodePage::Cp1250, u"Šuma ćuti", "\x8Auma \xE6uti", u""},
                    TypingCase{CodePage::Cp1251, u"Šuma Шума", "uma \xD8\xF3\xEC\xE0", u"Š"},
                    TypingCase{CodePage::Iso8859_5, u"Ђ€", "\xA2", u"€"},
                    TypingCase{CodePage::LatinYuscii, u"Žaba @", "@aba ", u"@"},
                    TypingCase{CodePage::CyrillicYuscii, u"жаба Ж z", "`aba @ ", u"z"},
                    TypingCase{CodePage::Cp1250, u"a😀b", "ab", u"😀"},
                    TypingCase{std::nullopt, u"Šš Жж 😀", "\xC5\xA0\xC5\xA1 \xD0\x96\xD0\xB6 \xF0\x9F\x98\x80", u""},
                    TypingCase{std::nullopt, u"a\uF781b", "ab", u"\uF781"}));

// A replaced text (a conversion) is one step back and forth, with the
// encoding it was shown in; edits are undone first. The text counts as
// changed exactly while it differs from what was set or saved.
TEST(PreviewPane, ReplacedTextsAreUndoneAndRedoneWithTheirEncoding) {
  CPreviewPane pane;
  pane.show();
  pane.setFocus();
  QSignalSpy modified(&pane, &CPreviewPane::modifiedChanged);
  pane.SetBytes("Konj", Page(CodePage::Cp1250));
  EXPECT_FALSE(pane.isModified());
  EXPECT_FALSE(pane.canUndo());

  pane.ReplaceBytes("\xCA\xEE\x9C", Page(CodePage::Cp1251));
  EXPECT_TRUE(pane.isModified());
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("Коњ"));
  pane.moveCursor(QTextCursor::End);
  Type(&pane, QStringLiteral("!"));
  EXPECT_EQ(pane.Bytes(), "\xCA\xEE\x9C!");

  pane.Undo();  // the edit
  EXPECT_EQ(pane.Bytes(), "\xCA\xEE\x9C");
  pane.Undo();  // the replacement
  EXPECT_EQ(pane.Bytes(), "Konj");
  EXPECT_EQ(pane.encoding().name(), QString::number(int(CodePage::Cp1250)));
  EXPECT_FALSE(pane.isModified());
  EXPECT_FALSE(pane.canUndo());
  pane.Redo();
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("Коњ"));
  pane.Redo();
  EXPECT_EQ(pane.Bytes(), "\xCA\xEE\x9C!");
  EXPECT_FALSE(pane.canRedo());

  // Saved: now the converted text is the unchanged one.
  pane.MarkSaved();
  EXPECT_FALSE(pane.isModified());
  pane.Undo();
  pane.Undo();
  EXPECT_EQ(pane.Bytes(), "Konj");
  EXPECT_TRUE(pane.isModified());
  // A new edit here ends the way forward.
  Type(&pane, QStringLiteral("x"));
  EXPECT_FALSE(pane.canRedo());
  EXPECT_EQ(pane.Bytes(), "xKonj");
  EXPECT_GE(modified.count(), 4);

  // Ctrl+Z and Ctrl+Y are the same steps.
  pane.ReplaceBytes("novo", Utf8());
  QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(pane.Bytes(), "xKonj");
  QTest::keyClick(&pane, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(pane.Bytes(), "novo");
  EXPECT_TRUE(pane.encoding().isUtf8());

  // A new text starts the history afresh.
  pane.SetBytes("svež");
  EXPECT_FALSE(pane.canUndo());
  EXPECT_FALSE(pane.isModified());
}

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

// A pasted character the encoding cannot hold becomes '?', and the pane
// says so.
TEST(PreviewPane, PastedTextIsStoredInThePage) {
  CPreviewPane pane;
  pane.SetEncoding(Page(CodePage::Cp1251));
  QSignalSpy notHeld(&pane, &CPreviewPane::textNotHeld);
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
  ASSERT_EQ(notHeld.count(), 1);
  EXPECT_EQ(notHeld.at(0).at(0).toString(), QStringLiteral("Š"));
  EXPECT_TRUE(notHeld.at(0).at(1).toBool());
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
