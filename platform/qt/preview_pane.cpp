#include "platform/qt/preview_pane.h"

#include <algorithm>
#include <array>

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

// Replaced texts kept for undo; each holds a whole document.
constexpr std::size_t kMostPages = 16;

bool IsBreakChar(char16_t ch) {
  return ch == u'\n' || ch == u'\r' || ch == 0x2029 || ch == 0x2028;
}

bool IsTypedText(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar ch : text)
    if (ch.category() == QChar::Other_Control) return false;
  return true;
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
  pages_.push_back({document, utf8, dominant});
  current_ = 0;
  setDocument(document);
}

CPreviewPane::~CPreviewPane() = default;

const TextEncoding& CPreviewPane::encoding() const { return current().encoding; }

QTextDocument* CPreviewPane::BuildDocument(const std::string& bytes, const TextEncoding& encoding,
                                           int& dominantBreak) {
  const std::size_t length = std::min(bytes.find('\0'), bytes.size());
  const std::string_view all(bytes.data(), length);
  QString text;
  text.reserve(static_cast<qsizetype>(length));
  std::vector<unsigned char> breaks;
  std::array<std::size_t, kBreakKinds> counts{};
  std::size_t start = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const char byte = all[i];
    if (byte != '\n' && byte != '\r') continue;
    encoding.Decode(all.substr(start, i - start), text);
    BreakKind kind = kLf;
    if (byte == '\r') {
      kind = kCr;
      if (i + 1 < length && all[i + 1] == '\n') {
        kind = kCrLf;
        ++i;
      }
    }
    breaks.push_back(static_cast<unsigned char>(kind));
    ++counts[kind];
    text += u'\n';
    start = i + 1;
  }
  encoding.Decode(all.substr(start), text);

  dominantBreak = kLf;
  for (int kind = 0; kind < kBreakKinds; ++kind)
    if (counts[kind] > counts[dominantBreak]) dominantBreak = kind;

  auto* document = new QTextDocument(this);
  document->setDocumentLayout(new QPlainTextDocumentLayout(document));
  document->setDefaultFont(font());
  document->setUndoRedoEnabled(false);
  document->setPlainText(text);
  if (counts[dominantBreak] != breaks.size()) {
    // Mixed breaks: mark the blocks whose break is not the usual one.
    QTextBlock block = document->begin();
    for (unsigned char kind : breaks) {
      block = block.next();
      if (kind != dominantBreak) MarkBreak(block, kind);
    }
  }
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
    if (modified != wasModified_) emit modifiedChanged(wasModified_ = modified);
  });
}

void CPreviewPane::KeepViewOfPage() {
  Page& page = pages_[current_];
  page.cursorPosition = textCursor().position();
  page.horizontalScroll = horizontalScrollBar()->value();
  page.verticalScroll = verticalScrollBar()->value();
}

void CPreviewPane::ShowPage(std::size_t index) {
  const TextEncoding before = current().encoding;
  current_ = index;
  const Page& page = pages_[index];
  setDocument(page.document);
  QTextCursor cursor(page.document);
  cursor.setPosition(std::clamp(page.cursorPosition, 0, page.document->characterCount() - 1));
  setTextCursor(cursor);
  horizontalScrollBar()->setValue(page.horizontalScroll);
  verticalScrollBar()->setValue(page.verticalScroll);
  if (!(before == page.encoding)) emit encodingChanged();
  const bool modified = isModified();
  if (modified != wasModified_) emit modifiedChanged(wasModified_ = modified);
}

void CPreviewPane::DropPagesAfterCurrent() {
  for (std::size_t i = current_ + 1; i < pages_.size(); ++i) delete pages_[i].document;
  pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(current_) + 1, pages_.end());
}

// Only once the kept page is shown, so that no shown document is deleted.
void CPreviewPane::DropAllPagesBut(std::size_t index) {
  for (std::size_t i = 0; i < pages_.size(); ++i)
    if (i != index) delete pages_[i].document;
  Page kept = pages_[index];
  pages_ = {kept};
  current_ = 0;
}

