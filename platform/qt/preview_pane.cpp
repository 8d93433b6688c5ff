#include "platform/qt/preview_pane.h"

#include <algorithm>
#include <array>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextLayout>

namespace tavrik {
namespace {

// Kinds of line break; the pane keeps the kind of each break itself, since
// the text document knows only one. kJoin is no break at all: where a line
// too long for one block goes on in the next.
enum BreakKind { kLf = 0, kCrLf = 1, kCr = 2, kBreakKinds = 3, kJoin = 3 };

// The document's cost is per block, so the lines of a text go into blocks
// of several lines each, the lines inside a block ending in U+2028 (the
// layout breaks lines there); a line longer than a block is cut into blocks
// joined by kJoin. Blocks stay short, so showing, painting and each edit
// lay out only a little text.
constexpr int kLinesPerBlock = 32;
constexpr qsizetype kBlockChars = 4096;
constexpr char16_t kLineSeparator = 0x2028;

// Property holding the kind of a break, set only where it differs from the
// text's most frequent kind: on a block's char format for the separator
// before the block (a block's char format is the one of the separator
// before it), on the U+2028 itself for a break inside a block. Kept on the
// break itself, the kind goes exactly when that break is removed, whichever
// of the joined pieces Qt keeps, so every removal (keys, context menu,
// drag) leaves the other breaks as they were. Formats take part in undo and
// redo, so an undone edit gets its breaks back.
constexpr int kBreakProperty = QTextFormat::UserProperty + 0x7A;

constexpr const char* kBreakBytes[kBreakKinds + 1] = {"\n", "\r\n", "\r", ""};

// Replaced texts kept for undo; each holds a whole document.
constexpr std::size_t kMostPages = 16;

bool IsBreakChar(char16_t ch) {
  return ch == u'\n' || ch == u'\r' || ch == 0x2029 || ch == kLineSeparator;
}

bool IsTypedText(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar ch : text)
    if (ch.category() == QChar::Other_Control) return false;
  return true;
}

// Characters the document would take for structure (breaks, frames): in
// UTF-8 they show as the marks of their bytes, so that every U+2028 of the
// document is a break of the pane's own.
bool IsStructureChar(char16_t ch) {
  return ch == kLineSeparator || ch == 0x2029 || ch == 0xFDD0 || ch == 0xFDD1;
}

void KeepStructureCharsAsBytes(QString& text, qsizetype from) {
  const auto found = std::find_if(text.cbegin() + from, text.cend(),
                                  [](QChar ch) { return IsStructureChar(ch.unicode()); });
  if (found == text.cend()) return;
  const QString tail = text.mid(found - text.cbegin());
  text.truncate(found - text.cbegin());
  for (QChar ch : tail) {
    const char16_t unit = ch.unicode();
    if (!IsStructureChar(unit)) {
      text += ch;
      continue;
    }
    // Three-byte UTF-8, every byte a mark.
    text += QChar(static_cast<char16_t>(kRawByteBase + (0xE0 | (unit >> 12))));
    text += QChar(static_cast<char16_t>(kRawByteBase + (0x80 | ((unit >> 6) & 0x3F))));
    text += QChar(static_cast<char16_t>(kRawByteBase + (0x80 | (unit & 0x3F))));
  }
}

// Cuts the line from lineStart on into pieces of at most a block, after a
// space where one is near, never inside a surrogate pair; joins gets the
// position of each cut's separator.
void CutLongLine(QString& text, qsizetype lineStart, std::vector<qsizetype>& joins) {
  const QString line = text.mid(lineStart);
  text.truncate(lineStart);
  qsizetype at = 0;
  while (line.size() - at > kBlockChars) {
    qsizetype cut = at + kBlockChars;
    for (qsizetype k = cut; k > cut - 256; --k) {
      if (line[k - 1] == u' ') {
        cut = k;
        break;
      }
    }
    if (line[cut].isLowSurrogate() && line[cut - 1].isHighSurrogate()) --cut;
    text += QStringView(line).mid(at, cut - at);
    joins.push_back(text.size());
    text += u'\n';
    at = cut;
  }
  text += QStringView(line).mid(at);
}

void MarkBreak(const QTextBlock& block, int kind) {
  QTextCursor cursor(block);
  QTextCharFormat format = block.charFormat();
  format.setProperty(kBreakProperty, kind);
  cursor.setBlockCharFormat(format);
}

}  // namespace

