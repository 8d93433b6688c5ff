#include "platform/qt/dialog_layout.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "platform/qt/preview_pane.h"

namespace tavrik {
namespace {

// A group box whose mnemonic leads to the first tab stop inside its frame.
class TemplateGroupBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;
  QPointer<QWidget> buddy;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Shortcut && buddy != nullptr) {
      buddy->setFocus(Qt::ShortcutFocusReason);
      return true;
    }
    return QGroupBox::event(e);
  }
};

QString Text(const ControlTemplate& c) { return QString::fromUtf8(c.text); }

QWidget* CreateControl(const ControlTemplate& c, QDialog* dialog) {
  using namespace ctl;
  QWidget* w = nullptr;
  switch (c.kind) {
    case ControlKind::GroupBox: {
      auto* box = new TemplateGroupBox(Text(c), dialog);
      if ((c.styles & kCaptionCentered) != 0) box->setAlignment(Qt::AlignHCenter);
      w = box;
      break;
    }
    case ControlKind::StaticText: {
      auto* label = new QLabel(dialog);
      label->setTextFormat(Qt::PlainText);
      label->setText(Text(c));
      label->setAlignment(((c.styles & kAlignCenter) != 0  ? Qt::AlignHCenter
                           : (c.styles & kAlignRight) != 0 ? Qt::AlignRight
                                                           : Qt::AlignLeft) |
                          Qt::AlignTop);
      // Without the notify style a static control lets mouse input through.
      label->setAttribute(Qt::WA_TransparentForMouseEvents, (c.styles & kNotify) == 0);
      w = label;
      break;
    }
    case ControlKind::Picture: {
      auto* picture = new QLabel(dialog);
      picture->setFrameStyle((c.styles & kSunken) != 0 ? QFrame::Panel | QFrame::Sunken
                                                        : QFrame::NoFrame);
      picture->setAlignment(Qt::AlignCenter);
      const QPixmap pixmap(c.image != nullptr ? QString::fromUtf8(c.image) : QString());
      if (!pixmap.isNull()) picture->setPixmap(pixmap);
      w = picture;
      break;
    }
    case ControlKind::ComboBox: {
      auto* combo = new QComboBox(dialog);
      combo->setEditable((c.styles & kDropDownList) == 0);
      w = combo;
      break;
    }
    case ControlKind::Edit: {
      auto* edit = new QLineEdit(dialog);
      edit->setFrame(true);
      w = edit;
      break;
    }
    case ControlKind::CheckBox:
      w = new QCheckBox(Text(c), dialog);
      break;
    case ControlKind::PushButton: {
      auto* button = new QPushButton(Text(c), dialog);
      button->setAutoDefault(true);
      button->setDefault((c.styles & kDefaultButton) != 0);
      w = button;
      break;
    }
    case ControlKind::RichEdit: {
      auto* pane = new CPreviewPane(dialog);
      const bool keepBars = (c.styles & kDisableNoScroll) != 0;
      pane->setVerticalScrollBarPolicy((c.styles & kVScroll) == 0 ? Qt::ScrollBarAlwaysOff
                                       : keepBars               ? Qt::ScrollBarAlwaysOn
                                                                : Qt::ScrollBarAsNeeded);
      pane->setHorizontalScrollBarPolicy((c.styles & kHScroll) == 0 ? Qt::ScrollBarAlwaysOff
                                         : keepBars               ? Qt::ScrollBarAlwaysOn
                                                                  : Qt::ScrollBarAsNeeded);
      pane->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
      w = pane;
      break;
    }
  }
  if ((c.styles & kDisabled) != 0) w->setEnabled(false);
  if ((c.styles & kTabStop) == 0 && w->focusPolicy() != Qt::NoFocus)
    w->setFocusPolicy(Qt::ClickFocus);
  w->setProperty("tavrikControlId", c.id);
  if (c.id != -1) w->setObjectName(QStringLiteral("control%1").arg(c.id));
  return w;
}

