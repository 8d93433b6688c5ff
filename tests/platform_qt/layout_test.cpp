// The window's layout: dialog units from the font, proportions kept at any
// font, and no text cut at the fonts a desktop may give.
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

#include "resources/dialog_templates.h"
#include "test_dialog.h"

namespace tavrik::test {
namespace {

// Runs a dialog of the template under a desktop font and checks it.
void WithDialog(int templateId, const QFont& font, const std::function<void(TestDialog&)>& check) {
  // The font belongs to the whole application, so it is set before the dialog is built and put
  // back after the run. Otherwise later tests would be laid out in this one's font.
  const QFont saved = QApplication::font();
  QApplication::setFont(font);
  TestDialog dialog(templateId);
  dialog.script = [&](TestDialog& d) {
    check(d);
    d.EndDialog(IDOK);
  };
  dialog.DoModal();
  QApplication::setFont(saved);
}

QFont Font(const char* family, int points) {
  QFont font(QString::fromLatin1(family), points);
  return font;
}

// Fonts a desktop may give (made once the application exists).
std::vector<QFont> DesktopFonts() {
  return {QApplication::font(),        Font("DejaVu Sans", 9),  Font("DejaVu Sans", 12),
          Font("DejaVu Sans", 20),     Font("DejaVu Serif", 10), Font("DejaVu Sans Mono", 10),
          Font("DejaVu Sans", 7)};
}

TEST(Layout, ControlsKeepTheTemplateProportionsAtEveryFont) {
  const DialogTemplate& tpl = *FindDialogTemplate(IDD_MAIN_DIALOG);
  // Kept outside the loop to compare one font size with the next. The sizes must stay in ascending
  // order, as each window has to be wider than the one before.
  int previousWidth = 0;
  for (int points : {9, 12, 16, 24}) {
    WithDialog(IDD_MAIN_DIALOG, Font("DejaVu Sans", points), [&](TestDialog& d) {
      const QSize size = d.dialogWidget()->size();
      EXPECT_GT(size.width(), previousWidth) << points << " pt";
      previousWidth = size.width();
      // Pixels per template unit are measured from the window itself, so a window widened to fit
      // its texts still passes if its controls were widened alike. With 320 units in 640 pixels,
      // px is 2, and a control at x = 10 belongs at 20, give or take 1.5 for rounding.
      const double px = size.width() / double(tpl.cx), py = size.height() / double(tpl.cy);
      for (const ControlTemplate& c : tpl.controls) {
        // This id is the customary one for controls nobody addresses, so a lookup by it cannot
        // pick out a particular one.
        if (c.id == IDC_STATIC) continue;
        const QRect r = d.Item(c.id)->geometry();
        EXPECT_NEAR(r.x(), c.x * px, 1.5) << c.id << " at " << points << " pt";
        EXPECT_NEAR(r.y(), c.y * py, 1.5) << c.id;
        EXPECT_NEAR(r.width(), c.cx * px, 1.5) << c.id;
        // In Windows dialog templates the height of a combo box includes its dropped-down list, so
        // it does not describe the closed control.
        if (c.kind != ControlKind::ComboBox) {
          EXPECT_NEAR(r.height(), c.cy * py, 1.5) << c.id;
        }
      }
    });
  }
}

TEST(Layout, DialogUnitsComeFromTheFontMetrics) {
  WithDialog(IDD_MAIN_DIALOG, Font("DejaVu Sans", 9), [](TestDialog& d) {
    const QFontMetrics fm(d.dialogWidget()->font());
    const int cx = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The mean width of the 52 letters, rounded to the nearest pixel in integers: cx / 26 is twice
    // the mean, and adding 1 before halving rounds it. A cx of 370 gives 14 and then 7; 390 gives
    // 15 and then 8.
    const int baseX = (cx / 26 + 1) / 2;
    const int baseY = fm.height();
    const QSize size = d.dialogWidget()->size();
    // Widened beyond the font's units only when no face of it fits the texts.
    EXPECT_GE(size.width(), std::lround(320 * baseX / 4.0));
    // A horizontal unit is a quarter of baseX and a vertical one an eighth of baseY. The height
    // must match exactly: with baseY = 15, 238 units make 446.25, so 446 pixels.
    EXPECT_EQ(size.height(), std::lround(238 * baseY / 8.0));
  });
}

// Every text a control shows has room in it.
void ExpectNoTextCut(TestDialog& d, const QString& fontName) {
  for (QWidget* w : d.dialogWidget()->findChildren<QWidget*>()) {
    // Hidden widgets show no text, so their size does not matter.
    if (!w->isVisible()) continue;
    const QRect r = w->geometry();
    if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && !label->text().isEmpty()) {
      EXPECT_LE(label->sizeHint().width(), r.width()) << label->text().toStdString() << " " << fontName.toStdString();
      EXPECT_LE(label->sizeHint().height(), r.height()) << label->text().toStdString();
    } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
      EXPECT_LE(box->sizeHint().width(), r.width()) << box->text().toStdString() << " " << fontName.toStdString();
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
      QStyleOptionButton opt;
      opt.initFrom(button);
      opt.rect = QRect(QPoint(), r.size());
      // The room for the text is what the style leaves inside the button's frame, not the whole
      // button.
      const QRect inside = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
      // TextShowMnemonic keeps the ampersand that marks the mnemonic from being counted as a
      // visible character.
      const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
      EXPECT_LE(text.width(), inside.width()) << button->text().toStdString() << " " << fontName.toStdString();
      EXPECT_LE(text.height(), inside.height()) << button->text().toStdString();
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      for (int i = 0; i < combo->count(); ++i) {
        // A combo box holding just this entry, in the same font, tells how much width the entry
        // needs with the frame and arrow, and lets a failure name the entry.
        QComboBox probe;
        probe.setFont(combo->font());
        probe.addItem(combo->itemText(i));
        EXPECT_LE(probe.sizeHint().width(), r.width()) << combo->itemText(i).toStdString() << " " << fontName.toStdString();
      }
    }
  }
}

TEST(Layout, NoTextIsCutInEitherDialog) {
  for (int templateId : {IDD_MAIN_DIALOG, IDD_ABOUTBOX})
    for (const QFont& font : DesktopFonts())
      WithDialog(templateId, font, [&](TestDialog& d) { ExpectNoTextCut(d, font.toString()); });
}

TEST(Layout, GroupBoxesLieBelowTheControlsTheyFrame) {
  // A default-constructed QFont is the application's own font, so this run leaves the font as it
  // is.
  WithDialog(IDD_MAIN_DIALOG, QFont(), [](TestDialog& d) {
    const QObjectList& children = d.dialogWidget()->children();
    // Stacking order is the children's order: group boxes first.
    bool seenOther = false;
    for (QObject* child : children) {
      if (!child->isWidgetType()) continue;
      if (qobject_cast<QGroupBox*>(child)) {
        // Once a control of another kind has been seen, a later group box fails: box, box, edit
        // passes, while box, edit, box fails at the last one.
        EXPECT_FALSE(seenOther) << "a group box above a control";
      } else {
        seenOther = true;
      }
    }
  });
}

}  // namespace
}  // namespace tavrik::test