CPreviewPane::CPreviewPane(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setWordWrapMode(QTextOption::NoWrap);
  // A dialog's multi-line edit: Tab moves on, Ctrl+Tab types a tab.
  setTabChangesFocus(true);
  const TextEncoding utf8 = TextEncoding::Utf8(QStringLiteral("UTF-8"));
  int dominant = kLf;
  QTextDocument* document = BuildDocument({}, utf8, dominant);
  m_pages.push_back({document, utf8, dominant});
  m_current = 0;
  setDocument(document);
}

CPreviewPane::~CPreviewPane() = default;

const TextEncoding& CPreviewPane::encoding() const { return current().encoding; }

QTextDocument* CPreviewPane::BuildDocument(const std::string& bytes, const TextEncoding& encoding,
                                           int& dominantBreak) {
  const std::size_t length = std::min(bytes.find('\0'), bytes.size());
  const std::string_view all(bytes.data(), length);
  QString text;
  text.reserve(static_cast<qsizetype>(length + length / kBlockChars + 16));
  struct Break {
    qsizetype position;  // of its separator in text
    unsigned char kind;
  };
  std::vector<Break> breaks;
  std::vector<qsizetype> joins;
  std::array<std::size_t, kBreakKinds> counts{};
  int linesInBlock = 0;
  qsizetype blockStart = 0;
  const auto addLine = [&](std::string_view line) {
    const qsizetype lineStart = text.size();
    encoding.Decode(line, text);
    if (encoding.isUtf8()) KeepStructureCharsAsBytes(text, lineStart);
    if (text.size() - lineStart > kBlockChars) {
      CutLongLine(text, lineStart, joins);
      blockStart = joins.back() + 1;
      linesInBlock = 0;
    }
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const char byte = all[i];
    if (byte != '\n' && byte != '\r') continue;
    addLine(all.substr(start, i - start));
    BreakKind kind = kLf;
    if (byte == '\r') {
      kind = kCr;
      if (i + 1 < length && all[i + 1] == '\n') {
        kind = kCrLf;
        ++i;
      }
    }
    ++counts[kind];
    breaks.push_back({text.size(), static_cast<unsigned char>(kind)});
    if (++linesInBlock >= kLinesPerBlock || text.size() - blockStart >= kBlockChars) {
      text += u'\n';
      linesInBlock = 0;
      blockStart = text.size();
    } else {
      text += kLineSeparator;
    }
    start = i + 1;
  }
  addLine(all.substr(start));

  dominantBreak = kLf;
  for (int kind = 0; kind < kBreakKinds; ++kind)
    if (counts[kind] > counts[dominantBreak]) dominantBreak = kind;

  auto* document = new QTextDocument(this);
  // The layout comes last: it lays a block out anew for each mark made in
  // it.
  document->setDefaultFont(font());
  document->setUndoRedoEnabled(false);
  document->setPlainText(text);
  for (qsizetype join : joins) MarkBreak(document->findBlock(static_cast<int>(join + 1)), kJoin);
  if (counts[dominantBreak] != breaks.size()) {
    // Mixed breaks: mark those that are not the usual kind, in one edit
    // block, which keeps the cursor from looking up its place on screen.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const Break& b : breaks) {
      if (b.kind == dominantBreak) continue;
      const int at = static_cast<int>(b.position);
      if (text[b.position] == u'\n') {
        MarkBreak(document->findBlock(at + 1), b.kind);
      } else {
        QTextCharFormat format;
        format.setProperty(kBreakProperty, int(b.kind));
        cursor.setPosition(at);
        cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
      }
    }
    cursor.endEditBlock();
  }
  document->setDocumentLayout(new QPlainTextDocumentLayout(document));
  document->setUndoRedoEnabled(true);
  document->setModified(false);
  WatchDocument(document);
  return document;
}

void CPreviewPane::WatchDocument(QTextDocument* document) {
  // A new edit after an undo of a replacement ends the way back to it.
  connect(document, &QTextDocument::undoCommandAdded, this, [this, document] {
    if (document == current().document) DropPagesAfterCurrent();
  });
  connect(document, &QTextDocument::modificationChanged, this, [this, document] {
    if (document != current().document) return;
    const bool modified = isModified();
    if (modified != m_wasModified) emit modifiedChanged(m_wasModified = modified);
  });
}

