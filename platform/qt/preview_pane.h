// The preview pane: a plain-text editor that shows bytes as text in one of
// the five code pages and gives exactly those bytes back, line breaks (LF,
// CR LF, lone CR) included.
#pragma once

#include <string>

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include "engine/code_page_text.h"

namespace tavrik {

class CPreviewPane : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit CPreviewPane(QWidget* parent = nullptr);

  // Shows the same bytes again in another code page.
  void SetCodePage(CodePage page);
  CodePage codePage() const { return codePage_; }

  // Shows bytes (up to the first 0 byte, as a text control holds text);
  // the whole text is kept even beyond the limit.
  void SetBytes(const std::string& bytes);
  std::string Bytes() const;

  // Typing, pasting, dropping and input methods stop at this many
  // characters (a line break counts as one).
  void SetLimitText(int limit);
  int limitText() const { return limit_; }

  // Line break written for breaks typed or pasted in the pane: the most
  // frequent break of the last SetBytes, LF when it had none.
  std::string newLineBreak() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;

 private:
  void ShowBytes(const std::string& bytes);
  int Room() const;
  QString Storable(const QString& text) const;
  void InsertUserText(const QString& text);
  int BreakBefore(const QTextBlock& block) const;
  void SetBreakBefore(const QTextBlock& block, int kind);

  CodePage codePage_ = CodePage::Cp1250;
  int limit_ = 32767;
  int dominantBreak_ = 0;  // blocks without a break property follow this one
};

}  // namespace tavrik