// The closed height of a combo box: its dropped-down height is in the template.
int ComboHeight(QComboBox* combo) { return combo->sizeHint().height(); }

void Place(BuiltDialog& built, const DialogTemplate& tpl, QDialog* dialog) {
  const DialogUnits& u = built.units;
  for (const BuiltControl& b : built.controls) {
    const ControlTemplate& c = *b.tpl;
    QRect r(u.X(c.x), u.Y(c.y), u.X(c.cx), u.Y(c.cy));
    if (auto* combo = qobject_cast<QComboBox*>(b.widget)) {
      r.setHeight(ComboHeight(combo));
    } else if (auto* picture = qobject_cast<QLabel*>(b.widget);
               picture != nullptr && c.kind == ControlKind::Picture) {
      // A picture control takes its bitmap's size.
      if (const QPixmap pixmap = picture->pixmap(); !pixmap.isNull())
        r.setSize(pixmap.size() + QSize(2, 2) * picture->frameWidth());
    }
    b.widget->setGeometry(r);
  }
  dialog->setFixedSize(u.X(tpl.cx), u.Y(tpl.cy));
}

// By how much the dialog units would have to grow for every text to fit.
struct FitScale {
  double x = 1;
  double y = 1;
};

// The room a control's text needs, the control's frame and padding
// included; 0 where the text sets no bound.
QSize TextNeed(const BuiltControl& b, std::span<const ComboItems> comboItems) {
  const ControlTemplate& c = *b.tpl;
  QWidget* w = b.widget;
  const QFontMetrics fm(w->font());
  switch (c.kind) {
    case ControlKind::StaticText:
      return w->sizeHint();
    case ControlKind::CheckBox:
      // The box's own hint adds a margin above and below the text.
      return {w->sizeHint().width(), fm.height()};
    case ControlKind::PushButton: {
      auto* button = static_cast<QPushButton*>(w);
      QStyleOptionButton opt;
      opt.initFrom(button);
      opt.rect = QRect(QPoint(0, 0), w->size());
      opt.features = QStyleOptionButton::AutoDefaultButton;
      const QRect inside =
          button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
      const QSize text = fm.size(Qt::TextShowMnemonic, button->text());
      return {text.width() + w->width() - inside.width(), text.height() + w->height() - inside.height()};
    }
    case ControlKind::GroupBox:
      return {fm.horizontalAdvance(static_cast<QGroupBox*>(w)->title()) + 2 * fm.height(), 0};
    case ControlKind::ComboBox: {
      // Measured with every entry the template fills it with.
      QComboBox probe;
      probe.setFont(w->font());
      for (const ComboItems& items : comboItems)
        if (items.controlId == c.id)
          for (const char* item : items.items) probe.addItem(QString::fromUtf8(item));
      return {probe.sizeHint().width(), 0};
    }
    default:
      return {0, 0};
  }
}

// Widens a control whose text needs more room, into free space beside it
// (both ways for centred text), staying inside its group box and the
// dialog. False when there is no such room.
bool Widen(BuiltDialog& built, std::size_t index, int width, const QRect& client) {
  const BuiltControl& b = built.controls[index];
  const QRect old = b.widget->geometry();
  QRect grown = old;
  if ((b.tpl->styles & ctl::kAlignCenter) != 0) {
    grown.setLeft(old.left() - (width - old.width()) / 2);
  }
  grown.setWidth(width);
  if (!client.contains(grown)) return false;
  for (std::size_t k = 0; k < built.controls.size(); ++k) {
    if (k == index) continue;
    const QRect other = built.controls[k].widget->geometry();
    if (built.controls[k].tpl->kind == ControlKind::GroupBox) {
      if (other.contains(old) && !other.adjusted(2, 0, -2, 0).contains(grown)) return false;
    } else if (other.adjusted(-2, 0, 2, 0).intersects(grown)) {
      return false;
    }
  }
  b.widget->setGeometry(grown);
  return true;
}

