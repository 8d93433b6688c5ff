// The preview pane with a 2,000,000-byte text: showing it, reading it back
// and showing it in another code page; shown and painted beside
// QPlainTextEdit's own setPlainText of the same text.
#include <array>
#include <string>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

#include "engine/code_page_text.h"
#include "platform/qt/preview_pane.h"

namespace {

tavrik::TextEncoding PageEncoding(tavrik::CodePage page) {
  std::array<char16_t, 256> chars{};
  for (int b = 0; b < 256; ++b) chars[b] = tavrik::DecodeByte(page, static_cast<unsigned char>(b));
  return tavrik::TextEncoding::EightBit(QStringLiteral("page"), chars);
}

// Serbian Latin text in CP1250, lines of about 70 bytes.
std::string Text(std::size_t size, const char* lineBreak) {
  const std::string line =
      "Konj i \x8A"
      "uma, \xE8"
      "a\xE8"
      "ak \xE6"
      "evap \x9E"
      "aba \x8A"
      "ta \xF0"
      "ak nosi 0123456789 ";
  std::string text;
  while (text.size() < size) text += line + lineBreak;
  text.resize(size);
  return text;
}

// Serbian Latin and Cyrillic in UTF-8, lines of about 70 bytes.
std::string Utf8Text(std::size_t size) {
  const std::string line =
      "Konj i \xC5\xA0uma, \xC4\x8D"
      "a\xC4\x8D"
      "ak \xD0\x8B\xD0\xB5\xD0\xB2\xD0\xB0\xD0\xBF "
      "\xD0\x8F\xD0\xB5\xD0\xBF \xC4\x91"
      "ak nosi 0123\r\n";
  std::string text;
  while (text.size() < size) text += line;
  text.resize(size);
  while ((static_cast<unsigned char>(text.back()) & 0x80) != 0) text.back() = ' ';
  return text;
}

void BM_SetBytes(benchmark::State& state, const char* lineBreak) {
  const std::string bytes = Text(2'000'000, lineBreak);
  tavrik::CPreviewPane pane;
  for (auto _ : state) pane.SetBytes(bytes);
}
BENCHMARK_CAPTURE(BM_SetBytes, crlf, "\r\n")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetBytes, lf, "\n")->Unit(benchmark::kMillisecond);
// All on one line: the pane cuts it into blocks of its own.
BENCHMARK_CAPTURE(BM_SetBytes, one_line, " ")->Unit(benchmark::kMillisecond);

// Shown and painted, in UTF-8, against QPlainTextEdit's own setPlainText of
// the same text.
void BM_SetBytesShownUtf8(benchmark::State& state) {
  const std::string bytes = Utf8Text(2'000'000);
  tavrik::CPreviewPane pane;
  pane.resize(580, 170);
  pane.show();
  const tavrik::TextEncoding utf8 = tavrik::TextEncoding::Utf8(QStringLiteral("UTF-8"));
  for (auto _ : state) {
    pane.SetBytes(bytes, utf8);
    pane.repaint();
  }
}
BENCHMARK(BM_SetBytesShownUtf8)->Unit(benchmark::kMillisecond);

void BM_QtSetPlainTextShownUtf8(benchmark::State& state) {
  const QString text = QString::fromStdString(Utf8Text(2'000'000));
  QPlainTextEdit edit;
  edit.resize(580, 170);
  edit.show();
  for (auto _ : state) {
    edit.setPlainText(text);
    edit.repaint();
  }
}
BENCHMARK(BM_QtSetPlainTextShownUtf8)->Unit(benchmark::kMillisecond);

// One typed letter in the middle of the text, painted.
void BM_Keystroke(benchmark::State& state, const char* lineBreak) {
  tavrik::CPreviewPane pane;
  pane.SetLimitText(4'000'000);
  pane.resize(580, 170);
  pane.show();
  pane.SetBytes(Text(2'000'000, lineBreak));
  QTextCursor cursor = pane.textCursor();
  cursor.setPosition(1'000'000);
  pane.setTextCursor(cursor);
  pane.ensureCursorVisible();
  pane.repaint();
  for (auto _ : state) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(&pane, &press);
    pane.repaint();
  }
}
BENCHMARK_CAPTURE(BM_Keystroke, crlf, "\r\n")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, one_line, " ")->Unit(benchmark::kMillisecond);

void BM_SetBytesMixedBreaks(benchmark::State& state) {
  std::string bytes = Text(2'000'000, "\r\n");
  // Every third break a lone LF.
  for (std::size_t i = 0, n = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == '\r' && ++n % 3 == 0) bytes[i] = ' ';
  tavrik::CPreviewPane pane;
  for (auto _ : state) pane.SetBytes(bytes);
}
BENCHMARK(BM_SetBytesMixedBreaks)->Unit(benchmark::kMillisecond);

void BM_Bytes(benchmark::State& state) {
  tavrik::CPreviewPane pane;
  pane.SetBytes(Text(2'000'000, "\r\n"));
  for (auto _ : state) benchmark::DoNotOptimize(pane.Bytes());
}
BENCHMARK(BM_Bytes)->Unit(benchmark::kMillisecond);

void BM_SwitchCodePage(benchmark::State& state) {
  tavrik::CPreviewPane pane;
  pane.SetBytes(Text(2'000'000, "\r\n"));
  const tavrik::TextEncoding latin = PageEncoding(tavrik::CodePage::Cp1250);
  const tavrik::TextEncoding cyrillic = PageEncoding(tavrik::CodePage::Cp1251);
  pane.SetEncoding(latin);
  bool toCyrillic = false;
  for (auto _ : state) {
    toCyrillic = !toCyrillic;
    pane.SetEncoding(toCyrillic ? cyrillic : latin);
  }
}
BENCHMARK(BM_SwitchCodePage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
