// ConvertText for every kind, plain and tagged, on 64 MiB of realistic
// Serbian text, with memcpy of a buffer of the same size as the yardstick.
// bench/ratios turns the results into fractions of memcpy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "bench/serbian_text.h"
#include "engine/convert.h"
#include "engine/fast_paths.h"
#include "engine/reference.h"

namespace {

using tavrik::ConversionKind;

constexpr std::size_t kBufferSize = 64u << 20;

// One text at a time: the cases run in order, kind by kind.
const std::vector<unsigned char>& Text(ConversionKind kind, bool html) {
  static std::pair<int, bool> key{-1, false};
  static std::vector<unsigned char> text;
  if (key != std::pair<int, bool>{kind, html}) {
    text.clear();
    text.shrink_to_fit();
    text = tavrik::bench::SerbianText(kind, html, kBufferSize);
    key = {kind, html};
  }
  return text;
}

std::vector<unsigned char>& Destination() {
  static std::vector<unsigned char> destination(2 * kBufferSize + 1, 1);  // touched once
  return destination;
}

void Memcpy(benchmark::State& state) {
  const std::vector<unsigned char>& source = Text(5, false);
  std::vector<unsigned char>& destination = Destination();
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

enum class Engine { best, portable, reference };

void Convert(benchmark::State& state) {
  const auto kind = static_cast<ConversionKind>(state.range(0));
  const bool tagged = state.range(1) != 0;
  const auto engine = static_cast<Engine>(state.range(2));
  const std::vector<unsigned char>& source = Text(kind, tagged);
  std::vector<unsigned char>& destination = Destination();
  const auto length = static_cast<std::int32_t>(source.size());
  for (auto _ : state) {
    std::int64_t depth = 0;
    switch (engine) {
      case Engine::best:
        benchmark::DoNotOptimize(
            tavrik::ConvertText(source.data(), destination.data(), length, tagged, kind));
        break;
      case Engine::portable:
        benchmark::DoNotOptimize(tavrik::ConvertPiece(tavrik::ConvertPath::portable, source.data(),
                                                      destination.data(), source.size(), tagged,
                                                      kind, depth, true));
        break;
      case Engine::reference:
        benchmark::DoNotOptimize(
            tavrik::ReferenceConvertText(source.data(), destination.data(), length, tagged, kind));
        break;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

void RegisterAll() {
  benchmark::AddCustomContext("words", tavrik::bench::WordSource());
  // The kernel set ConvertText uses: the fastest, or as TAVRIK_KERNELS says.
  benchmark::AddCustomContext("path", tavrik::PathName(tavrik::BestPath()));
  benchmark::RegisterBenchmark("memcpy", Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
  for (ConversionKind kind = 0; kind < tavrik::kKindCount; ++kind) {
    for (int tagged = 0; tagged < 2; ++tagged) {
      for (int engine = 0; engine < 3; ++engine) {
        static const char* const kNames[] = {"ConvertText", "portable", "reference"};
        benchmark::RegisterBenchmark(kNames[engine], Convert)
            ->Args({kind, tagged, engine})
            ->ArgNames({"kind", "tagged", "path"})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
    }
  }
  benchmark::RegisterBenchmark("memcpy", Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  // --kernels: the kernel sets this processor runs, one a line, for
  // bench/ratios to measure each in turn.
  if (argc == 2 && std::strcmp(argv[1], "--kernels") == 0) {
    for (tavrik::ConvertPath path : tavrik::AvailablePaths()) {
      std::printf("%s\n", tavrik::PathName(path));
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