void CPreviewPane::KeepViewOfPage() {
  Page& page = m_pages[m_current];
  page.cursorPosition = textCursor().position();
  page.horizontalScroll = horizontalScrollBar()->value();
  page.verticalScroll = verticalScrollBar()->value();
}

void CPreviewPane::ShowPage(std::size_t index) {
  const TextEncoding before = current().encoding;
  m_current = index;
  const Page& page = m_pages[index];
  setDocument(page.document);
  CountLinesOfBlocks();
  QTextCursor cursor(page.document);
  cursor.setPosition(std::clamp(page.cursorPosition, 0, page.document->characterCount() - 1));
  setTextCursor(cursor);
  horizontalScrollBar()->setValue(page.horizontalScroll);
  verticalScrollBar()->setValue(page.verticalScroll);
  if (!(before == page.encoding)) emit encodingChanged();
  const bool modified = isModified();
  if (modified != m_wasModified) emit modifiedChanged(m_wasModified = modified);
}

// A block counts as one line until it is laid out, and only the blocks in
// view are: give each the lines it holds, so that the scroll bar spans the
// whole text from the start.
void CPreviewPane::CountLinesOfBlocks() {
  QTextDocument* doc = document();
  bool changed = false;
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    if (block.layout() != nullptr && block.layout()->lineCount() > 0) continue;
    const int lines = static_cast<int>(block.text().count(QChar(kLineSeparator))) + 1;
    if (block.lineCount() == lines) continue;
    block.setLineCount(lines);
    changed = true;
  }
  if (QAbstractTextDocumentLayout* layout = doc->documentLayout(); changed && layout != nullptr)
    emit layout->documentSizeChanged(layout->documentSize());
}

void CPreviewPane::DropPagesAfterCurrent() {
  for (std::size_t i = m_current + 1; i < m_pages.size(); ++i) delete m_pages[i].document;
  m_pages.erase(m_pages.begin() + static_cast<std::ptrdiff_t>(m_current) + 1, m_pages.end());
}

// Only once the kept page is shown, so that no shown document is deleted.
void CPreviewPane::DropAllPagesBut(std::size_t index) {
  for (std::size_t i = 0; i < m_pages.size(); ++i)
    if (i != index) delete m_pages[i].document;
  Page kept = m_pages[index];
  m_pages = {kept};
  m_current = 0;
}

void CPreviewPane::SetEncoding(const TextEncoding& encoding) {
  if (encoding == current().encoding) return;
  const bool modified = current().document->isModified();
  int dominant = kLf;
  QTextDocument* document = BuildDocument(Bytes(), encoding, dominant);
  document->setModified(modified);
  KeepViewOfPage();
  Page& page = m_pages[m_current];
  QTextDocument* old = page.document;
  page.document = document;
  page.encoding = encoding;
  page.dominantBreak = dominant;
  ShowPage(m_current);
  delete old;
  emit encodingChanged();
}

void CPreviewPane::SetBytes(const std::string& bytes) { SetBytes(bytes, current().encoding); }

void CPreviewPane::SetBytes(const std::string& bytes, const TextEncoding& encoding) {
  int dominant = kLf;
  QTextDocument* document = BuildDocument(bytes, encoding, dominant);
  m_pages.push_back({document, encoding, dominant});
  ShowPage(m_pages.size() - 1);
  DropAllPagesBut(m_current);
}

void CPreviewPane::ReplaceBytes(const std::string& bytes, const TextEncoding& encoding) {
  int dominant = kLf;
  QTextDocument* document = BuildDocument(bytes, encoding, dominant);
  document->setModified(true);
  KeepViewOfPage();
  DropPagesAfterCurrent();
  m_pages.push_back({document, encoding, dominant});
  ShowPage(m_pages.size() - 1);
  if (m_pages.size() > kMostPages) {
    delete m_pages.front().document;
    m_pages.erase(m_pages.begin());
    --m_current;
  }
}

