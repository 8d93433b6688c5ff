// Dialog templates as plain data, the form the application hands its
// dialogs to the layer in: the window's caption, size and font, and each
// control's id, kind, text, position, size and styles, in template order
// (which is also the tab order). Positions and sizes are dialog units.
// Texts are UTF-8.
#pragma once

#include <span>

namespace tavrik {

enum class ControlKind {
  GroupBox,
  StaticText,
  ComboBox,
  Edit,
  CheckBox,
  PushButton,
  RichEdit,
  Picture,
};

// Control styles the layer honours.
namespace ctl {
inline constexpr unsigned kTabStop = 1u << 0;
inline constexpr unsigned kGroup = 1u << 1;            // starts a group
inline constexpr unsigned kDisabled = 1u << 2;
inline constexpr unsigned kDefaultButton = 1u << 3;
inline constexpr unsigned kAlignLeft = 1u << 4;
inline constexpr unsigned kAlignCenter = 1u << 5;
inline constexpr unsigned kNotify = 1u << 6;           // static takes mouse input
inline constexpr unsigned kStaticEdge = 1u << 7;
inline constexpr unsigned kSunken = 1u << 8;
inline constexpr unsigned kAutoHScroll = 1u << 9;
inline constexpr unsigned kMultiline = 1u << 10;
inline constexpr unsigned kWantReturn = 1u << 11;      // Enter inserts a line break
inline constexpr unsigned kVScroll = 1u << 12;
inline constexpr unsigned kHScroll = 1u << 13;
inline constexpr unsigned kDisableNoScroll = 1u << 14; // scroll bars stay visible
inline constexpr unsigned kDropDownList = 1u << 15;    // no typing
inline constexpr unsigned kCaptionCentered = 1u << 16; // group box caption
inline constexpr unsigned kAlignRight = 1u << 17;
}  // namespace ctl

// The id of controls nobody addresses (labels, group boxes, pictures).
inline constexpr int kNoControlId = -1;

struct ControlTemplate {
  int id;  // kNoControlId for none
  ControlKind kind;
  const char* text;  // caption; for a Picture, empty
  int x, y, cx, cy;  // dialog units; a combo box's cy is its dropped-down height
  unsigned styles;
  const char* image = nullptr;  // a Picture's image: a Qt resource path
};

// Entries a combo box is filled with when the dialog initialises.
struct ComboItems {
  int controlId;
  std::span<const char* const> items;
};

struct DialogTemplate {
  int id;
  const char* caption;
  int cx, cy;  // dialog units
  const char* fontFace;
  int fontPointSize;
  std::span<const ControlTemplate> controls;
  std::span<const ComboItems> comboItems;
};

}  // namespace tavrik
