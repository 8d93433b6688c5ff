// The streaming converter against one ConvertText over the whole text, for
// many ways of cutting the text into chunks.
#include "engine/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/stream/sample_text.h"

namespace tavrik::test {
namespace {

// Written in the one byte past the promised room, so a converter that writes too far changes it
// and Streamed notices.
constexpr unsigned char kCanary = 0xA5;

// The reference result. The destination has room for two output bytes for each input byte, plus
// one so that an empty text still gets a real buffer: 3 bytes of text get 7. The returned count
// then cuts it down.
Buffer Whole(const Buffer& text, bool tagged, ConversionKind kind) {
  Buffer out(2 * text.size() + 1);
  const std::int32_t n =
      ConvertText(text.data(), out.data(), static_cast<std::int32_t>(text.size()), tagged, kind);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Feeds text in chunks of the given sizes (the last one takes the rest),
// each into a destination of exactly OutputRoom bytes plus a canary.
Buffer Streamed(CStreamConverter& converter, const Buffer& text,
                const std::vector<std::size_t>& sizes) {
  Buffer result;
  std::size_t at = 0;
  // Reads at by reference, so it has to run before at moves on. With finish set, size only decides
  // the room.
  auto take = [&](std::size_t size, bool finish) {
    const std::size_t room = CStreamConverter::OutputRoom(size);
    Buffer out(room + 1, kCanary);
    const std::size_t n = finish ? converter.Finish(out.data())
                                 : converter.Convert(text.data() + at, size, out.data());
    // Checked for each chunk by itself: a letter held from the chunk before must fit in this
    // chunk's room too.
    EXPECT_LE(n, room);
    EXPECT_EQ(out[room], kCanary);
    result.insert(result.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
  };
  for (std::size_t size : sizes) {
    // The sizes may add up to more than the text. For 10 bytes, {7, 7} becomes 7 and 3, and later
    // sizes become 0.
    size = std::min(size, text.size() - at);
    take(size, false);
    at += size;
  }
  // Empty when the sizes already covered the text. Finish must still follow, or a letter held at
  // the end would be lost.
  take(text.size() - at, false);
  take(0, true);
  return result;
}

// About one size in five is 0, the others are 1 to largest, so largest must not be 0. The last
// size is not trimmed to total; whoever uses the list has to clamp it. A total of 0 gives an empty
// list.
std::vector<std::size_t> RandomChunks(std::mt19937& rng, std::size_t total, std::size_t largest) {
  std::vector<std::size_t> sizes;
  for (std::size_t sum = 0; sum < total;) {
    const std::size_t size = rng() % 5 == 0 ? 0 : 1 + rng() % largest;
    sizes.push_back(size);
    sum += size;
  }
  return sizes;
}

// Builds a new converter for each combination, so no state leaks from one to the next. The kinds
// start at -1 and include kKindCount, so both ends of the range must agree with ConvertText too. A
// failed ASSERT_EQ leaves only this function; the caller's loop goes on.
void ExpectSameAsWhole(const Buffer& text, const std::vector<std::size_t>& sizes,
                       const std::string& what) {
  for (ConvertPath path : AvailablePaths()) {
    for (ConversionKind kind = -1; kind <= kKindCount; ++kind) {
      for (bool tagged : {false, true}) {
        CStreamConverter converter(kind, tagged, path);
        ASSERT_EQ(Streamed(converter, text, sizes), Whole(text, tagged, kind))
            << PathName(path) << " kind " << kind << (tagged ? " tagged " : " plain ") << what;
      }
    }
  }
}

TEST(StreamConverter, OneByteChunks) {
  std::mt19937 rng(3);
  for (Mix mix : {Mix::hotBytes, Mix::markup}) {
    const Buffer text = SampleBuffer(rng, 700, mix);
    // With a cut after each byte, no two letters of a pair ever arrive together.
    ExpectSameAsWhole(text, std::vector<std::size_t>(text.size(), 1), "1-byte chunks");
  }
}

TEST(StreamConverter, RandomChunkings) {
  std::mt19937 rng(4);
  for (int round = 0; round < 60; ++round) {
    // The mix repeats every 3 rounds and the largest chunk every 2, so 6 rounds meet each
    // combination once and 60 meet it ten times.
    const Mix mix = round % 3 == 0 ? Mix::anyByte : round % 3 == 1 ? Mix::hotBytes : Mix::markup;
    const Buffer text = SampleBuffer(rng, rng() % 3000, mix);
    const std::size_t largest = round % 2 == 0 ? 7 : 700;
    ExpectSameAsWhole(text, RandomChunks(rng, text.size(), largest), "random chunks");
  }
}

TEST(StreamConverter, LargeChunks) {
  std::mt19937 rng(5);
  const Buffer text = SampleBuffer(rng, 3u << 20, Mix::markup);
  // The single byte makes the third chunk start at the odd offset 1048577. The four sizes take
  // 2109497 of the 3145728 bytes, and Streamed feeds the other 1036231 as a last chunk.
  ExpectSameAsWhole(text, {1u << 20, 1, (1u << 20) - 1, 12345}, "large chunks");
}

// Two chunks cut at every position of a text with digraphs at its edges,
// inside and outside tags, nested and unclosed tags and a stray ">".
TEST(StreamConverter, EveryCutOfATrickyText) {
  const std::string tricky = "Lj<b>Nj</b> dž<a href=\"Lj\">Dž</a> > nj<<i>lJ>Lj</i>LjubavNJ<br Dž";
  Buffer text(tricky.begin(), tricky.end());
  // A lone second letter, then Dž dŽ in CP1250 and a final first letter.
  for (unsigned char b : {0x9E, 0x44, 0x9E, 0x64, 0x8E, 0x4C}) text.push_back(b);
  // Both ends count: cut 0 makes the first chunk empty, cut text.size() the last.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    ExpectSameAsWhole(text, {cut}, "cut at " + std::to_string(cut));
  }
}

// The tag depth and a held letter belong to one text: Finish starts afresh.
TEST(StreamConverter, FinishEndsTheText) {
  const Buffer first = {0x3C, 0x61, 0x4C};  // "<aL": the tag stays open
  const Buffer second = {0x6A, 0x61};       // "ja"
  for (bool tagged : {false, true}) {
    CStreamConverter converter(0, tagged);
    Buffer out(16);
    std::size_t n = converter.Convert(first.data(), first.size(), out.data());
    n += converter.Finish(out.data() + n);
    out.resize(n);
    EXPECT_EQ(out, Whole(first, tagged, 0));
    Buffer next(16);
    // Anything left over would show here. An open tag would put "ja" inside it in the tagged run,
    // and a held L would fold with the j in the plain run.
    const std::size_t m = converter.Convert(second.data(), second.size(), next.data());
    const std::size_t k = converter.Finish(next.data() + m);
    next.resize(m + k);
    EXPECT_EQ(next, Whole(second, tagged, 0));
  }
}

TEST(StreamConverter, HeldLetterFoldsWithTheNextChunk) {
  CStreamConverter converter(0, false);
  const unsigned char l = 0x4C;
  const unsigned char j = 0x6A;
  Buffer out(8);
  // Nothing comes out yet, because the next byte decides whether L stands alone or starts a pair.
  EXPECT_EQ(converter.Convert(&l, 1, out.data()), 0u);
  ASSERT_EQ(converter.Convert(&j, 1, out.data()), 1u);
  EXPECT_EQ(out[0], 0x8A);  // Љ
  // The pair used up the held letter, so there is nothing to flush.
  EXPECT_EQ(converter.Finish(out.data()), 0u);
}

// Chunks converted independently, each from the state that a scan of the
// chunks before it gives: the bytes of one sequential pass, on every path.
TEST(StreamConverter, ChunksConvertedFromScannedStatesMatchTheWhole) {
  std::mt19937 rng(6);
  for (int round = 0; round < 40; ++round) {
    const Buffer text =
        SampleBuffer(rng, rng() % 4000, round % 2 == 0 ? Mix::markup : Mix::hotBytes);
    const std::vector<std::size_t> sizes = RandomChunks(rng, text.size(), round % 3 == 0 ? 5 : 900);
    for (ConvertPath path : AvailablePaths()) {
      for (ConversionKind kind = -1; kind <= kKindCount; ++kind) {
        for (bool tagged : {false, true}) {
          Buffer result;
          CarriedState state;
          std::size_t at = 0;
          for (std::size_t size : sizes) {
            size = std::min(size, text.size() - at);
            Buffer out(StreamOutputRoom(size));
            // The argument is evaluated before resize runs, so the conversion writes into the full
            // room and the buffer is cut to the returned count afterwards.
            out.resize(ConvertChunk(state, text.data() + at, size, out.data(), tagged, kind, path));
            result.insert(result.end(), out.begin(), out.end());
            const CarriedState scanned =
                StateAfter(state, text.data() + at, size, tagged, kind, path);
            // The second way to the next state: the chunk's depth change is found without knowing
            // the state before it, then combined with that state. It must agree with the direct
            // scan in both depth and pending letter.
            const CarriedState changed =
                StateAfter(state, TagDepthChangeOf(path, text.data() + at, size), text.data() + at,
                           size, tagged, kind);
            ASSERT_EQ(scanned.depth, changed.depth);
            ASSERT_EQ(scanned.pending, changed.pending);
            state = scanned;
            at += size;
          }
          // The extra byte leaves room for what FinishText adds after the last chunk.
          Buffer tail(StreamOutputRoom(text.size() - at) + 1);
          std::size_t n = ConvertChunk(state, text.data() + at, text.size() - at, tail.data(),
                                       tagged, kind, path);
          // FinishText needs the state after the last chunk, as the letter still pending may come
          // from that chunk.
          state = StateAfter(state, text.data() + at, text.size() - at, tagged, kind, path);
          n += FinishText(state, tail.data() + n, kind);
          tail.resize(n);
          result.insert(result.end(), tail.begin(), tail.end());
          ASSERT_EQ(result, Whole(text, tagged, kind))
              << PathName(path) << " kind " << kind << (tagged ? " tagged" : " plain");
        }
      }
    }
  }
}

TEST(StreamConverter, TagDepthAfterCountsLikeTheConversion) {
  std::mt19937 rng(7);
  for (ConvertPath path : AvailablePaths()) {
    for (int round = 0; round < 500; ++round) {
      const Buffer text = SampleBuffer(rng, rng() % 300, Mix::markup);
      // Starts at depth 0, 1 or 2, so some texts begin inside a tag.
      const std::int64_t start = rng() % 3;
      std::int64_t depth = start;
      Buffer out(2 * text.size());
      // The portable conversion is the reference: depth goes in as start and comes out as the
      // depth it reached.
      ConvertPiece(ConvertPath::portable, text.data(), out.data(), text.size(), true, 3, depth,
                   true);
      ASSERT_EQ(TagDepthAfter(path, text.data(), text.size(), start), depth) << PathName(path);
      // The change is computed from the text alone and only then applied to start.
      ASSERT_EQ(TagDepthChangeOf(path, text.data(), text.size()).Apply(start), depth)
          << PathName(path);
    }
  }
}

}  // namespace
}  // namespace tavrik::test
