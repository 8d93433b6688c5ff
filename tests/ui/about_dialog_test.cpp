// The About box as the user gets it: its contents, the link inside it, the
// ways to end it, and that opening it again and again leaves nothing behind.
// Also the program's own pictures it shows.
#include <QApplication>
#include <QBitmap>
#include <QClipboard>
#include <QMessageBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/dialog.h"
#include "resources/artwork/artwork.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "tests/gui_harness/gui_harness.h"
#include "tests/ui/open_recorder.h"
#include "ui/about_dialog.h"

using namespace tavrik;
using namespace tavrik::test;

namespace {

// Searches all descendants, not just direct children, for an exact match. Gives null when there is
// none.
QLabel* LabelWithText(QWidget* window, const QString& text) {
  for (QLabel* label : window->findChildren<QLabel*>())
    if (label->text() == text) return label;
  return nullptr;
}

// Used on the two one-bit images of a cursor. Black in the mask means the pixel is drawn; black in
// the bits as well makes it black, white in the bits makes it white.
bool IsBlack(const QImage& bits, int x, int y) { return QColor(bits.pixel(x, y)) == Qt::black; }

}  // namespace

// Each test queues its answer before DoModal, which returns only once the box has ended. The
// answers gather values in locals and the checks come afterwards, because a failed QCOMPARE inside
// a lambda would leave just the lambda, with the box still open.
class AboutDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void showsPictureNameVersionAndLink() {
    OpenRecorder recorder;
    QString caption, group, linkText, defaultText, focused;
    bool hasName = false, pictureOk = false, handCursor = false, fits = false;
    QColor face, corner;
    int blue = 0;
    CAboutDialog about;
    WhenModal([&](QDialog* box) {
      caption = box->windowTitle();
      hasName = LabelWithText(box, QStringLiteral("Tavrik v2.5")) != nullptr;
      if (auto* g = box->findChild<QGroupBox*>()) group = g->title();
      for (QLabel* label : box->findChildren<QLabel*>()) {
        const QPixmap pixmap = label->pixmap();
        if (!pixmap.isNull() && pixmap.size() == QSize(164, 94)) pictureOk = true;
      }
      // Stays empty unless the button is there and is also the default one, so a single comparison
      // checks both.
      if (QPushButton* b = ButtonWithText(box, QStringLiteral("Hvala!")); b && b->isDefault())
        defaultText = b->text();
      if (QWidget* f = box->focusWidget())
        if (auto* b = qobject_cast<QPushButton*>(f)) focused = b->text();
      if (auto* link = box->findChild<QLabel*>(QStringLiteral("control%1").arg(IDC_LINK))) {
        linkText = link->text();
        handCursor = link->cursor().shape() == Qt::BitmapCursor &&
                     link->cursor().hotSpot() == QPoint(6, 0);
        // The label must be wide enough for the whole address in its own font, and must lie within
        // the box.
        fits = link->width() >= QFontMetrics(about.link.labelFont).horizontalAdvance(linkText) &&
               box->rect().contains(link->geometry());
        // The rendered link is checked by its pixels: the top left one must have the window's own
        // colour, and the text must leave pure blue ones.
        const QImage image = link->grab().toImage();
        corner = QColor(image.pixel(0, 0));
        face = box->palette().color(QPalette::Window);
        for (int y = 0; y < image.height(); ++y)
          for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == QColor(0, 0, 255)) ++blue;
        // The press lands on the link but the release goes to a corner of the box. The one address
        // recorded at the end shows that opening does not wait for a release on the link.
        QTest::mousePress(link, Qt::LeftButton, {}, link->rect().center());
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(2, 2));
      }
      // Without the button the box is rejected, so the IDOK check fails instead of DoModal waiting
      // on.
      if (QPushButton* b = ButtonWithText(box, QStringLiteral("Hvala!"))) b->click();
      else box->reject();
    });
    QCOMPARE(about.DoModal(), IDOK);

    QCOMPARE(caption, QStringLiteral("O programu"));
    QVERIFY(hasName);
    QCOMPARE(group, QStringLiteral(" O programu "));
    QVERIFY(pictureOk);
    QCOMPARE(defaultText, QStringLiteral("Hvala!"));
    QCOMPARE(focused, QStringLiteral("Hvala!"));
    QCOMPARE(linkText, QString::fromUtf8(kMakerAddress));
    QVERIFY(handCursor);
    QVERIFY(fits);
    QCOMPARE(corner, face);
    // Only pixels of exactly this blue are counted, and smoothed edges are not. The number depends
    // on the font, so a low bound is used.
    QVERIFY(blue > 10);
    // Comparing the whole list also catches a second opening from the same click.
    QCOMPARE(recorder.opened, std::vector<std::string>{kMakerAddress});
    // The link belongs to the dialog object, so its colour and font can still be read after the
    // box has closed.
    QCOMPARE(about.link.textColor, QColor(0, 0, 255));
    QVERIFY(about.link.labelFont.underline());
  }

  // With nothing on the machine to open addresses, the link says so and
  // leaves the address on the clipboard.
  void aLinkThatCannotBeOpenedSaysSo() {
    OpenRecorder recorder;
    // Makes the recorder refuse the address, which leads to the notice.
    recorder.takes = false;
    QString notice;
    CAboutDialog about;
    WhenModal([&](QDialog* box) {
      // Queued before the click, because the notice is modal and could hold up the code after the
      // press. While the About box is still the active modal window the cast gives null, so only a
      // message box gets this answer.
      WhenShown([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                [&](QWidget* w) {
                  notice = static_cast<QMessageBox*>(w)->text();
                  static_cast<QMessageBox*>(w)->accept();
                });
      auto* link = box->findChild<QLabel*>(QStringLiteral("control%1").arg(IDC_LINK));
      QTest::mousePress(link, Qt::LeftButton, {}, link->rect().center());
      QTest::mouseRelease(link, Qt::LeftButton, {}, link->rect().center());
      box->reject();
    });
    about.DoModal();
    // The refused attempt is recorded too, and it is made once, not repeated.
    QCOMPARE(recorder.opened.size(), std::size_t{1});
    QVERIFY2(notice.contains(QString::fromUtf8(kMakerAddress)), qPrintable(notice));
    QVERIFY2(notice.contains(QString::fromUtf8("ne može da se otvori")), qPrintable(notice));
    QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf8(kMakerAddress));
  }

  // Key 0 stands for a mouse click on the button; the other rows send a real key.
  void endsByButtonEnterAndEsc_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Hvala!") << 0 << IDOK;
    QTest::newRow("Enter") << int(Qt::Key_Return) << IDOK;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << IDCANCEL;
  }
  void endsByButtonEnterAndEsc() {
    QFETCH(int, key);
    QFETCH(int, result);
    CAboutDialog about;
    WhenModal([key](QDialog* box) {
      if (key == 0) {
        if (QPushButton* b = ButtonWithText(box, QStringLiteral("Hvala!"))) b->click();
      } else {
        // A key goes to the widget with the focus, as it would from the keyboard, and to the box
        // itself when nothing has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box,
                        Qt::Key(key));
      }
    });
    QCOMPARE(about.DoModal(), result);
    // The dialog object outlives its window, so its link must no longer point to a widget once
    // DoModal has returned.
    QVERIFY(about.link.widget() == nullptr);
  }

  // Many runs of the box leave no widget or other object behind (the leak
  // checker of the sanitizer build looks at the heap as well).
  void repeatedOpeningLeavesNothingBehind() {
    // Builds and destroys a whole dialog object on each call, so whatever is still there
    // afterwards was left behind.
    auto runOnce = [] {
      CAboutDialog about;
      WhenModal([](QDialog* box) {
        if (QPushButton* b = ButtonWithText(box, QStringLiteral("Hvala!"))) b->click();
      });
      return about.DoModal();
    };
    QCOMPARE(runOnce(), IDOK);  // first run: Qt's own caches fill
    // Objects handed to deleteLater exist until this event is delivered. Delivering it before both
    // counts keeps them out of the baseline and out of the final number.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto widgets = QApplication::allWidgets().size();
    const auto objects = qApp->findChildren<QObject*>().size();
    // Leaving one widget behind per run would raise the count by 25.
    for (int i = 0; i < 25; ++i) QCOMPARE(runOnce(), IDOK);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(QApplication::allWidgets().size(), widgets);
    QCOMPARE(qApp->findChildren<QObject*>().size(), objects);
    QVERIFY(QApplication::topLevelWidgets().isEmpty() ||
            std::none_of(QApplication::topLevelWidgets().begin(),
                         QApplication::topLevelWidgets().end(),
                         [](QWidget* w) { return w->isVisible(); }));
  }

  // Cursor 137: a 32x32 two-colour hand whose hot spot is the black tip of
  // its finger.
  void handCursorIsMonochromeWithTheFingertipAsHotSpot() {
    const std::optional<QCursor> hand = LoadCursorResource(IDC_HAND);
    // Must come before the uses of hand-> below: a failed QVERIFY returns from the test, so an
    // empty optional is not dereferenced.
    QVERIFY(hand.has_value());
    QCOMPARE(hand->shape(), Qt::BitmapCursor);
    QCOMPARE(hand->hotSpot(), QPoint(6, 0));
    const QImage bits = hand->bitmap().toImage();
    const QImage mask = hand->mask().toImage();
    QCOMPARE(bits.size(), QSize(32, 32));
    QCOMPARE(mask.size(), QSize(32, 32));
    QVERIFY(IsBlack(bits, 6, 0) && IsBlack(mask, 6, 0));    // fingertip: black
    QVERIFY(!IsBlack(mask, 6, 31));                          // bottom row: empty
    QVERIFY(!IsBlack(mask, 0, 0) && !IsBlack(mask, 31, 0));  // corners: empty
    QVERIFY(!IsBlack(bits, 6, 5) && IsBlack(mask, 6, 5));    // inside the finger: white
    // The next number is not a cursor, and the loader must say so with an empty optional, not a
    // default cursor.
    QVERIFY(!LoadCursorResource(IDC_HAND + 1).has_value());
  }

  void programIconHasTheWindowSizes() {
    const QIcon icon = LoadIconResource(IDR_MAINFRAME);
    for (int size : {16, 32, 48}) {
      // Asks for the sizes the icon really holds, since pixmap could also produce a size by
      // scaling down a larger image.
      QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
      const QImage image = icon.pixmap(size).toImage();
      QCOMPARE(image.size(), QSize(size, size));
      // An opaque centre, (8, 8) in the 16-pixel image, rules out an empty picture of the right
      // size.
      QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }
    // An unknown number gives a null icon, and below a null bitmap.
    QVERIFY(LoadIconResource(IDR_MAINFRAME + 1).isNull());
    // The same size by which showsPictureNameVersionAndLink recognises the picture in the box.
    QCOMPARE(LoadBitmapResource(IDB_ABOUT).size(), QSize(164, 94));
    QVERIFY(LoadBitmapResource(IDB_ABOUT + 1).isNull());
  }
};

// Supplies main with a QApplication, which has to exist before the first widget. The moc file is
// included after the class because Q_OBJECT is used in a .cpp file.
QTEST_MAIN(AboutDialogTest)
#include "about_dialog_test.moc"