void CPreviewPane::SetEncoding(const TextEncoding& encoding) {
  if (encoding == current().encoding) return;
  const bool modified = current().document->isModified();
  int dominant = kLf;
  QTextDocument* document = BuildDocument(Bytes(), encoding, dominant);
  document->setModified(modified);
  KeepViewOfPage();
  Page& page = pages_[current_];
  QTextDocument* old = page.document;
  page.document = document;
  page.encoding = encoding;
  page.dominantBreak = dominant;
  ShowPage(current_);
  delete old;
  emit encodingChanged();
}

void CPreviewPane::SetBytes(const std::string& bytes) { SetBytes(bytes, current().encoding); }

void CPreviewPane::SetBytes(const std::string& bytes, const TextEncoding& encoding) {
  int dominant = kLf;
  QTextDocument* document = BuildDocument(bytes, encoding, dominant);
  pages_.push_back({document, encoding, dominant});
  ShowPage(pages_.size() - 1);
  DropAllPagesBut(current_);
}

void CPreviewPane::ReplaceBytes(const std::string& bytes, const TextEncoding& encoding) {
  int dominant = kLf;
  QTextDocument* document = BuildDocument(bytes, encoding, dominant);
  document->setModified(true);
  KeepViewOfPage();
  DropPagesAfterCurrent();
  pages_.push_back({document, encoding, dominant});
  ShowPage(pages_.size() - 1);
  if (pages_.size() > kMostPages) {
    delete pages_.front().document;
    pages_.erase(pages_.begin());
    --current_;
  }
}

std::string CPreviewPane::Bytes() const {
  const QTextDocument* doc = document();
  const TextEncoding& encoding = current().encoding;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(doc->characterCount()) + 16);
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    if (block != doc->begin()) bytes += kBreakBytes[BreakBefore(block)];
    encoding.Encode(block.text(), bytes);
  }
  return bytes;
}

bool CPreviewPane::isModified() const { return current().document->isModified(); }

void CPreviewPane::MarkSaved() {
  // Every other text of the history now differs from what is on disk.
  for (std::size_t i = 0; i < pages_.size(); ++i) pages_[i].document->setModified(i != current_);
  if (wasModified_) emit modifiedChanged(wasModified_ = false);
}

bool CPreviewPane::canUndo() const {
  return document()->isUndoAvailable() || current_ > 0;
}

bool CPreviewPane::canRedo() const {
  return document()->isRedoAvailable() || current_ + 1 < pages_.size();
}

void CPreviewPane::Undo() {
  if (isReadOnly()) return;
  if (document()->isUndoAvailable()) {
    undo();
  } else if (current_ > 0) {
    KeepViewOfPage();
    ShowPage(current_ - 1);
  }
}

void CPreviewPane::Redo() {
  if (isReadOnly()) return;
  if (document()->isRedoAvailable()) {
    redo();
  } else if (current_ + 1 < pages_.size()) {
    KeepViewOfPage();
    ShowPage(current_ + 1);
  }
}

void CPreviewPane::SetLimitText(int limit) { limit_ = limit > 0 ? limit : 65536; }

std::string CPreviewPane::newLineBreak() const { return kBreakBytes[current().dominantBreak]; }

int CPreviewPane::BreakBefore(const QTextBlock& block) const {
  const int dominant = current().dominantBreak;
  const QTextCharFormat format = block.charFormat();
  if (!format.hasProperty(kBreakProperty)) return dominant;
  const int kind = format.intProperty(kBreakProperty);
  return kind >= 0 && kind < kBreakKinds ? kind : dominant;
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
  return limit_ - used + (cursor.selectionEnd() - cursor.selectionStart());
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
      if (notHeld != nullptr && !notHeld->contains(text.mid(i, units))) *notHeld += text.mid(i, units);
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
    connect(action, &QAction::triggered, this, undoItem ? &CPreviewPane::Undo : &CPreviewPane::Redo);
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
