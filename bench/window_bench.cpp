// How fast the main window feels: start to the window shown, and Open,
// Convert and the window painted again with a 2,000,000-byte file, each
// against its yardstick measured in the same run: a bare Qt dialog, and
// QPlainTextEdit's own setPlainText of the same text.
//
//   window_bench [Google Benchmark flags]   the cases, then the ratios
//   RATIO_ROUNDS=n                          rounds of the ratios (default 5, 0: none)
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "document/settings_file.h"
#include "platform/qt/framework.h"
#include "resources/resource_ids.h"
#include "ui/main_dialog.h"
#include "ui/text_encodings.h"

namespace {

using namespace tavrik;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr std::size_t kFileSize = 2'000'000;

// The texts of the cases, each with the conversion that reads it.
struct Case {
  const char* name;
  ConversionKind kind;
  bool utf8;
  bool oneLine;
  double target;  // the window's time over the yardstick's, at most
  std::string path;
};

std::vector<Case> g_cases = {
    {"lines_cp1250", 0, false, false, 1.5, {}},
    {"lines_utf8", 7, true, false, 1.5, {}},
    {"one_line_cp1250", 0, false, true, 2.0, {}},
    {"one_line_utf8", 7, true, true, 2.0, {}},
};

// Serbian Latin, lines of about 70 characters with digraphs, in CP1250 or
// UTF-8, CR LF between lines or none at all.
std::string MakeText(bool utf8, bool oneLine) {
  const std::string words = utf8 ? "Konj i ljubav, njiva i d\xC5\xBE"
                                   "ep: \xC5\xA0"
                                   "arena \xC4\x8D"
                                   "a\xC5\xA1"
                                   "a "
                                   "\xC4\x87"
                                   "evapa \xC4\x91"
                                   "ak."
                                 : "Konj i ljubav, njiva i d\x9E"
                                   "ep: \x8A"
                                   "arena \xE8"
                                   "a\x9A"
                                   "a \xE6"
                                   "evapa \xF0"
                                   "ak.";
  const std::string line = words + (oneLine ? " " : "\r\n");
  std::string text;
  text.reserve(kFileSize + line.size());
  while (text.size() < kFileSize) text += line;
  text.resize(kFileSize);
  // Never a cut UTF-8 sequence at the end.
  while (utf8 && (static_cast<unsigned char>(text.back()) & 0x80) != 0) text.back() = ' ';
  return text;
}

void Click(CMainDialog& dialog, int id) {
  qobject_cast<QPushButton*>(dialog.GetDlgItem(id)->widget())->click();
}

CPreviewPane* Pane(CMainDialog& dialog) {
  return qobject_cast<CPreviewPane*>(dialog.GetDlgItem(IDC_PREVIEW)->widget());
}

// Runs a fresh main window, set to the case's file and conversion, and
// calls body once it is shown.
void WithWindow(const Case& c, const std::function<void(CMainDialog&)>& body) {
  WriteSettingsFile(SettingsPath(), Settings{false, true, c.kind, c.path});
  CMainDialog dialog;
  QTimer::singleShot(0, [&] {
    body(dialog);
    dialog.EndDialog(IDCANCEL);
  });
  dialog.DoModal();
}

// One Open + Convert + paint; the converted text then counts as saved, so
// that the next Open asks nothing.
double OpenConvertShow(CMainDialog& dialog) {
  const auto start = Clock::now();
  Click(dialog, IDC_OPEN);
  Click(dialog, IDC_CONVERT);
  dialog.dialogWidget()->repaint();
  const double ms = Ms(Clock::now() - start).count();
  Pane(dialog)->MarkSaved();
  return ms;
}

// The yardstick: the same text, as it reads, set into a plain
// QPlainTextEdit of the pane's size, and painted.
struct Yardstick {
  QPlainTextEdit edit;
  QString text;
  explicit Yardstick(const Case& c, QSize size) {
    std::ifstream in(c.path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    SourcePaneEncoding(c.kind).Decode(bytes, text);
    edit.resize(size);
    edit.show();
  }
  double SetAndShow() {
    edit.clear();
    const auto start = Clock::now();
    edit.setPlainText(text);
    edit.repaint();
    return Ms(Clock::now() - start).count();
  }
};

QSize PaneSize() {
  QSize size;
  WithWindow(g_cases.front(), [&](CMainDialog& dialog) { size = Pane(dialog)->size(); });
  return size;
}

void BM_OpenConvertShow(benchmark::State& state, std::size_t index) {
  WithWindow(g_cases[index], [&](CMainDialog& dialog) {
    for (auto _ : state) state.SetIterationTime(OpenConvertShow(dialog) / 1000);
  });
}

void BM_SetPlainText(benchmark::State& state, std::size_t index) {
  Yardstick yardstick(g_cases[index], PaneSize());
  for (auto _ : state) state.SetIterationTime(yardstick.SetAndShow() / 1000);
}

// In this process: no fonts, styles or plug-ins to load any more.
void BM_WarmStartToShown(benchmark::State& state) {
  for (auto _ : state) {
    CMainDialog dialog;
    QTimer::singleShot(0, [&] {
      dialog.dialogWidget()->repaint();
      dialog.EndDialog(IDCANCEL);
    });
    dialog.DoModal();
  }
}

void BM_WarmBareDialogShown(benchmark::State& state) {
  for (auto _ : state) {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Tavrik"));
    QTimer::singleShot(0, [&] {
      dialog.repaint();
      dialog.done(0);
    });
    dialog.exec();
  }
}

// A process of its own that starts Qt, shows the window (or a bare
// dialog), paints it and ends: what a user waits for.
int ColdStart(int argc, char** argv, bool window) {
  QApplication application(argc, argv);
  if (window) {
    CMainDialog dialog;
    QTimer::singleShot(0, [&] {
      dialog.dialogWidget()->repaint();
      dialog.EndDialog(IDCANCEL);
    });
    dialog.DoModal();
  } else {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Tavrik"));
    QTimer::singleShot(0, [&] {
      dialog.repaint();
      dialog.done(0);
    });
    dialog.exec();
  }
  return 0;
}

double TimeColdStart(const char* which) {
  char self[] = "/proc/self/exe";
  std::string flag = std::string("--start=") + which;
  char* args[] = {self, flag.data(), nullptr};
  const auto start = Clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, self, nullptr, nullptr, args, environ) != 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  const double ms = Ms(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void PrintRatio(const char* what, double ours, double yardstick, double target) {
  const double ratio = ours / yardstick;
  std::printf("%-34s %9.1f ms %9.1f ms %7.2fx  (at most %.1fx: %s)\n", what, ours, yardstick, ratio,
              target, ratio <= target ? "ok" : "OVER TARGET");
}

// Each pair measured in turns, so that load from elsewhere falls on both.
void PrintRatios(int rounds) {
  std::printf("\nSame-run ratios, median of %d rounds taken in turns\n", rounds);
  std::printf("%-34s %12s %12s %8s\n", "case", "window", "yardstick", "ratio");
  {
    std::vector<double> ours, bare;
    for (int i = 0; i < rounds; ++i) {
      ours.push_back(TimeColdStart("window"));
      bare.push_back(TimeColdStart("bare"));
    }
    PrintRatio("start to shown (process)", Median(ours), Median(bare), 1.5);
  }
  const QSize size = PaneSize();
  for (const Case& c : g_cases) {
    std::vector<double> ours, plain;
    Yardstick yardstick(c, size);
    yardstick.edit.hide();
    WithWindow(c, [&](CMainDialog& dialog) {
      OpenConvertShow(dialog);  // warm-up
      for (int i = 0; i < rounds; ++i) {
        ours.push_back(OpenConvertShow(dialog));
        yardstick.edit.show();
        plain.push_back(yardstick.SetAndShow());
        yardstick.edit.hide();
      }
    });
    PrintRatio((std::string("open+convert+show ") + c.name).c_str(), Median(ours), Median(plain),
               c.target);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--start=window") == 0) return ColdStart(argc, argv, true);
    if (std::strcmp(argv[i], "--start=bare") == 0) return ColdStart(argc, argv, false);
  }

  QTemporaryDir folder;
  qputenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit());
  for (Case& c : g_cases) {
    c.path = (folder.path() + "/" + c.name + ".txt").toStdString();
    std::ofstream(c.path, std::ios::binary) << MakeText(c.utf8, c.oneLine);
  }
  // The started processes find the settings with a file name in them.
  WriteSettingsFile(SettingsPath(), Settings{false, true, 0, g_cases.front().path});

  QApplication application(argc, argv);
  BENCHMARK(BM_WarmStartToShown)->Unit(benchmark::kMillisecond);
  BENCHMARK(BM_WarmBareDialogShown)->Unit(benchmark::kMillisecond);
  for (std::size_t i = 0; i < g_cases.size(); ++i) {
    benchmark::RegisterBenchmark((std::string("BM_OpenConvertShow/") + g_cases[i].name).c_str(),
                                 BM_OpenConvertShow, i)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_SetPlainText/") + g_cases[i].name).c_str(),
                                 BM_SetPlainText, i)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const int rounds =
      qEnvironmentVariableIsSet("RATIO_ROUNDS") ? qEnvironmentVariableIntValue("RATIO_ROUNDS") : 5;
  if (rounds > 0) PrintRatios(rounds);
  return 0;
}
