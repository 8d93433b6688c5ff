// The encodings the preview pane shows text in, built from the engine's
// knowledge of the code pages, with the names the window gives them.
#pragma once

#include "engine/code_page_text.h"
#include "engine/convert.h"
#include "platform/qt/text_encoding.h"

namespace tavrik {

const TextEncoding& PaneEncoding(CodePage page);
const TextEncoding& Utf8PaneEncoding();

// What a conversion kind reads and what it writes.
const TextEncoding& SourcePaneEncoding(ConversionKind kind);
const TextEncoding& TargetPaneEncoding(ConversionKind kind);

}  // namespace tavrik
