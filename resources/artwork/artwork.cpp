#include "resources/artwork/artwork.h"

#include <QBitmap>
#include <QImage>
#include <QImageReader>
#include <QString>

#include "resources/resource_ids.h"

namespace tavrik {

namespace {
constexpr int kWindowIconSizes[] = {16, 32, 48};
constexpr int kHandHotX = 6;
constexpr int kHandHotY = 0;
}  // namespace

QIcon LoadIconResource(int id) {
  QIcon icon;
  if (id != IDR_MAINFRAME) return icon;
  // Read as the PNG they are: left to find out by itself, Qt loads every
  // image plug-in first, a good part of the window's start.
  for (int size : kWindowIconSizes) {
    QImageReader reader(QString(":/tavrik/icon/128/%1").arg(size), "PNG");
    reader.setAutoDetectImageFormat(false);
    icon.addPixmap(QPixmap::fromImage(reader.read()));
  }
  return icon;
}

QPixmap LoadBitmapResource(int id) {
  if (id != IDB_ABOUT) return {};
  return QPixmap(QStringLiteral(":/tavrik/bitmap/134"));
}

std::optional<QCursor> LoadCursorResource(int id) {
  if (id != IDC_HAND) return std::nullopt;
  const QImage hand(QStringLiteral(":/tavrik/cursor/137"));
  if (hand.isNull()) return std::nullopt;
  // A two-colour cursor as the desktop's core cursors are: black where the
  // drawing is black, white where it is white, nothing where it is empty.
  QImage ink(hand.size(), QImage::Format_RGB32);
  QImage shape(hand.size(), QImage::Format_RGB32);
  for (int y = 0; y < hand.height(); ++y) {
    for (int x = 0; x < hand.width(); ++x) {
      const QRgb pixel = hand.pixel(x, y);
      const bool opaque = qAlpha(pixel) >= 128;
      const bool black = opaque && qGray(pixel) < 128;
      ink.setPixel(x, y, black ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
      shape.setPixel(x, y, opaque ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
  }
  const auto flags = Qt::MonoOnly | Qt::ThresholdDither;
  return QCursor(QBitmap::fromImage(ink, flags), QBitmap::fromImage(shape, flags), kHandHotX,
                 kHandHotY);
}

}  // namespace tavrik
