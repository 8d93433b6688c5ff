// Draws the program's pictures at build time: icon 128 at the sizes given on
// the command line and bitmap 134 (the About box picture). Everything is
// plain geometry, so the output does not depend on the fonts of the machine.
//
// usage: make_artwork OUTPUT_DIR SIZE...
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

const QColor kRed(0xC6, 0x36, 0x3C);
const QColor kBlue(0x0C, 0x40, 0x76);
const QColor kInk(0x22, 0x22, 0x2A);
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kRule(0xB8, 0xC0, 0xCC);

// An arrow along y from x0 to x1 (either direction), with a triangular head
// at x1.
void DrawArrow(QPainter& p, qreal x0, qreal x1, qreal y, qreal width,
               qreal head, const QColor& colour) {
  const qreal dir = x1 > x0 ? 1.0 : -1.0;
  const qreal base = x1 - dir * head;
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(x0, y), QPointF(base + dir * 0.5, y));
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(QPolygonF({QPointF(base, y - head * 0.75),
                           QPointF(x1, y),
                           QPointF(base, y + head * 0.75)}));
}

// At 16 pixels antialiased shapes blur, so the small icon is set pixel by
// pixel: the same tile and arrows, aligned to the grid.
QImage DrawSmallIcon() {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  const QColor edge = kBlue.darker(160);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool cornerX = x == 0 || x == 15;
      const bool cornerY = y == 0 || y == 15;
      if (cornerX && cornerY) continue;
      const bool border = cornerX || cornerY;
      const QColor fill = x + y < 15 ? kRed : kBlue;
      image.setPixelColor(x, y, border ? (x + y < 15 ? kRed.darker(150) : edge)
                                       : fill);
    }
  }
  auto white = [&](int x, int y0, int y1) {
    for (int y = y0; y <= y1; ++y) image.setPixelColor(x, y, kPaper);
  };
  for (int x = 3; x <= 9; ++x) white(x, 5, 6);  // upper shaft
  white(10, 3, 8);
  white(11, 4, 7);
  white(12, 5, 6);
  for (int x = 6; x <= 12; ++x) white(x, 10, 11);  // lower shaft
  white(5, 8, 13);
  white(4, 9, 12);
  white(3, 10, 11);
  return image;
}

// Icon 128: a tile split between the red and the blue of the Serbian
// tricolour, with two white arrows that stand for the conversion. Designed on
// a 48-unit grid and scaled.
QImage DrawIcon(int size) {
  if (size == 16) return DrawSmallIcon();
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 48.0, size / 48.0);

  QPainterPath tile;
  tile.addRoundedRect(QRectF(2, 2, 44, 44), 8, 8);
  p.setClipPath(tile);
  p.fillRect(QRectF(0, 0, 48, 48), kBlue);
  p.setPen(Qt::NoPen);
  p.setBrush(kRed);
  p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(48, 0), QPointF(0, 48)}));
  p.setClipping(false);

  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0, 0, 0, 90), 1.5));
  p.drawPath(tile);

  // shafts of 6 units at y 15 and 33 land on whole pixels at 24, 32 and 48
  DrawArrow(p, 9, 40, 15, 6, 10, kPaper);
  DrawArrow(p, 39, 8, 33, 6, 10, kPaper);
  return image;
}

// A sheet of paper with a folded corner and a few ruled lines under the
// letters.
void DrawSheet(QPainter& p, const QRectF& r) {
  const qreal fold = 9;
  QPolygonF sheet({r.topLeft(), QPointF(r.right() - fold, r.top()),
                   QPointF(r.right(), r.top() + fold), r.bottomRight(),
                   r.bottomLeft()});
  p.setPen(QPen(QColor(0x7A, 0x84, 0x94), 1));
  p.setBrush(kPaper);
  p.drawPolygon(sheet);
  p.setBrush(QColor(0xE2, 0xE7, 0xEE));
  p.drawPolygon(QPolygonF({QPointF(r.right() - fold, r.top()),
                           QPointF(r.right() - fold, r.top() + fold),
                           QPointF(r.right(), r.top() + fold)}));
  p.setPen(QPen(kRule, 2, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 3; ++i) {
    const qreal y = r.bottom() - 20 + i * 6;
    const qreal end = i == 2 ? r.center().x() + 4 : r.right() - 9;
    p.drawLine(QPointF(r.left() + 8, y), QPointF(end, y));
  }
}

// Bitmap 134: "Lj" on a Latin sheet becomes "Љ" on a Cyrillic one, the
// digraph folding that sets this converter apart.
QImage DrawAboutPicture() {
  QImage image(164, 94, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  QLinearGradient sky(0, 0, 0, 94);
  sky.setColorAt(0, QColor(0xF5, 0xF7, 0xFB));
  sky.setColorAt(1, QColor(0xD9, 0xE2, 0xF0));
  p.fillRect(image.rect(), sky);

  const QRectF left(14, 10, 48, 70);
  const QRectF right(102, 10, 48, 70);
  DrawSheet(p, left);
  DrawSheet(p, right);

  QPen ink(kInk, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setBrush(Qt::NoBrush);
  p.setPen(ink);

  // L and j
  QPainterPath latin;
  latin.moveTo(25, 24);
  latin.lineTo(25, 50);
  latin.lineTo(37, 50);
  latin.moveTo(45, 33);
  latin.lineTo(45, 53);
  latin.quadTo(45, 58, 39, 58);
  p.drawPath(latin);
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawEllipse(QPointF(45, 26.5), 2.2, 2.2);

  // Љ: the Л with its bent leg, then the soft-sign bowl on its right stem
  p.setBrush(Qt::NoBrush);
  p.setPen(ink);
  QPainterPath cyrillic;
  cyrillic.moveTo(110, 50);
  cyrillic.quadTo(115, 48, 115, 24);
  cyrillic.lineTo(127, 24);
  cyrillic.lineTo(127, 50);
  cyrillic.lineTo(134, 50);
  cyrillic.cubicTo(142, 50, 142, 37, 134, 37);
  cyrillic.lineTo(127, 37);
  p.drawPath(cyrillic);

  DrawArrow(p, 69, 95, 38, 3.5, 7, kRed);
  DrawArrow(p, 95, 69, 52, 3.5, 7, kBlue);

  // the tricolour as a thin band at the foot
  p.setPen(Qt::NoPen);
  p.fillRect(QRectF(0, 86, 164, 3), kRed);
  p.fillRect(QRectF(0, 89, 164, 3), kBlue);
  p.fillRect(QRectF(0, 92, 164, 2), kPaper);
  return image;
}

bool Save(const QImage& image, const QDir& dir, const QString& name) {
  const QString path = dir.filePath(name);
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "make_artwork: cannot write %s\n",
                 path.toLocal8Bit().constData());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_artwork OUTPUT_DIR SIZE...\n");
    return 2;
  }
  QDir dir(QString::fromLocal8Bit(argv[1]));
  if (!dir.mkpath(".")) {
    std::fprintf(stderr, "make_artwork: cannot create %s\n", argv[1]);
    return 1;
  }
  bool ok = Save(DrawAboutPicture(), dir, "bitmap134.png");
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 8 || size > 1024) {
      std::fprintf(stderr, "make_artwork: bad icon size %s\n", argv[i]);
      return 2;
    }
    ok = Save(DrawIcon(size), dir, QString("icon128-%1.png").arg(size)) && ok;
  }
  return ok ? 0 : 1;
}
