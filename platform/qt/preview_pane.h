// The preview pane: a plain-text editor that shows bytes as text in the
// encoding it is given and gives exactly those bytes back, line breaks (LF,
// CR LF, lone CR) included. A replaced text (a conversion) is one step of
// the undo history, together with the encoding it was shown in. A line of
// more than 4,096 characters shows in pieces of at most that many, one under
// the other; its bytes stay one line. In UTF-8, U+2028, U+2029, U+FDD0 and
// U+FDD1 show as the marks of their bytes.
#pragma once

#include <string>
#include <vector>

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include "platform/qt/text_encoding.h"

namespace tavrik {

class CPreviewPane : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit CPreviewPane(QWidget* parent = nullptr);
  ~CPreviewPane() override;

  const TextEncoding& encoding() const;
  // Shows the same bytes again, read in another encoding.
  void SetEncoding(const TextEncoding& encoding);

  // A new text (up to the first 0 byte, as a text control holds text): the
  // undo history starts afresh and the text counts as unchanged. The whole
  // text is kept even beyond the limit.
  void SetBytes(const std::string& bytes);
  void SetBytes(const std::string& bytes, const TextEncoding& encoding);
  // Replaces the text as one step that Undo takes back, its encoding too.
  // The new text counts as changed.
  void ReplaceBytes(const std::string& bytes, const TextEncoding& encoding);
  std::string Bytes() const;

  // Changed since the last SetBytes or MarkSaved (an undo back to that
  // point counts as unchanged).
  bool isModified() const;
  void MarkSaved();

  // Edits first, then replaced texts; Ctrl+Z, Ctrl+Y and the context menu.
  void Undo();
  void Redo();
  bool canUndo() const;
  bool canRedo() const;

  // Typing, pasting, dropping and input methods stop at this many
  // characters (a line break counts as one).
  void SetLimitText(int limit);
  int limitText() const { return m_limit; }

  // Line break written for breaks typed or pasted in the pane: the most
  // frequent break of the shown text, LF when it had none.
  std::string newLineBreak() const;

 signals:
  // Another encoding shown: a new text, an undo or redo, or SetEncoding.
  void encodingChanged();
  // Typed or pasted characters the encoding cannot hold: typed ones were
  // not stored; pasted ones were stored as '?' (replaced true).
  void textNotHeld(const QString& characters, bool replaced);
  void modifiedChanged(bool modified);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // One text of the history, with what it needs to be shown again.
  struct Page {
    QTextDocument* document;
    TextEncoding encoding;
    int dominantBreak;
    int cursorPosition = 0;
    int horizontalScroll = 0;
    int verticalScroll = 0;
  };

  QTextDocument* BuildDocument(const std::string& bytes, const TextEncoding& encoding,
                               int& dominantBreak);
  void ShowPage(std::size_t index);
  void CountLinesOfBlocks();
  void KeepViewOfPage();
  void DropPagesAfterCurrent();
  void DropAllPagesBut(std::size_t index);
  void WatchDocument(QTextDocument* document);
  const Page& current() const { return m_pages[m_current]; }

  int Room() const;
  // text with each break as "\n" and each character the encoding cannot
  // hold as '?'; notHeld gets those characters.
  QString Storable(const QString& text, QString* notHeld) const;
  void InsertUserText(const QString& text);
  bool StepOverLineSeparator(QKeyEvent* event);
  int BreakBefore(const QTextBlock& block) const;
  void SetBreakBefore(const QTextBlock& block, int kind);

  std::vector<Page> m_pages;
  std::size_t m_current = 0;
  int m_limit = 32767;
  bool m_wasModified = false;
};

}  // namespace tavrik
