// The program's pictures by resource number, as Qt objects. The pictures are
// compiled into the program; nothing is read from disk.
#pragma once

#include <optional>

#include <QCursor>
#include <QIcon>
#include <QPixmap>

namespace tavrik {

// Icon 128 with its 16, 32 and 48 pixel images (others ids: a null icon).
QIcon LoadIconResource(int id);

// Bitmap 134 (164x94), or a null pixmap for other ids.
QPixmap LoadBitmapResource(int id);

// Cursor 137, the pointing hand with its hot spot at the fingertip (6, 0);
// nothing for other ids.
std::optional<QCursor> LoadCursorResource(int id);

}  // namespace tavrik
