#include "platform/qt/preview_pane.h"

#include <array>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocument>

namespace tavrik {
namespace {

// Kinds of line break; the pane keeps the kind of each break itself, since
// the text document knows only one.
enum BreakKind { kLf = 0, kCrLf = 1, kCr = 2, kBreakKinds = 3 };

// Character-format property of a block separator holding the kind of that
// break, set only where it differs from the text's most frequent kind. A
// block's char format is the one of the separator before it. Kept on the
// separator itself, the kind goes exactly when that break is removed,
// whichever of the joined blocks Qt keeps, so every removal (keys, context
// menu, drag) leaves the other breaks as they were. Formats take part in
// undo and redo, so an undone edit gets its breaks back.
constexpr int kBreakProperty = QTextFormat::UserProperty + 0x7A;

constexpr const char* kBreakBytes[kBreakKinds] = {"\n", "\r\n", "\r"};

bool IsBreakChar(char16_t ch) {
  return ch == u'\n' || ch == u'\r' || ch == 0x2029 || ch == 0x2028;
}

bool IsTypedText(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar ch : text)
    if (ch.category() == QChar::Other_Control) return false;
  return true;
}

}  // namespace

CPreviewPane::CPreviewPane(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setWordWrapMode(QTextOption::NoWrap);
  // A dialog's multi-line edit: Tab moves on, Ctrl+Tab types a tab.
  setTabChangesFocus(true);
}

void CPreviewPane::SetCodePage(CodePage page) {
  if (page == codePage_) return;
  const std::string bytes = Bytes();
  codePage_ = page;
  ShowBytes(bytes);
}

void CPreviewPane::SetBytes(const std::string& bytes) { ShowBytes(bytes); }

void CPreviewPane::ShowBytes(const std::string& bytes) {
  const std::size_t length = std::min(bytes.find('\0'), bytes.size());
  std::array<char16_t, 256> chars{};
  for (int b = 0; b < 256; ++b) chars[b] = DecodeByte(codePage_, static_cast<unsigned char>(b));

  QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  qsizetype n = 0;
  std::vector<unsigned char> breaks;
  std::array<std::size_t, kBreakKinds> counts{};
  for (std::size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\n' || byte == '\r') {
      BreakKind kind = kLf;
      if (byte == '\r') {
        kind = kCr;
        if (i + 1 < length && bytes[i + 1] == '\n') {
          kind = kCrLf;
          ++i;
        }
      }
      breaks.push_back(static_cast<unsigned char>(kind));
      ++counts[kind];
      out[n++] = u'\n';
    } else {
      out[n++] = chars[byte];
    }
  }
  text.truncate(n);

  dominantBreak_ = kLf;
  for (int kind = 0; kind < kBreakKinds; ++kind)
    if (counts[kind] > counts[dominantBreak_]) dominantBreak_ = kind;

  QTextDocument* doc = document();
  setPlainText(text);
  if (counts[dominantBreak_] != breaks.size()) {
    // Mixed breaks: mark the blocks whose break is not the usual one.
    doc->setUndoRedoEnabled(false);
    QTextBlock block = doc->begin();
    for (unsigned char kind : breaks) {
      block = block.next();
      if (kind != dominantBreak_) SetBreakBefore(block, kind);
    }
    doc->setUndoRedoEnabled(true);
  }
}

std::string CPreviewPane::Bytes() const {
  const QTextDocument* doc = document();
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(doc->characterCount()) + 16);
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    if (block != doc->begin()) bytes += kBreakBytes[BreakBefore(block)];
    const QString text = block.text();
    const qsizetype size = text.size();
    const QChar* data = text.constData();
    for (qsizetype i = 0; i < size; ++i) {
      const char16_t ch = data[i].unicode();
      int byte = EncodeChar(codePage_, ch);
      if (QChar::isHighSurrogate(ch) && i + 1 < size && data[i + 1].isLowSurrogate()) ++i;
      if (byte <= 0 || IsBreakChar(ch)) byte = '?';
      bytes += static_cast<char>(byte);
    }
  }
  return bytes;
}

void CPreviewPane::SetLimitText(int limit) { limit_ = limit > 0 ? limit : 65536; }

std::string CPreviewPane::newLineBreak() const { return kBreakBytes[dominantBreak_]; }

