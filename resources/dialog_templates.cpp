/*
 * Holds the layouts of the main window and the About box as constant tables and finds one by its
 * resource number. A control's row gives its id, kind and text, then x, y, width, height and style
 * flags. Each dialog has its own array of rows, and kTemplates ties that array to the dialog's
 * number, title, size and font. FindDialogTemplate returns a pointer into kTemplates, so no
 * template is built or freed at run time. Rows with IDC_STATIC share one id and cannot be told
 * apart by it.
 */
#include "resources/dialog_templates.h"

#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "tavrik_version.h"

namespace tavrik {
namespace {

using K = ControlKind;
using namespace ctl;

// Template 102: the main window.
constexpr ControlTemplate kMainControls[] = {
    {IDC_STATIC, K::GroupBox, " Podešavanja ", 7, 7, 306, 90, 0},
    {IDC_STATIC, K::StaticText, "Vrsta &pretvaranja", 16, 18, 54, 8, kAlignLeft},
    // Filled by the window from the registry of conversions.
    {IDC_KIND, K::ComboBox, "", 16, 29, 144, 89, kDropDownList | kVScroll | kTabStop},
    {IDC_STATIC, K::StaticText, "&Ime datoteke", 166, 18, 42, 8, kAlignLeft},
    {IDC_FILE_NAME, K::Edit, "", 166, 29, 138, 13, kAutoHScroll | kStaticEdge | kTabStop},
    {IDC_TAGGED, K::CheckBox, "<> &tagovan tekst", 16, 48, 73, 10, kTabStop},
    {IDC_KEEP_BACKUP, K::CheckBox, "Sačuvaj kopi&ju", 108, 48, 61, 10, kTabStop},
    {IDC_CHOOSE, K::PushButton, "I&zaberi...", 193, 47, 52, 12, kTabStop},
    {IDC_OPEN, K::PushButton, "&Otvori", 252, 47, 52, 12, kTabStop | kDisabled},
    {IDC_ACCURATE, K::CheckBox, "Tač&no preslovljavanje", 16, 62, 150, 10, kTabStop},
    {IDC_CONVERT, K::PushButton, "Ta&vrikuj", 16, 78, 52, 12, kTabStop},
    {IDC_SAVE, K::PushButton, "&Snimi", 75, 78, 52, 12, kTabStop | kDisabled},
    {IDC_SAVE_AS, K::PushButton, "Snimi k&ao...", 134, 78, 52, 12, kTabStop},
    {IDC_ONE_STEP, K::PushButton, "O&djednom...", 193, 78, 52, 12, kTabStop},
    {1, K::PushButton, "&Kraj", 252, 78, 52, 12, kTabStop | kDefaultButton},
    {IDC_PREVIEW, K::RichEdit, "", 13, 113, 294, 101,
     kMultiline | kWantReturn | kVScroll | kHScroll | kDisableNoScroll | kStaticEdge | kTabStop},
    {IDC_STATIC, K::GroupBox, " Pre&gled ", 7, 100, 306, 121, 0},
    // Set by the window: the preview's encoding on the frame's top line,
    // what the last command did, and an offer of a better conversion.
    {IDC_PREVIEW_ENCODING, K::StaticText, "", 200, 100, 104, 8, kAlignRight},
    {IDC_STATUS, K::StaticText, "", 9, 225, 232, 9, kAlignLeft},
    {IDC_OFFER, K::PushButton, "&Uzmi predlog", 246, 223, 67, 12, kTabStop},
};

// Template 100: the About box.
constexpr ControlTemplate kAboutControls[] = {
    {1, K::PushButton, "Hvala!", 40, 143, 45, 14, kTabStop | kDefaultButton},
    {IDC_STATIC, K::StaticText, TAVRIK_TITLE, 17, 83, 89, 8, kAlignCenter},
    {IDC_STATIC, K::GroupBox, " O programu ", 7, 71, 111, 67, kCaptionCentered},
    {IDC_LINK, K::StaticText, kMakerAddress, 25, 122, 73, 8,
     kAlignCenter | kNotify | kGroup},
    {IDC_STATIC, K::Picture, "", 7, 7, 111, 59, kSunken, ":/tavrik/bitmap/134"},
};

// The two numbers after the title are the dialog's width and height in the units of its controls:
// the main group boxes start at 7 and are 306 wide, so they end at 313 and leave a margin of 7
// within 320.
constexpr DialogTemplate kTemplates[] = {
    {IDD_MAIN_DIALOG, TAVRIK_TITLE, 320, 238, "MS Sans Serif", 8, kMainControls, {}},
    {IDD_ABOUTBOX, "O programu", 128, 164, "MS Sans Serif", 8, kAboutControls, {}},
};

}  // namespace

const DialogTemplate* FindDialogTemplate(int id) {
  // Bound by reference, because the address returned must be that of the table's element and not
  // of a loop copy that ends with the call.
  for (const DialogTemplate& t : kTemplates)
    if (t.id == id) return &t;
  return nullptr;
}

}  // namespace tavrik