// Makes room for every text; returns by how much the dialog units would
// have to grow where widening a control was not enough (1 when it was).
FitScale Fit(BuiltDialog& built, const QRect& client) {
  FitScale need;
  for (std::size_t i = 0; i < built.controls.size(); ++i) {
    QWidget* w = built.controls[i].widget;
    const QSize text = TextNeed(built.controls[i], built.comboItems);
    if (text.width() > w->width() && !Widen(built, i, text.width(), client))
      need.x = std::max(need.x, text.width() / double(std::max(1, w->width())));
    if (text.height() > w->height())
      need.y = std::max(need.y, text.height() / double(std::max(1, w->height())));
  }
  return need;
}

}  // namespace

int DialogUnits::X(int dlu) const { return static_cast<int>(std::lround(dlu * baseX / 4.0)); }
int DialogUnits::Y(int dlu) const { return static_cast<int>(std::lround(dlu * baseY / 8.0)); }

DialogUnits BaseUnits(const QFont& font) {
  const QFontMetrics fm(font);
  const int cx = fm.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  DialogUnits u;
  u.baseX = (cx / 26 + 1) / 2;
  u.baseY = fm.height();
  return u;
}

BuiltDialog BuildDialog(QDialog* dialog, const DialogTemplate& tpl) {
  BuiltDialog built;
  built.comboItems = tpl.comboItems;
  built.font = QApplication::font();
  dialog->setFont(built.font);
  for (const ControlTemplate& c : tpl.controls)
    built.controls.push_back({&c, CreateControl(c, dialog)});

  for (std::size_t i = 0; i < built.controls.size(); ++i) {
    const BuiltControl& b = built.controls[i];
    if (b.tpl->kind != ControlKind::StaticText || QString::fromUtf8(b.tpl->text).indexOf('&') < 0)
      continue;
    // A label's mnemonic leads to the next tab stop in template order.
    for (std::size_t k = i + 1; k < built.controls.size(); ++k) {
      if ((built.controls[k].tpl->styles & ctl::kTabStop) != 0) {
        static_cast<QLabel*>(b.widget)->setBuddy(built.controls[k].widget);
        break;
      }
    }
  }

  // The template's font has no counterpart here. Dialog units come from the
  // desktop's font; a text that does not fit widens its control where there
  // is room, else the texts take the font's condensed face, and failing
  // that the dialog units grow until every text fits.
  const QFont desktop = QApplication::font();
  built.units = BaseUnits(desktop);
  const auto tryFont = [&](const QFont& font) {
    built.font = font;
    dialog->setFont(font);
    Place(built, tpl, dialog);
    const FitScale fit = Fit(built, QRect(QPoint(0, 0), dialog->size()));
    return fit.x <= 1 && fit.y <= 1;
  };
  QFont condensed = desktop;
  condensed.setStretch(QFont::SemiCondensed);
  if (!tryFont(desktop) && !tryFont(condensed)) {
    built.font = desktop;
    dialog->setFont(desktop);
    for (int round = 0; round < 8; ++round) {
      Place(built, tpl, dialog);
      const FitScale fit = Fit(built, QRect(QPoint(0, 0), dialog->size()));
      if (fit.x <= 1 && fit.y <= 1) break;
      built.units.baseX *= std::max(1.0, fit.x) * 1.01;
      built.units.baseY *= std::max(1.0, fit.y) * 1.01;
    }
  }
  for (const BuiltControl& b : built.controls) {
    if (b.tpl->kind != ControlKind::GroupBox) continue;
    // Group boxes frame their sibling controls: keep them underneath, and let
    // a caption mnemonic lead to the first tab stop inside the frame.
    b.widget->lower();
    auto* box = static_cast<TemplateGroupBox*>(b.widget);
    for (const BuiltControl& inner : built.controls) {
      if ((inner.tpl->styles & ctl::kTabStop) != 0 &&
          box->geometry().contains(inner.widget->geometry())) {
        box->buddy = inner.widget;
        break;
      }
    }
  }
  return built;
}

}  // namespace tavrik
