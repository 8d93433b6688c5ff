// How fast the main window feels: from construction to the window shown,
// and Open, Convert and redisplay of a 2,000,000-byte file.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "document/settings_file.h"
#include "platform/qt/framework.h"
#include "resources/resource_ids.h"
#include "ui/main_dialog.h"

namespace {

using namespace tavrik;

constexpr std::size_t kFileSize = 2'000'000;

std::string g_textFile;

// Serbian Latin text in CP1250, lines of about 70 bytes, with digraphs.
std::string MakeText(std::size_t size) {
  const std::string line =
      "Konj i ljubav, njiva i d\x9E" "ep: \x8A" "arena \xE8" "a\xB9" "a \xE6" "evapa \xF0" "ak.\r\n";
  std::string text;
  text.reserve(size + line.size());
  while (text.size() < size) text += line;
  text.resize(size);
  return text;
}

// Runs a fresh main window modally and calls body once it is shown.
void WithWindow(const std::function<void(CMainDialog&)>& body) {
  CMainDialog dialog;
  QTimer::singleShot(0, [&] {
    body(dialog);
    dialog.EndDialog(IDCANCEL);
  });
  dialog.DoModal();
}

void Click(CMainDialog& dialog, int id) {
  qobject_cast<QPushButton*>(dialog.GetDlgItem(id)->widget())->click();
}

// Everything until the first turn of the window's event loop: template,
// controls, settings, first transfers and the window shown.
void BM_StartToWindowShown(benchmark::State& state) {
  for (auto _ : state) {
    CMainDialog dialog;
    QTimer::singleShot(0, [&] { dialog.EndDialog(IDCANCEL); });
    dialog.DoModal();
  }
}
BENCHMARK(BM_StartToWindowShown)->Unit(benchmark::kMillisecond);

void BM_Open2MB(benchmark::State& state) {
  WithWindow([&](CMainDialog& dialog) {
    for (auto _ : state) {
      Click(dialog, IDC_OPEN);
      dialog.dialogWidget()->repaint();
    }
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_Open2MB)->Unit(benchmark::kMillisecond);

void BM_Convert2MB(benchmark::State& state) {
  WithWindow([&](CMainDialog& dialog) {
    for (auto _ : state) {
      state.PauseTiming();
      Click(dialog, IDC_OPEN);
      state.ResumeTiming();
      Click(dialog, IDC_CONVERT);
      dialog.dialogWidget()->repaint();
    }
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_Convert2MB)->Unit(benchmark::kMillisecond);

void BM_OpenConvertRedisplay2MB(benchmark::State& state) {
  WithWindow([&](CMainDialog& dialog) {
    for (auto _ : state) {
      Click(dialog, IDC_OPEN);
      Click(dialog, IDC_CONVERT);
      dialog.dialogWidget()->repaint();
    }
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_OpenConvertRedisplay2MB)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir folder;
  qputenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit());
  g_textFile = (folder.path() + "/tekst.txt").toStdString();
  std::ofstream(g_textFile, std::ios::binary) << MakeText(kFileSize);
  WriteSettingsFile(SettingsPath(), Settings{false, true, 0, g_textFile});

  // The first window of a process also loads fonts and styles; the
  // benchmark's repetitions do not, so the cold start is timed once here.
  const auto start = std::chrono::steady_clock::now();
  QApplication application(argc, argv);
  const auto applicationMade = std::chrono::steady_clock::now();
  {
    CMainDialog dialog;
    QTimer::singleShot(0, [&] { dialog.EndDialog(IDCANCEL); });
    dialog.DoModal();
  }
  const auto shown = std::chrono::steady_clock::now();
  using Ms = std::chrono::duration<double, std::milli>;
  std::printf("cold start to window shown: %.1f ms (of which the application object %.1f ms)\n",
              Ms(shown - start).count(), Ms(applicationMade - start).count());

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
