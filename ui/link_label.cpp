#include "ui/link_label.h"

#include <utility>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include "platform/qt/error_report.h"
#include "platform/qt/message_box.h"
#include "platform/qt/shell.h"

namespace tavrik {

namespace {

CLinkLabel::Opener& CurrentOpener() {
  static CLinkLabel::Opener opener = [](const std::string& address) { return ShellOpen(address); };
  return opener;
}

// Nothing took the address: say so, and leave the address where the user
// can paste it into a browser.
void ReportUnopened(const std::string& address) {
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    clipboard->setText(QString::fromStdString(address));
  AfxMessageBox("Veza „" + address +
                    "“ ne može da se otvori: nijedan program na ovom računaru ne otvara veb "
                    "adrese. Adresa je kopirana, pa možete da je nalepite u pregledač veba.",
                MB_ICONINFORMATION);
}

QString LabelText(const QWidget* widget) {
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  return widget->windowTitle();
}

Qt::Alignment LabelAlignment(const QWidget* widget) {
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->alignment();
  return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

// Colours and font are taken now, as the desktop has them, so a later
// change of the desktop's text colour does not reach the link.
CLinkLabel::CLinkLabel()
    : textColor(QApplication::palette().color(QPalette::WindowText)),
      backgroundBrush(QApplication::palette().color(QPalette::Window)),
      labelFont(QApplication::font()) {}

CLinkLabel& CLinkLabel::SetLabelColor(const QColor& color) {
  textColor = color;
  Repaint();
  return *this;
}

CLinkLabel& CLinkLabel::SetUnderlined(bool underlined) {
  labelFont.setUnderline(underlined);
  if (widget() != nullptr) FitText();
  Repaint();
  return *this;
}

CLinkLabel& CLinkLabel::EnableLink(bool enable) {
  if (widget() != nullptr) {
    ModifyStyle(enable ? 0u : SS_NOTIFY, enable ? SS_NOTIFY : 0u);
  }
  return *this;
}

CLinkLabel& CLinkLabel::SetHoverCursor(const std::optional<QCursor>& cursor) {
  hoverCursor = cursor;
  if (widget() != nullptr) ApplyCursor();
  return *this;
}

CLinkLabel::Opener CLinkLabel::SetOpener(Opener opener) {
  return std::exchange(CurrentOpener(), std::move(opener));
}

bool CLinkLabel::WidgetEvent(QEvent& event) {
  switch (event.type()) {
    case QEvent::Show:
      FitText();
      ApplyCursor();
      return false;
    case QEvent::Paint:
      Paint();
      return true;
    case QEvent::MouseButtonPress:
      // On the press, not the release: where the button comes up does not
      // matter. The control still gets the press afterwards.
      if (static_cast<QMouseEvent&>(event).button() == Qt::LeftButton) {
        // No exception may leave an event filter for Qt's event loop.
        RunReportingErrors([this] {
          const std::string address = GetWindowText();
          const Opener& open = CurrentOpener();
          if (open && !open(address)) ReportUnopened(address);
        });
      }
      return false;
    default:
      return false;
  }
}

void CLinkLabel::Repaint() {
  if (widget() != nullptr) RedrawWindow();
}

void CLinkLabel::Paint() {
  QWidget* w = widget();
  QPainter painter(w);
  painter.fillRect(w->rect(), backgroundBrush);
  painter.setFont(labelFont);
  painter.setPen(textColor);
  painter.drawText(w->rect(), static_cast<int>(LabelAlignment(w)) | Qt::TextSingleLine,
                   LabelText(w));
}

void CLinkLabel::ApplyCursor() {
  if (hoverCursor) {
    widget()->setCursor(*hoverCursor);
  } else {
    widget()->unsetCursor();
  }
}

// The link's font is the desktop's, not the dialog's, so its text may be
// wider than the control the template gives it: widen the control about its
// centre rather than cut the address.
void CLinkLabel::FitText() {
  QWidget* w = widget();
  const QFontMetrics metrics(labelFont);
  const int needed = metrics.horizontalAdvance(LabelText(w)) + 2;
  const int neededHeight = metrics.height();
  QRect area = w->geometry();
  if (needed > area.width()) {
    const int grow = needed - area.width();
    area.adjust(-grow / 2, 0, grow - grow / 2, 0);
  }
  if (neededHeight > area.height()) area.setHeight(neededHeight);
  if (area != w->geometry()) w->setGeometry(area);
}

}  // namespace tavrik
