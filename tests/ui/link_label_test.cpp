// The link label on its own, attached to a plain label: its painting, its
// cursor, and the press that opens the address.
#include <QApplication>
#include <QBitmap>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/open_recorder.h"
#include "ui/link_label.h"

using namespace tavrik;
using tavrik::test::OpenRecorder;

namespace {

const QColor kBlue(0, 0, 255);
const char kAddress[] = "www.tavrik.example";

bool IsBlue(QRgb pixel) { return qRed(pixel) < 90 && qGreen(pixel) < 90 && qBlue(pixel) > 200; }

// A window with a label in it, centred as the About box's link is.
struct Window {
  Window() {
    surface.resize(300, 80);
    label = new QLabel(QString::fromLatin1(kAddress), &surface);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setGeometry(40, 20, 220, 24);
    other = new QLabel(QStringLiteral("drugo"), &surface);
    other->setGeometry(40, 50, 220, 20);
  }
  QWidget surface;
  QLabel* label;
  QLabel* other;
};

}  // namespace

class LinkLabelTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { m_savedPalette = QApplication::palette(); }
  void cleanup() { QApplication::setPalette(m_savedPalette); }

  void defaultsComeFromTheDesktop() {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::WindowText, QColor(10, 120, 30));
    palette.setColor(QPalette::Window, QColor(210, 200, 190));
    QApplication::setPalette(palette);
    CLinkLabel link;
    QCOMPARE(link.textColor, QColor(10, 120, 30));
    QCOMPARE(link.backgroundBrush.color(), QColor(210, 200, 190));
    QCOMPARE(link.labelFont, QApplication::font());
    QVERIFY(!link.labelFont.underline());
    QVERIFY(!link.hoverCursor.has_value());
  }

  // Blue and underlined whatever the desktop's text colour, over the face
  // colour the desktop had when the label was made.
  void paintsBlueUnderlinedOverTheFace_data() {
    QTest::addColumn<QColor>("desktopText");
    QTest::addColumn<QColor>("desktopFace");
    QTest::newRow("black on grey") << QColor(0, 0, 0) << QColor(239, 239, 239);
    QTest::newRow("red on beige") << QColor(220, 0, 0) << QColor(245, 235, 215);
    QTest::newRow("white on dark") << QColor(255, 255, 255) << QColor(50, 50, 50);
  }
  void paintsBlueUnderlinedOverTheFace() {
    QFETCH(QColor, desktopText);
    QFETCH(QColor, desktopFace);
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::WindowText, desktopText);
    palette.setColor(QPalette::Window, desktopFace);
    palette.setColor(QPalette::Button, desktopFace);
    QApplication::setPalette(palette);

    Window window;
    CLinkLabel link;
    link.SetLabelColor(kBlue).SetUnderlined(true);
    QVERIFY(link.Attach(window.label));
    window.surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.surface));

    const QImage image = window.label->grab().toImage();
    QCOMPARE(QColor(image.pixel(0, 0)), desktopFace);
    QCOMPARE(QColor(image.pixel(image.width() - 1, image.height() - 1)), desktopFace);

    int bluePixels = 0;
    int textPixels = 0;  // anything not the face colour
    int widestBlueRow = 0;
    for (int y = 0; y < image.height(); ++y) {
      int row = 0;
      for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        if (QColor(pixel) == desktopFace) continue;
        ++textPixels;
        if (IsBlue(pixel)) {
          ++bluePixels;
          ++row;
        }
      }
      widestBlueRow = std::max(widestBlueRow, row);
    }
    QVERIFY(bluePixels > 20);
    // Every pixel is the face, blue, or a blend of the two: text in the
    // desktop's own colour would fall off that line.
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor c(image.pixel(x, y));
        const double a = 1.0 - double(c.red()) / desktopFace.red();
        const double g = desktopFace.green() * (1 - a);
        const double b = desktopFace.blue() * (1 - a) + 255 * a;
        QVERIFY2(std::abs(c.green() - g) <= 16 && std::abs(c.blue() - b) <= 16,
                 qPrintable(QStringLiteral("pixel %1,%2 is %3").arg(x).arg(y).arg(c.name())));
      }
    }
    // The underline: one row of blue as wide as most of the text.
    const int textWidth = QFontMetrics(link.labelFont).horizontalAdvance(kAddress);
    QVERIFY2(
        widestBlueRow >= textWidth * 8 / 10,
        qPrintable(QStringLiteral("widest blue row %1 of %2").arg(widestBlueRow).arg(textWidth)));
    QVERIFY(textPixels > bluePixels / 2);
  }

  // The label's font is the desktop's default interface font even when the
  // dialog gives its controls another one.
  void paintsInTheDefaultInterfaceFont() {
    Window window;
    QFont dialogFont(QStringLiteral("DejaVu Serif"), 20);
    window.surface.setFont(dialogFont);
    CLinkLabel link;
    link.SetLabelColor(kBlue);
    QVERIFY(link.Attach(window.label));
    window.surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.surface));
    const QImage image = window.label->grab().toImage();
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (IsBlue(image.pixel(x, y))) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    }
    QVERIFY(bottom >= top);
    // Ink no taller than a line of the default font (a 20 pt font would be
    // about twice as tall).
    QVERIFY(bottom - top + 1 <= QFontMetrics(QApplication::font()).height());
    QCOMPARE(link.labelFont.family(), QApplication::font().family());
  }

  void settersStoreBeforeAttachAndChain() {
    CLinkLabel link;
    const QCursor hand(Qt::PointingHandCursor);
    CLinkLabel& same =
        link.SetLabelColor(kBlue).SetUnderlined(true).EnableLink(true).SetHoverCursor(hand);
    QCOMPARE(&same, &link);
    QCOMPARE(link.textColor, kBlue);
    QVERIFY(link.labelFont.underline());
    QVERIFY(link.hoverCursor.has_value());
    link.SetUnderlined(false);
    QVERIFY(!link.labelFont.underline());
  }

  // The hand over the link, the arrow over everything else.
  void showsTheHoverCursorOverTheLinkOnly() {
    Window window;
    CLinkLabel link;
    QBitmap shape(32, 32);
    shape.fill(Qt::color1);
    link.SetHoverCursor(QCursor(shape, shape, 6, 0));
    QVERIFY(link.Attach(window.label));
    window.surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.surface));
    QVERIFY(window.label->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(window.label->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(window.label->cursor().hotSpot(), QPoint(6, 0));
    QCOMPARE(window.other->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(window.surface.cursor().shape(), Qt::ArrowCursor);

    // Taking the cursor away leaves the one of the window beneath.
    link.SetHoverCursor(std::nullopt);
    QVERIFY(!window.label->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(window.label->cursor().shape(), Qt::ArrowCursor);
  }

  void enableLinkSwitchesMouseInputOfAnAttachedLabel() {
    Window window;
    window.label->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    CLinkLabel link;
    link.EnableLink(true);  // not attached yet: nothing to change
    QVERIFY(link.Attach(window.label));
    QVERIFY(window.label->testAttribute(Qt::WA_TransparentForMouseEvents));
    link.EnableLink(true);
    QVERIFY(!window.label->testAttribute(Qt::WA_TransparentForMouseEvents));
    link.EnableLink(false);
    QVERIFY(window.label->testAttribute(Qt::WA_TransparentForMouseEvents));
  }

  // The press opens; where and whether the button comes up does not matter;
  // other buttons open nothing.
  void pressOpensTheAddress_data() {
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("opens");
    QTest::newRow("press only") << "press" << 1;
    QTest::newRow("click") << "click" << 1;
    QTest::newRow("press, release elsewhere") << "press-release-elsewhere" << 1;
    QTest::newRow("two clicks") << "two-clicks" << 2;
    QTest::newRow("release only") << "release" << 0;
    QTest::newRow("right button") << "right" << 0;
    QTest::newRow("press elsewhere") << "elsewhere" << 0;
  }
  void pressOpensTheAddress() {
    QFETCH(QString, gesture);
    QFETCH(int, opens);
    OpenRecorder recorder;
    Window window;
    CLinkLabel link;
    QVERIFY(link.Attach(window.label));
    link.EnableLink(true);
    window.surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.surface));
    const QPoint at(window.label->width() / 2, 5);

    if (gesture == "press") {
      QTest::mousePress(window.label, Qt::LeftButton, {}, at);
      // the address goes out at once, before any release
      QCOMPARE(recorder.opened.size(), std::size_t{1});
    } else if (gesture == "click") {
      QTest::mouseClick(window.label, Qt::LeftButton, {}, at);
    } else if (gesture == "press-release-elsewhere") {
      QTest::mousePress(window.label, Qt::LeftButton, {}, at);
      QTest::mouseRelease(window.other, Qt::LeftButton, {}, QPoint(5, 5));
    } else if (gesture == "two-clicks") {
      QTest::mouseClick(window.label, Qt::LeftButton, {}, at);
      QTest::qWait(QApplication::doubleClickInterval() + 50);
      QTest::mouseClick(window.label, Qt::LeftButton, {}, at);
    } else if (gesture == "release") {
      QTest::mouseRelease(window.label, Qt::LeftButton, {}, at);
    } else if (gesture == "right") {
      QTest::mouseClick(window.label, Qt::RightButton, {}, at);
    } else if (gesture == "elsewhere") {
      QTest::mouseClick(window.other, Qt::LeftButton, {}, QPoint(5, 5));
    }
    QCOMPARE(recorder.opened.size(), static_cast<std::size_t>(opens));
    for (const std::string& address : recorder.opened) QCOMPARE(address, std::string(kAddress));
  }

  // The label's own font may be wider than its control: the control grows
  // about its centre and no letter is cut.
  void growsToShowTheWholeAddress() {
    Window window;
    window.label->setGeometry(120, 20, 60, 18);
    CLinkLabel link;
    link.SetUnderlined(true);
    QVERIFY(link.Attach(window.label));
    window.surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.surface));
    const QRect r = window.label->geometry();
    QVERIFY(r.width() >= QFontMetrics(link.labelFont).horizontalAdvance(kAddress));
    QVERIFY(std::abs(r.center().x() - 150) <= 1);
  }

 private:
  QPalette m_savedPalette;
};

QTEST_MAIN(LinkLabelTest)
#include "link_label_test.moc"
