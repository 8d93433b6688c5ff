// Checks the engine's promises on arbitrary input. The first byte picks the
// kind (or, with its top bit, a general conversion between any two
// encodings), the second a chunk size for the streaming converter; the rest
// is the text. Every fast path and the streaming converter must give the
// reference path's bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/convert.h"
#include "engine/converter.h"
#include "engine/fast_paths.h"
#include "engine/reference.h"
#include "engine/stream.h"

namespace {

constexpr unsigned char kCanary = 0xA5;

// Aborting, unlike assert, also works in builds with NDEBUG, and the fuzzer records the input that
// led there.
void Check(bool condition) {
  if (!condition) std::abort();
}

using Bytes = std::vector<unsigned char>;

// Runs a conversion into a canary-filled buffer and checks the count and
// that nothing was written beyond it.
template <typename Convert>
Bytes Guarded(std::int32_t length, Convert convert) {
  // No conversion may write more than two bytes per input byte; the 64 spare bytes lie beyond that
  // limit to catch an overrun.
  Bytes out(2 * static_cast<std::size_t>(length) + 64, kCanary);
  const std::int64_t n = convert(out.data());
  // The sign is tested before the count is cast to size_t, where a negative one would turn huge.
  Check(n >= 0 && n <= 2 * static_cast<std::int64_t>(length));
  for (std::size_t i = static_cast<std::size_t>(n); i < out.size(); ++i) Check(out[i] == kCanary);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// chunk must be at least 1 or the loop would not advance; 10 bytes with chunk 4 go in as 4, 4 and
// 2.
Bytes Streamed(const unsigned char* text, std::size_t length, std::size_t chunk, bool tagged,
               tavrik::ConversionKind kind, tavrik::ConvertPath path) {
  tavrik::CStreamConverter converter(kind, tagged, path);
  Bytes out;
  Bytes room;
  for (std::size_t at = 0; at < length; at += chunk) {
    const std::size_t piece = std::min(chunk, length - at);
    room.assign(tavrik::CStreamConverter::OutputRoom(piece), 0);
    room.resize(converter.Convert(text + at, piece, room.data()));
    out.insert(out.end(), room.begin(), room.end());
  }
  // Finish hands over what the converter still held back after the last piece, and it runs even
  // for an empty text.
  room.assign(tavrik::CStreamConverter::OutputRoom(0), 0);
  room.resize(converter.Finish(room.data()));
  out.insert(out.end(), room.begin(), room.end());
  return out;
}

// Streamed's counterpart for CConverter, with checks on the room: each Convert must stay within
// OutputRoom for its piece, and 16 more bytes stand guard behind it.
std::string Chunked(const tavrik::ConversionParams& params, const unsigned char* text,
                    std::size_t length, std::size_t chunk, tavrik::ConversionReport& report) {
  tavrik::CConverter converter(params);
  std::string out;
  Bytes room;
  for (std::size_t at = 0; at < length; at += chunk) {
    const std::size_t piece = std::min(chunk, length - at);
    room.assign(tavrik::CConverter::OutputRoom(piece) + 16, kCanary);
    const std::size_t n = converter.Convert(text + at, piece, room.data());
    Check(n <= tavrik::CConverter::OutputRoom(piece));
    // The room is the converter's to use; nothing goes beyond it.
    for (std::size_t i = tavrik::CConverter::OutputRoom(piece); i < room.size(); ++i)
      Check(room[i] == kCanary);
    out.append(reinterpret_cast<const char*>(room.data()), n);
  }
  room.assign(tavrik::CConverter::OutputRoom(0), kCanary);
  const std::size_t n = converter.Finish(room.data());
  Check(n <= tavrik::CConverter::OutputRoom(0));
  out.append(reinterpret_cast<const char*>(room.data()), n);
  report = converter.Report();
  return out;
}

// Any two encodings, any change of script, either rules: chunks give the
// whole text's bytes, and the fast path the plain one's.
void CheckGeneral(const std::uint8_t* data, std::size_t size) {
  using namespace tavrik;
  // One number picks both encodings, as remainder and quotient: with a count of 6, pick 20 would
  // give 2 and 3.
  const unsigned pick = data[0] & 0x7F;
  ConversionParams params;
  params.from = static_cast<Encoding>(pick % kEncodingCount);
  params.to = static_cast<Encoding>(pick / kEncodingCount % kEncodingCount);
  // The second byte serves several choices at once. For 0x31, that is 49, change is 1, tagged and
  // accurate are set, the other two flags are clear and chunk is 13.
  params.change = static_cast<ScriptChange>(data[1] % 3);
  params.tagged = (data[1] & 0x10) != 0;
  params.accurate = (data[1] & 0x20) != 0;
  params.accurateOptions.tagged = params.tagged;
  if ((data[1] & 0x40) != 0) params.unmappable = Unmappable::replace;
  params.addBom = (data[1] & 0x80) != 0;
  const std::size_t chunk = 1 + data[1] % 37;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  ConversionReport whole, plain, pieces;
  const std::string converted = ConvertString(params, text, &whole);
  Check(ConvertString(params, text, &plain, true) == converted);
  const std::string chunked = Chunked(params, data + 2, size - 2, chunk, pieces);
  Check(chunked == converted);
  Check(pieces.stopped == whole.stopped);
  // Once a conversion has stopped, only stopped itself and the output must agree, not the count of
  // invalid bytes.
  if (!whole.stopped) Check(pieces.invalidBytes == whole.invalidBytes);
}

}  // namespace

// Returns 0 for every input; a broken promise shows as an abort instead. The size limits guarantee
// the two control bytes and keep length well inside int32_t.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  if ((data[0] & 0x80) != 0) {
    CheckGeneral(data, size);
    return 0;
  }
  // The range is -1 to 7, so a negative kind is tried as well: a first byte of 0 gives -1 and 12
  // gives 2.
  const tavrik::ConversionKind kind = static_cast<tavrik::ConversionKind>(data[0] % 9) - 1;
  const std::size_t chunk = 1 + data[1] % 64;
  const unsigned char* text = data + 2;
  const auto length = static_cast<std::int32_t>(size - 2);

  for (bool tagged : {false, true}) {
    const Bytes reference = Guarded(length, [&](unsigned char* out) {
      return tavrik::ReferenceConvertText(text, out, length, tagged, kind);
    });
    const Bytes converted = Guarded(length, [&](unsigned char* out) {
      return tavrik::ConvertText(text, out, length, tagged, kind);
    });
    Check(converted == reference);
    for (tavrik::ConvertPath path : tavrik::AvailablePaths()) {
      Check(Streamed(text, static_cast<std::size_t>(length), chunk, tagged, kind, path) ==
            reference);
    }
    // A kind outside 0 to kKindCount - 1 must copy the text unchanged.
    if (kind < 0 || kind >= tavrik::kKindCount) {
      Check(reference.size() == static_cast<std::size_t>(length) &&
            std::memcmp(reference.data(), text, reference.size()) == 0);
    }
  }
  // Without an angle bracket there is no tag to skip, so tagged must make no difference.
  if (std::memchr(text, '<', static_cast<std::size_t>(length)) == nullptr &&
      std::memchr(text, '>', static_cast<std::size_t>(length)) == nullptr) {
    Bytes plain(2 * static_cast<std::size_t>(length) + 1);
    Bytes tagged(plain.size());
    plain.resize(
        static_cast<std::size_t>(tavrik::ConvertText(text, plain.data(), length, false, kind)));
    tagged.resize(
        static_cast<std::size_t>(tavrik::ConvertText(text, tagged.data(), length, true, kind)));
    Check(plain == tagged);
  }
  return 0;
}