int CPreviewPane::BreakBefore(const QTextBlock& block) const {
  const QTextCharFormat format = block.charFormat();
  if (!format.hasProperty(kBreakProperty)) return dominantBreak_;
  const int kind = format.intProperty(kBreakProperty);
  return kind >= 0 && kind < kBreakKinds ? kind : dominantBreak_;
}

void CPreviewPane::SetBreakBefore(const QTextBlock& block, int kind) {
  if (!block.isValid() || BreakBefore(block) == kind) return;
  QTextCursor cursor(block);
  QTextCharFormat format = block.charFormat();
  if (kind == dominantBreak_) {
    format.clearProperty(kBreakProperty);
  } else {
    format.setProperty(kBreakProperty, kind);
  }
  cursor.setBlockCharFormat(format);
}

int CPreviewPane::Room() const {
  const QTextCursor cursor = textCursor();
  const int used = document()->characterCount() - 1;
  return limit_ - used + (cursor.selectionEnd() - cursor.selectionStart());
}

QString CPreviewPane::Storable(const QString& text) const {
  QString result;
  result.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i].unicode();
    if (IsBreakChar(ch)) {
      // One break per CR LF pair; every other break character is one too.
      if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      result += u'\n';
      continue;
    }
    if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      ++i;
      result += u'?';
      continue;
    }
    result += EncodeChar(codePage_, ch) > 0 ? QChar(ch) : QChar(u'?');
  }
  return result;
}

// Inserts text that is already storable ("\n" for each break) at the
// cursor, replacing the selection. New breaks get the usual kind.
void CPreviewPane::InsertUserText(const QString& text) {
  QTextCursor cursor = textCursor();
  if (!text.contains(u'\n')) {
    cursor.insertText(text);
  } else {
    cursor.beginEditBlock();
    const int firstBlock = document()->findBlock(cursor.selectionStart()).blockNumber();
    cursor.insertText(text);
    // The new separators take the format of the text before them: give
    // them the usual kind.
    const QTextBlock end = cursor.block().next();
    for (QTextBlock b = document()->findBlockByNumber(firstBlock).next(); b.isValid() && b != end;
         b = b.next())
      SetBreakBefore(b, dominantBreak_);
    cursor.endEditBlock();
  }
  setTextCursor(cursor);
  ensureCursorVisible();
}

void CPreviewPane::keyPressEvent(QKeyEvent* event) {
  if (isReadOnly()) {
    QPlainTextEdit::keyPressEvent(event);
    return;
  }
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();

  if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
      (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
    if (Room() >= 1) InsertUserText(QStringLiteral("\n"));
    event->accept();
    return;
  }
  if (key == Qt::Key_Tab && mods == Qt::ControlModifier) {
    if (Room() >= 1) InsertUserText(QStringLiteral("\t"));
    event->accept();
    return;
  }
  if (IsTypedText(event->text()) && (mods & Qt::AltModifier) != 0) {
    event->ignore();  // a mnemonic, not text
    return;
  }
  if (IsTypedText(event->text()) && (mods & (Qt::ControlModifier | Qt::MetaModifier)) == 0) {
    const QString text = Storable(event->text());
    if (text.size() <= Room()) InsertUserText(text);
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void CPreviewPane::inputMethodEvent(QInputMethodEvent* event) {
  if (event->commitString().isEmpty() || isReadOnly()) {
    QPlainTextEdit::inputMethodEvent(event);
    return;
  }
  QString commit = Storable(event->commitString());
  commit.truncate(std::max(0, Room() + event->replacementLength()));
  commit.remove(u'\n');
  QInputMethodEvent storable(event->preeditString(), event->attributes());
  storable.setCommitString(commit, event->replacementStart(), event->replacementLength());
  QPlainTextEdit::inputMethodEvent(&storable);
  event->accept();
}

bool CPreviewPane::canInsertFromMimeData(const QMimeData* source) const {
  return source != nullptr && source->hasText();
}

void CPreviewPane::insertFromMimeData(const QMimeData* source) {
  if (source == nullptr || !source->hasText() || isReadOnly()) return;
  QString text = Storable(source->text());
  text.truncate(std::max(0, Room()));
  if (!text.isEmpty()) InsertUserText(text);
}

}  // namespace tavrik
