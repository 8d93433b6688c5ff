/*
 * Builds the list once, on first use, and answers all three public functions from that one object,
 * so an index found here fits both the entries and the template's texts.
 */
#include "ui/conversion_list.h"

#include <vector>

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

namespace tavrik {
namespace {

struct List {
  std::vector<const ConversionEntry*> entries;
  std::vector<const char*> texts;
  ComboItems items[1];
  DialogTemplate tpl;
};

// Filled in place: the template's list points into the object itself.
void Fill(List& l) {
  // Numbers below kKindCount go in whatever their inWindow says.
  for (const ConversionEntry& entry : Conversions())
    if (entry.number < kKindCount) l.entries.push_back(&entry);
  for (const ConversionEntry& entry : Conversions())
    if (entry.number >= kKindCount && entry.inWindow) l.entries.push_back(&entry);
  // Runs once the order is settled, so texts[i] belongs to entries[i].
  for (const ConversionEntry* entry : l.entries) l.texts.push_back(entry->listText);
  l.items[0] = {IDC_KIND, l.texts};
  l.tpl = *FindDialogTemplate(IDD_MAIN_DIALOG);
  l.tpl.comboItems = l.items;
}

const List& TheList() {
  static List list;
  // The static's initializer runs Fill on the first call only, when list already has its final
  // address.
  static const bool filled = (Fill(list), true);
  (void)filled;
  return list;
}

}  // namespace

std::span<const ConversionEntry* const> WindowConversions() { return TheList().entries; }

int ListIndexOf(ConversionKind number) {
  const auto& entries = TheList().entries;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i]->number == number) return static_cast<int>(i);
  return -1;
}

const DialogTemplate& MainWindowTemplate() { return TheList().tpl; }

}  // namespace tavrik