std::string CPreviewPane::Bytes() const {
  const QTextDocument* doc = document();
  const TextEncoding& encoding = current().encoding;
  const int dominant = current().dominantBreak;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(doc->characterCount()) + 16);
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    if (block != doc->begin()) bytes += kBreakBytes[BreakBefore(block)];
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QString text = fragment.text();
      const QStringView view(text);
      const QTextCharFormat format = fragment.charFormat();
      int kind = dominant;
      if (format.hasProperty(kBreakProperty)) {
        kind = format.intProperty(kBreakProperty);
        if (kind < 0 || kind >= kBreakKinds) kind = dominant;
      }
      qsizetype from = 0;
      for (qsizetype at; (at = view.indexOf(QChar(kLineSeparator), from)) >= 0; from = at + 1) {
        encoding.Encode(view.mid(from, at - from), bytes);
        bytes += kBreakBytes[kind];
      }
      encoding.Encode(view.mid(from), bytes);
    }
  }
  return bytes;
}

bool CPreviewPane::isModified() const { return current().document->isModified(); }

void CPreviewPane::MarkSaved() {
  // Every other text of the history now differs from what is on disk.
  for (std::size_t i = 0; i < m_pages.size(); ++i) m_pages[i].document->setModified(i != m_current);
  if (m_wasModified) emit modifiedChanged(m_wasModified = false);
}

bool CPreviewPane::canUndo() const { return document()->isUndoAvailable() || m_current > 0; }

bool CPreviewPane::canRedo() const {
  return document()->isRedoAvailable() || m_current + 1 < m_pages.size();
}

void CPreviewPane::Undo() {
  if (isReadOnly()) return;
  if (document()->isUndoAvailable()) {
    undo();
  } else if (m_current > 0) {
    KeepViewOfPage();
    ShowPage(m_current - 1);
  }
}

void CPreviewPane::Redo() {
  if (isReadOnly()) return;
  if (document()->isRedoAvailable()) {
    redo();
  } else if (m_current + 1 < m_pages.size()) {
    KeepViewOfPage();
    ShowPage(m_current + 1);
  }
}

void CPreviewPane::SetLimitText(int limit) { m_limit = limit > 0 ? limit : 65536; }

std::string CPreviewPane::newLineBreak() const { return kBreakBytes[current().dominantBreak]; }

int CPreviewPane::BreakBefore(const QTextBlock& block) const {
  const int dominant = current().dominantBreak;
  const QTextCharFormat format = block.charFormat();
  if (!format.hasProperty(kBreakProperty)) return dominant;
  const int kind = format.intProperty(kBreakProperty);
  return kind >= 0 && kind <= kJoin ? kind : dominant;
}

void CPreviewPane::SetBreakBefore(const QTextBlock& block, int kind) {
  if (!block.isValid() || BreakBefore(block) == kind) return;
  QTextCursor cursor(block);
  QTextCharFormat format = block.charFormat();
  if (kind == current().dominantBreak) {
    format.clearProperty(kBreakProperty);
  } else {
    format.setProperty(kBreakProperty, kind);
  }
  cursor.setBlockCharFormat(format);
}

int CPreviewPane::Room() const {
  const QTextCursor cursor = textCursor();
  const int used = document()->characterCount() - 1;
  return m_limit - used + (cursor.selectionEnd() - cursor.selectionStart());
}

