// Builds a dialog's controls from its template and lays them out in dialog
// units measured on the dialog's font, choosing the font so that no text is
// cut. Internal to the layer.
#pragma once

#include <span>
#include <vector>

#include <QFont>

#include "platform/qt/dialog_template.h"

class QDialog;
class QWidget;

namespace tavrik {

// Pixels per dialog unit: x = base X / 4, y = base Y / 8.
struct DialogUnits {
  double baseX = 0;
  double baseY = 0;
  int X(int dlu) const;
  int Y(int dlu) const;
};

// Base units of a font the way dialog units are defined: the average width
// of the 52 Latin letters, rounded, and the font's height.
DialogUnits BaseUnits(const QFont& font);

struct BuiltControl {
  const ControlTemplate* tpl;
  QWidget* widget;
};

struct BuiltDialog {
  std::vector<BuiltControl> controls;  // in template order
  std::span<const ComboItems> comboItems;
  QFont font;
  DialogUnits units;
};

// Creates the controls on dialog in template order (their tab order), sets
// the dialog's font, geometry and fixed size, and wires the labels' and
// group boxes' mnemonics.
BuiltDialog BuildDialog(QDialog* dialog, const DialogTemplate& tpl);

}  // namespace tavrik
