// A static text that works as a web link: it paints its text in its own
// colour and font over its own background, shows its own cursor, and asks the
// desktop to open its text when the mouse button goes down on it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QBrush>
#include <QColor>
#include <QCursor>
#include <QFont>

#include "platform/qt/wnd.h"

namespace tavrik {

class CLinkLabel : public CStatic {
 public:
  // Hands an address to the desktop; false when nothing could take it, and
  // the label then says so.
  using Opener = std::function<bool(const std::string& utf8Address)>;

  // Text in the desktop's text colour over the dialog face colour, in the
  // desktop's default interface font; no cursor of its own.
  CLinkLabel();

  // Each setter stores its value and, once the label is attached to its
  // control, repaints it. Before that the value waits for the first paint.
  CLinkLabel& SetLabelColor(const QColor& color);
  CLinkLabel& SetUnderlined(bool underlined);
  // Lets the control take mouse input (or not). Changes only an attached
  // control; before that the template's style decides.
  CLinkLabel& EnableLink(bool enable);
  // Nothing: the cursor of the window beneath.
  CLinkLabel& SetHoverCursor(const std::optional<QCursor>& cursor);

  // The desktop's opener by default; tests put a recorder in its place.
  // Returns the opener it replaces.
  static Opener SetOpener(Opener opener);

  // Read them; change them through the setters so the label repaints.
  QColor textColor;
  QBrush backgroundBrush;
  QFont labelFont;
  std::optional<QCursor> hoverCursor;

 protected:
  bool WidgetEvent(QEvent& event) override;

 private:
  void Repaint();
  void Paint();
  void ApplyCursor();
  void FitText();
};

}  // namespace tavrik