QString CPreviewPane::Storable(const QString& text, QString* notHeld) const {
  const TextEncoding& encoding = current().encoding;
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
    char32_t cp = ch;
    qsizetype units = 1;
    if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      cp = QChar::surrogateToUcs4(ch, text[i + 1].unicode());
      units = 2;
    }
    if (encoding.Holds(cp)) {
      result += text.mid(i, units);
    } else {
      result += u'?';
      if (notHeld != nullptr && !notHeld->contains(text.mid(i, units)))
        *notHeld += text.mid(i, units);
    }
    i += units - 1;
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
      SetBreakBefore(b, current().dominantBreak);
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
  if (event->matches(QKeySequence::Undo)) {
    Undo();
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Redo)) {
    Redo();
    event->accept();
    return;
  }
  if (StepOverLineSeparator(event)) {
    event->accept();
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
    QString notHeld;
    const QString text = Storable(event->text(), &notHeld);
    event->accept();
    if (!notHeld.isEmpty()) {
      // Never a silent '?': the key stores nothing and the window says why.
      QApplication::beep();
      emit textNotHeld(notHeld, false);
      return;
    }
    if (text.size() <= Room()) InsertUserText(text);
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

// The word keys stop at a line's end: inside a block too, where the line
// ends in U+2028 and Qt would take the word before it along.
bool CPreviewPane::StepOverLineSeparator(QKeyEvent* event) {
  const bool deleteBack = event->matches(QKeySequence::DeleteStartOfWord);
  const bool deleteOn = event->matches(QKeySequence::DeleteEndOfWord);
  const bool select = event->matches(QKeySequence::SelectPreviousWord) ||
                      event->matches(QKeySequence::SelectNextWord);
  const bool back = deleteBack || event->matches(QKeySequence::MoveToPreviousWord) ||
                    event->matches(QKeySequence::SelectPreviousWord);
  const bool on = deleteOn || event->matches(QKeySequence::MoveToNextWord) ||
                  event->matches(QKeySequence::SelectNextWord);
  if (!back && !on) return false;
  QTextCursor cursor = textCursor();
  if ((deleteBack || deleteOn) && cursor.hasSelection()) return false;
  const int position = cursor.position();
  if (document()->characterAt(back ? position - 1 : position) != QChar(kLineSeparator))
    return false;
  if (deleteBack) {
    cursor.deletePreviousChar();
  } else if (deleteOn) {
    cursor.deleteChar();
  } else {
    cursor.movePosition(back ? QTextCursor::PreviousCharacter : QTextCursor::NextCharacter,
                        select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
  }
  setTextCursor(cursor);
  return true;
}

void CPreviewPane::inputMethodEvent(QInputMethodEvent* event) {
  if (event->commitString().isEmpty() || isReadOnly()) {
    QPlainTextEdit::inputMethodEvent(event);
    return;
  }
  QString notHeld;
  QString commit = Storable(event->commitString(), &notHeld);
  commit.truncate(std::max(0, Room() + event->replacementLength()));
  commit.remove(u'\n');
  QInputMethodEvent storable(event->preeditString(), event->attributes());
  storable.setCommitString(commit, event->replacementStart(), event->replacementLength());
  QPlainTextEdit::inputMethodEvent(&storable);
  event->accept();
  if (!notHeld.isEmpty()) emit textNotHeld(notHeld, true);
}

bool CPreviewPane::canInsertFromMimeData(const QMimeData* source) const {
  return source != nullptr && source->hasText();
}

void CPreviewPane::insertFromMimeData(const QMimeData* source) {
  if (source == nullptr || !source->hasText() || isReadOnly()) return;
  QString notHeld;
  QString text = Storable(source->text(), &notHeld);
  text.truncate(std::max(0, Room()));
  if (!text.isEmpty()) InsertUserText(text);
  if (!notHeld.isEmpty()) emit textNotHeld(notHeld, true);
}

void CPreviewPane::contextMenuEvent(QContextMenuEvent* event) {
  // The menu's Undo and Redo go through the pane's history too.
  QMenu* menu = createStandardContextMenu(event->pos());
  for (QAction* action : menu->actions()) {
    const bool undoItem = action->objectName() == QLatin1String("edit-undo");
    const bool redoItem = action->objectName() == QLatin1String("edit-redo");
    if (!undoItem && !redoItem) continue;
    action->disconnect();
    action->setEnabled(!isReadOnly() && (undoItem ? canUndo() : canRedo()));
    connect(action, &QAction::triggered, this,
            undoItem ? &CPreviewPane::Undo : &CPreviewPane::Redo);
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

// Bytes that are no UTF-8 get a frame of their own, so they are told apart
// from the characters around them.
void CPreviewPane::paintEvent(QPaintEvent* event) {
  QPlainTextEdit::paintEvent(event);
  if (!current().encoding.isUtf8()) return;
  QPainter painter(viewport());
  QColor mark(200, 0, 0);
  painter.setPen(mark);
  mark.setAlpha(40);
  const QPointF offset = contentOffset();
  const int bottom = viewport()->height();
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    const QRectF box = blockBoundingGeometry(block).translated(offset);
    if (box.top() > bottom) break;
    const QString text = block.text();
    const QTextLayout* layout = block.layout();
    if (layout == nullptr) continue;
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (!IsRawByteChar(text[i].unicode())) continue;
      const QTextLine line = layout->lineForTextPosition(static_cast<int>(i));
      if (!line.isValid()) continue;
      const qreal x1 = line.cursorToX(static_cast<int>(i));
      const qreal x2 = line.cursorToX(static_cast<int>(i + 1));
      const QRectF rect(box.left() + std::min(x1, x2), box.top() + line.y(),
                        std::max(std::abs(x2 - x1), 3.0), line.height());
      painter.fillRect(rect, mark);
      painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
  }
}

}  // namespace tavrik
