// The general conversions of the registry (UTF-8 among them) on 64 MiB of
// Serbian text, converted in 1 MiB chunks as tavrikuj does, with memcpy of
// the same text as the yardstick and ICU's converter beside them where it
// is installed. bench/ratios turns the results into fractions of memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/serbian_text.h"
#include "engine/converter.h"
#include "engine/registry.h"

#ifdef TAVRIK_WITH_ICU
#include <unicode/ucnv.h>
#endif

namespace {

using namespace tavrik;

constexpr std::size_t kBufferSize = 64u << 20;
// A pass is exactly 64 chunks. Chunk borders fall at fixed byte offsets, so in UTF-8 one can land
// inside a character.
constexpr std::size_t kChunk = 1u << 20;

// Serbian text in an encoding and script, made from the 8-bit text of the
// conversions that read Latin CP1250 (kind 0) or Cyrillic CP1251 (kind 4).
const std::string& Text(Encoding encoding, bool cyrillic, bool html) {
  // Each combination is made at its first use and kept until exit, 64 MiB apiece. References
  // already handed out stay valid while others are added, because std::map does not move its
  // elements.
  static std::map<std::tuple<Encoding, bool, bool>, std::string> texts;
  auto& text = texts[{encoding, cyrillic, html}];
  if (text.empty()) {
    const std::vector<unsigned char> eightBit =
        bench::SerbianText(cyrillic ? 4 : 0, html, kBufferSize);
    ConversionParams params;
    params.from = cyrillic ? Encoding::cp1251 : Encoding::cp1250;
    params.to = encoding;
    params.unmappable = Unmappable::replace;
    text = ConvertString(
        params, std::string_view(reinterpret_cast<const char*>(eightBit.data()), eightBit.size()));
    // Brings the text to the yardstick's size. Latin grows in UTF-8, where š takes two bytes, so
    // the surplus is cut, possibly through a character; a text that came out short is filled up
    // with zero bytes.
    text.resize(kBufferSize);
  }
  return text;
}

// Picks the script of the source text. A change of script decides it outright; otherwise the
// source encoding does, and UTF-8, which can hold both, counts as Cyrillic unless the target is
// CP1250. So UTF-8 to CP1251 gives true and UTF-8 to CP1250 gives false.
bool ReadsCyrillic(const ConversionEntry& entry) {
  if (entry.change != ScriptChange::none) return entry.change == ScriptChange::cyrillicToLatin;
  return entry.from == Encoding::cp1251 || entry.from == Encoding::iso8859_5 ||
         entry.from == Encoding::yusciiCyrillic ||
         (entry.from == Encoding::utf8 && entry.to != Encoding::cp1250);
}

// Room for the output of one chunk, written again from its start by each call. Filling it with 1
// touches the pages before any timing.
std::vector<unsigned char>& Destination() {
  static std::vector<unsigned char> destination(CConverter::OutputRoom(kChunk), 1);
  return destination;
}

void Memcpy(benchmark::State& state) {
  const std::string& source = Text(Encoding::utf8, true, false);
  // A full-size buffer of its own, because Destination() has room for one chunk's output.
  static std::vector<unsigned char> destination(kBufferSize, 1);
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), source.size());
    // Makes the compiler assume the copied bytes are read elsewhere, so it cannot drop the copy.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

void Convert(benchmark::State& state) {
  const ConversionEntry& entry = *FindConversion(static_cast<ConversionKind>(state.range(0)));
  const bool tagged = state.range(1) != 0;
  const bool accurate = state.range(2) != 0;
  const ConversionParams params = ParamsOf(entry, tagged, accurate);
  // Fetched before the loop, so making the text stays out of the measured time.
  const std::string& source = Text(entry.from, ReadsCyrillic(entry), tagged);
  std::vector<unsigned char>& destination = Destination();
  const auto* bytes = reinterpret_cast<const unsigned char*>(source.data());
  for (auto _ : state) {
    ConversionParams replacing = params;
    replacing.unmappable = Unmappable::replace;
    // A new converter for each pass, so nothing carries over from the pass before. Within a pass
    // the same one takes the chunks in order.
    CConverter converter(replacing);
    for (std::size_t at = 0; at < source.size(); at += kChunk) {
      benchmark::DoNotOptimize(
          converter.Convert(bytes + at, std::min(kChunk, source.size() - at), destination.data()));
    }
    // Belongs after the last chunk. It writes to the start of the same buffer, over that chunk's
    // output.
    benchmark::DoNotOptimize(converter.Finish(destination.data()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

#ifdef TAVRIK_WITH_ICU
// Null marks an encoding left out of the comparison; RegisterAll checks both ends before it
// registers Icu.
const char* IcuName(Encoding encoding) {
  switch (encoding) {
    case Encoding::cp1250: return "windows-1250";
    case Encoding::cp1251: return "windows-1251";
    case Encoding::iso8859_5: return "ISO-8859-5";
    case Encoding::utf8: return "UTF-8";
    default: return nullptr;
  }
}

void Icu(benchmark::State& state) {
  const ConversionEntry& entry = *FindConversion(static_cast<ConversionKind>(state.range(0)));
  const std::string& source = Text(entry.from, ReadsCyrillic(entry), false);
  // One byte of an 8-bit encoding takes at most three in UTF-8, so four times the chunk is enough.
  std::vector<char> destination(4 * kChunk);
  for (auto _ : state) {
    for (std::size_t at = 0; at < source.size(); at += kChunk) {
      // Reset for each chunk: ICU functions return at once when handed a failure code, so one
      // failed chunk would turn the later calls into no-ops.
      UErrorCode error = U_ZERO_ERROR;
      benchmark::DoNotOptimize(
          ucnv_convert(IcuName(entry.to), IcuName(entry.from), destination.data(),
                       static_cast<int32_t>(destination.size()), source.data() + at,
                       static_cast<int32_t>(std::min(kChunk, source.size() - at)), &error));
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
#endif

void RegisterAll() {
  benchmark::RegisterBenchmark("memcpy", Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
  for (const ConversionEntry& entry : Conversions()) {
    if (entry.method != ConversionMethod::general) continue;
    for (int tagged = 0; tagged < 2; ++tagged) {
      // The accurate variant is run just for entries that change script: they get four benchmarks,
      // the others two.
      for (int accurate = 0; accurate < (entry.change == ScriptChange::none ? 1 : 2); ++accurate) {
        benchmark::RegisterBenchmark("general", Convert)
            ->Args({entry.number, tagged, accurate})
            ->ArgNames({"kind", "tagged", "accurate"})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
    }
#ifdef TAVRIK_WITH_ICU
    if (entry.change == ScriptChange::none && IcuName(entry.from) && IcuName(entry.to)) {
      benchmark::RegisterBenchmark("icu", Icu)
          ->Args({entry.number})
          ->ArgNames({"kind"})
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
#endif
  }
  // The yardstick again at the end, so a drift in machine speed during the run shows up.
  benchmark::RegisterBenchmark("memcpy", Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
