// DetectEncoding on samples of realistic Serbian text in each encoding, at
// the 64 KiB it reads at most and at 1 KiB, beside memcpy of the same
// 64 KiB: compare the ratios of one run, not the times of two.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/serbian_text.h"
#include "engine/converter.h"
#include "engine/detect.h"

namespace {

using namespace tavrik;

constexpr std::size_t kSample = 64u << 10;

// The kind whose source is each encoding's text; UTF-8 is Latin CP1250
// converted.
std::vector<unsigned char> Sample(Encoding encoding) {
  ConversionKind kind = 0;
  switch (encoding) {
    case Encoding::cp1250: kind = 0; break;
    case Encoding::yusciiLatin: kind = 1; break;
    case Encoding::yusciiCyrillic: kind = 3; break;
    case Encoding::cp1251: kind = 4; break;
    case Encoding::iso8859_5: kind = 6; break;
    case Encoding::utf8: kind = 0; break;
  }
  std::vector<unsigned char> text = bench::SerbianText(kind, false, kSample, 7);
  if (encoding == Encoding::utf8) {
    ConversionParams params;
    params.from = Encoding::cp1250;
    params.to = Encoding::utf8;
    const std::string utf8 = ConvertString(
        params, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    text.assign(utf8.begin(), utf8.begin() + static_cast<std::ptrdiff_t>(kSample));
  }
  return text;
}

void Memcpy(benchmark::State& state) {
  const std::vector<unsigned char> source = Sample(Encoding::cp1250);
  std::vector<unsigned char> destination(source.size());
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

void Detect(benchmark::State& state) {
  const auto encoding = static_cast<Encoding>(state.range(0));
  const auto length = static_cast<std::size_t>(state.range(1));
  const std::vector<unsigned char> sample = Sample(encoding);
  const Detection first = DetectEncoding(sample.data(), length);
  for (auto _ : state) {
    Detection found = DetectEncoding(sample.data(), length);
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
  state.SetLabel(std::string(EncodingName(first.encoding)) + (first.sure ? "" : " (not sure)"));
}

void Cases(benchmark::internal::Benchmark* bench) {
  for (int encoding = 0; encoding < kEncodingCount; ++encoding) {
    for (const int length : {1 << 10, static_cast<int>(kSample)}) bench->Args({encoding, length});
  }
}

BENCHMARK(Memcpy);
BENCHMARK(Detect)->Apply(Cases);

}  // namespace

BENCHMARK_MAIN();
