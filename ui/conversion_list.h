// The window's list of conversions, taken from the registry: the seven of
// the settings record first, then the registry's other conversions meant
// for the window. The main window's template gets it as its list.
#pragma once

#include <span>

#include "engine/registry.h"
#include "platform/qt/dialog_template.h"

namespace tavrik {

// In list order.
std::span<const ConversionEntry* const> WindowConversions();

// The list index of a conversion number, or -1 when the list lacks it.
int ListIndexOf(ConversionKind number);

// Template 102 with the list filled from the registry.
const DialogTemplate& MainWindowTemplate();

}  // namespace tavrik
