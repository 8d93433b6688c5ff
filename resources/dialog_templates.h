// The program's dialog templates (the types are the dialog layer's).
#pragma once

#include "platform/qt/dialog_template.h"

namespace tavrik {

// The template of a resource number, or nullptr.
const DialogTemplate* FindDialogTemplate(int id);

}  // namespace tavrik
