// Window objects of the dialog layer: a CWnd wraps one Qt widget of a dialog
// (the widget belongs to its dialog; the object only refers to it).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

class QEvent;
class QIcon;

namespace tavrik {

class CMenu;

// Static-control style that lets the control take mouse input.
inline constexpr unsigned SS_NOTIFY = 0x0100;

class CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // Binds the object to a widget; from then on WidgetEvent sees the widget's
  // events. Fails (false) when the object is already bound.
  bool Attach(QWidget* widget);
  void Detach();
  QWidget* widget() const;
  QWidget* GetSafeHwnd() const { return widget(); }

  int GetDlgCtrlID() const;

  void EnableWindow(bool enable = true);
  bool IsWindowEnabled() const;

  // Window text in UTF-8 (labels, buttons, check boxes, edit boxes, dialogs).
  void SetWindowText(const std::string& utf8Text);
  std::string GetWindowText() const;

  // Only SS_NOTIFY is honoured, on static controls.
  unsigned GetStyle() const;
  bool ModifyStyle(unsigned remove, unsigned add);

  // Repaints at once (RedrawWindow with invalidate, erase, update now).
  void RedrawWindow();

  // Window icons: the big one and the small one are one Qt window icon.
  void SetIcon(const QIcon& icon, bool bigIcon);

  // The window's system menu. Qt cannot reach the window manager's menu, so
  // the layer shows its own: Alt+Space or a right click on the dialog's
  // surface. Only dialogs have one; other windows return nullptr.
  virtual CMenu* GetSystemMenu(bool revert);

 protected:
  // Events of the bound widget before the widget sees them; true consumes the
  // event. The stand-in for a control class's own message map.
  virtual bool WidgetEvent(QEvent& event);

 private:
  class Filter;
  QPointer<QWidget> m_widget;
  std::unique_ptr<Filter> m_filter;
};

class CStatic : public CWnd {};

inline constexpr unsigned MF_STRING = 0x0000;
inline constexpr unsigned MF_SEPARATOR = 0x0800;

// System commands of the layer's system menu.
inline constexpr unsigned SC_CLOSE = 0xF060;

// A system menu: a list of items; choosing one sends its command number to
// the dialog's system-command handler.
class CMenu {
 public:
  struct Item {
    unsigned flags;
    unsigned id;
    std::string text;  // UTF-8, with & mnemonics
  };

  bool AppendMenu(unsigned flags, unsigned id = 0, const std::string& utf8Text = {});
  const std::vector<Item>& items() const { return m_items; }

 private:
  std::vector<Item> m_items;
};

}  // namespace tavrik
