// The encodings the preview pane shows text in, built from the engine's
// knowledge of the code pages, with the names the window gives them.
#pragma once

#include "engine/convert.h"
#include "engine/encoding.h"
#include "platform/qt/text_encoding.h"

namespace tavrik {

const TextEncoding& PaneEncoding(Encoding encoding);

// What a conversion reads and what it writes; CP1250 for a number the
// registry does not know.
const TextEncoding& SourcePaneEncoding(ConversionKind kind);
const TextEncoding& TargetPaneEncoding(ConversionKind kind);

}  // namespace tavrik
