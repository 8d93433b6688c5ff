/*
 * Converts text between encodings, and between Latin and Cyrillic script, by reading finished
 * output bytes from tables indexed by code point or source byte. Make builds the tables once per
 * conversion and hands out copies; the letter tables come first, since the byte tables and all the
 * vector tables are derived from them. Run tries a block converter, then RunSimple, then looks at
 * one character together with its neighbour, and starts over. When a character cannot be settled
 * here, Run returns how far it got, and the caller goes on from there.
 */
#include "engine/direct_path.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <tuple>

#include "engine/code_page_text.h"
#include "engine/code_point.h"
#include "engine/script_letters.h"
#include "engine/utf8.h"

namespace tavrik::detail {
namespace {

// kSimple is set only on an entry with no other flag, so a comparison with == and a test with &
// agree on it. An entry with flags 0 makes RunSimple stop.
enum Flags : std::uint8_t {
  kDigraphStart = 1,  // L l N n D d, Latin to Cyrillic
  kComposable = 2,    // c s z C S Z where marks are composed
  kSimple = 4,        // nothing to look at but the entry itself
};

// The numbers are the rows of m_folded and follow kStarters in Build. Callers also rely on the
// order: below 4 the partner is j or J, from 4 on it is ž or Ž.
int StarterIndex(char32_t c) {
  switch (c) {
    case U'L': return 0;
    case U'l': return 1;
    case U'N': return 2;
    case U'n': return 3;
    case U'D': return 4;
    case U'd': return 5;
    default: return -1;
  }
}

// The columns of m_folded, in the order of kSeconds: the small j is 0 and the small ž is 2, which
// the block tables use as fixed numbers.
int SecondIndex(char32_t c) {
  switch (c) {
    case U'j': return 0;
    case U'J': return 1;
    case U'ž': return 2;
    case U'Ž': return 3;
    default: return -1;
  }
}

// Decodes one character at source; length 0 when the general path must
// look at it (invalid, or cut by the end).
struct Decoded {
  char32_t c;
  std::size_t length;
};

// Needs at least one byte available. Two-byte characters are decoded here: C5 BE gives (0x05 << 6)
// | 0x3E = 0x17E, ž. Leads 0xC0 and 0xC1 are kept out of that branch because they could only spell
// ASCII in two bytes.
inline Decoded DecodeUtf8At(const unsigned char* s, std::size_t available) {
  const unsigned char b = s[0];
  if (b < 0x80) return {b, 1};
  if (b >= 0xC2 && b <= 0xDF) {
    if (available < 2 || (s[1] & 0xC0) != 0x80) return {0, 0};
    return {static_cast<char32_t>(((b & 0x1F) << 6) | (s[1] & 0x3F)), 2};
  }
  const Utf8Step step = DecodeUtf8Step(s, available, false);
  if (!step.valid || step.length == 0) return {0, 0};
  return {step.codePoint, step.length};
}

}  // namespace

std::unique_ptr<CDirectPath> CDirectPath::Make(const ConversionParams& params) {
  // The accurate flag matters only when the script changes; a mere change of encoding is taken
  // with or without it.
  if (params.accurate && params.change != ScriptChange::none) return nullptr;
  // Building the tables takes about as long as converting a hundred
  // kilobytes, and a converter is made for each piece of a file: each conversion's tables
  // are built once and copied.
  static std::mutex lock;
  // The key leaves out accurate, so two conversions that differ only in that flag share one
  // prototype.
  static std::map<std::tuple<Encoding, Encoding, ScriptChange, bool>,
                  std::unique_ptr<const CDirectPath>>
      built;
  // Held through building and copying, so threads that ask for the same conversion at once build
  // it a single time and none copies a half-filled prototype.
  const std::lock_guard<std::mutex> guard(lock);
  auto& prototype = built[{params.from, params.to, params.change, params.tagged}];
  if (!prototype) {
    std::unique_ptr<CDirectPath> path(new CDirectPath);
    if (!path->Build(params)) return nullptr;
    prototype = std::move(path);
  }
  std::unique_ptr<CDirectPath> path(new CDirectPath(*prototype));
  // The prototype carries the params of whoever asked first, which may differ in accurate.
  path->m_params = params;
  return path;
}

bool CDirectPath::Build(const ConversionParams& params) {
  m_params = params;
  m_utf8In = !IsEightBit(params.from);
  m_utf8Out = !IsEightBit(params.to);
  // Without a change of script the two letter tables are equal, so tags need no tracking and "<"
  // is an ordinary character.
  m_tagged = params.tagged && params.change != ScriptChange::none;
  // From UTF-8 to UTF-8 in the same script a letter and its combining mark can pass one after the
  // other. Otherwise c s z must wait for a possible mark, since the pair may stand for one letter.
  const bool compose = params.change != ScriptChange::none || !m_utf8Out;
  if (!m_utf8In) {
    const CodePage page = PageOf(params.from);
    for (int b = 0; b < 256; ++b) m_decode[b] = DecodeByte(page, static_cast<unsigned char>(b));
  }
  const CodePage target = PageOf(params.to);
  // Writes the bytes of up to three characters into entry, or leaves length 0 where one has no
  // byte in the target or the whole is too long. It clears the entry first, flags included, so
  // flags have to be set after the call.
  auto encode = [&](const char32_t* text, int count, Entry& entry) {
    entry = Entry{};
    unsigned char bytes[16];
    unsigned char* out = bytes;
    for (int k = 0; k < count; ++k) {
      if (m_utf8Out) {
        out = PutUtf8(text[k], out);
      } else {
        const int byte =
            text[k] <= 0xFFFF ? EncodeChar(target, static_cast<char16_t>(text[k])) : -1;
        if (byte < 0) return;  // unmappable: the general path stops or replaces
        *out++ = static_cast<unsigned char>(byte);
      }
    }
    const auto n = static_cast<std::size_t>(out - bytes);
    // An entry holds four bytes, and Run and RunSimple copy all four whatever the length.
    if (n > 4) return;
    entry.length = static_cast<std::uint8_t>(n);
    std::memcpy(entry.bytes, bytes, n);
  };
  for (char32_t c = 0; c < kTableSize; ++c) {
    encode(&c, 1, m_plain[c]);
    char32_t changed[3] = {c};
    int count = 1;
    if (params.change == ScriptChange::latinToCyrillic) {
      changed[0] = LatinToCyrillicLetter(c);
    } else if (params.change == ScriptChange::cyrillicToLatin) {
      count = CyrillicToLatinLetter(c, changed);
    }
    encode(changed, count, m_changed[c]);
    std::uint8_t flags = 0;
    if (params.change == ScriptChange::latinToCyrillic && CanStartLatinDigraph(c)) {
      flags |= kDigraphStart;
    }
    if (compose && (c == U'c' || c == U's' || c == U'z' || c == U'C' || c == U'S' || c == U'Z')) {
      flags |= kComposable;
    }
    m_changed[c].flags = flags;
    // Inside a tag digraphs are not folded, but a letter and its mark may still have to become one
    // character.
    m_plain[c].flags = flags & kComposable;
    if (params.change == ScriptChange::none) m_changed[c] = m_plain[c];
  }
  static constexpr char32_t kStarters[] = {U'L', U'l', U'N', U'n', U'D', U'd'};
  static constexpr char32_t kSeconds[] = {U'j', U'J', U'ž', U'Ž'};
  for (int s = 0; s < 6; ++s) {
    for (int k = 0; k < 4; ++k) {
      const char32_t folded = FoldLatinDigraph(kStarters[s], kSeconds[k]);
      // A pair that folds to nothing keeps length 0, and Run stops before it.
      if (folded != 0) encode(&folded, 1, m_folded[s][k]);
    }
  }
  // In a tagged conversion "<" and ">" get no flag, which makes RunSimple stop there so that Run
  // can count the depth.
  auto markSimple = [&](Entry& entry, char32_t c) {
    if (entry.length > 0 && entry.flags == 0 && !(m_tagged && (c == U'<' || c == U'>')))
      entry.flags = kSimple;
  };
  for (char32_t c = 0; c < kTableSize; ++c) {
    markSimple(m_changed[c], c);
    markSimple(m_plain[c], c);
  }
  // Copied only now because the entries must have their final flags. A byte that decodes to U+0800
  // or above, such as one for the euro sign U+20AC, keeps an empty entry; RunSimple stops at it
  // and Run encodes it on its own.
  if (!m_utf8In) {
    for (int b = 0; b < 256; ++b) {
      const char32_t c = m_decode[b];
      if (c < kTableSize) {
        m_byteChanged[b] = m_changed[c];
        m_bytePlain[b] = m_plain[c];
      }
    }
  }
  // One flagged letter clears this. As c s z are flagged whenever the script changes or the target
  // is a page, it can stay true only for a plain change of encoding to UTF-8.
  m_asciiSame = true;
  for (char32_t c = 0; c < 0x80; ++c) {
    if (m_changed[c].length != 1 || m_changed[c].bytes[0] != c || m_changed[c].flags != kSimple ||
        (!m_utf8In && m_decode[c] != c)) {
      m_asciiSame = false;
    }
  }
  // Has to run first of the four: it sets m_simd, which the other three test before they fill
  // anything.
  BuildSimd();
  BuildLatinCyrillic();
  BuildCyrillicLatin();
  BuildLatinBytes();
  return true;
}

void CDirectPath::BuildSimd() {
  // Blocks take text outside markup only: "<" and ">" hand a block over,
  // and inside a tag the scalar loop uses the tables of kept text.
  m_simd = SimdSupported();
  if (!m_simd) return;
  SimdTables& t = m_simdTables;
  t = SimdTables{};
  t.utf8In = m_utf8In;
  t.asciiSame = m_asciiSame;
  t.tagged = m_tagged;
  const bool cyrillicSide =
      m_params.change == ScriptChange::cyrillicToLatin ||
      (m_params.change == ScriptChange::none &&
       (m_params.to == Encoding::cp1251 || m_params.to == Encoding::iso8859_5 ||
        m_params.to == Encoding::yusciiCyrillic));
  // The blocks take two neighbouring leads: 0xD0 and 0xD1 cover U+0400 to U+047F, 0xC4 and 0xC5
  // cover U+0100 to U+017F. A block with another lead goes to the scalar loop.
  t.leadBase = cyrillicSide ? 0xD0 : 0xC4;
  if (!m_utf8In) {
    int small = -1, capital = -1;
    for (int b = 0; b < 256; ++b) {
      if (m_decode[b] == U'ž') small = b;
      if (m_decode[b] == U'Ž') capital = b;
    }
    t.zhBytes = small >= 0 && capital >= 0;
    if (t.zhBytes) {
      t.zhSmall = static_cast<unsigned char>(small);
      t.zhCapital = static_cast<unsigned char>(capital);
    }
  }
  // Gives the one or two bytes of a simple entry, with second 0 when there is just one. Longer and
  // flagged entries are refused.
  auto take = [](const Entry& entry, unsigned char& first, unsigned char& second) {
    if ((entry.flags & kSimple) == 0 || entry.length == 0 || entry.length > 2) return false;
    first = entry.bytes[0];
    second = entry.length == 2 ? entry.bytes[1] : 0;
    return true;
  };
  // Both lanes read the same table.
  auto put = [](SimdGroups& table, int index, unsigned char value) {
    // A shuffle looks bytes up within its own 16-byte lane, hence the two copies: index 0x9A goes
    // to group 9, places 10 and 26.
    table[index / 16][index % 16] = value;
    table[index / 16][16 + index % 16] = value;
  };
  // UTF-8 fills the lower half, indexed by the lead's low bit and the six bits of the
  // continuation; an 8-bit source fills the upper half, indexed by the byte itself.
  // PrepareSimdTables picks the half by the same rule.
  for (int index = 0; index < 256; ++index) {
    const Entry* entry = nullptr;
    if (m_utf8In && index < 128) {
      // With leadBase 0xC4, index 0x7E gives lead 0xC5 and the character 0x140 | 0x3E = U+017E, ž.
      const int lead = t.leadBase + (index >> 6);
      entry = &m_changed[static_cast<char32_t>(((lead & 0x1F) << 6) | (index & 0x3F))];
    } else if (!m_utf8In && index >= 128) {
      entry = &m_byteChanged[index];
    }
    unsigned char first = 0, second = 0;
    // For a byte above 0x7F a first byte of 0 tells the blocks to stop, so whatever take refuses
    // ends up with the scalar loop.
    if (entry != nullptr && !take(*entry, first, second)) first = second = 0;
    put(t.first, index, first);
    put(t.second, index, second);
    if (second != 0) t.secondUsed = true;
  }
  for (int c = 0; c < 128; ++c) {
    const Entry& entry = m_utf8In ? m_changed[c] : m_byteChanged[c];
    // A flagged letter still has bytes of its own for when no partner follows; the copy marked
    // simple gets them past take.
    Entry unfolded = entry;
    unfolded.flags = kSimple;
    unsigned char first = 0, second = 0, watch = kWatchHandOver;
    if (take(entry, first, second)) {
      watch = kWatchNothing;
    } else if ((entry.flags & (kDigraphStart | kComposable)) != 0 &&
               take(unfolded, first, second)) {
      const int starter = StarterIndex(static_cast<char32_t>(c));
      // Says what to look for after the letter: a mark after c s z, j after L and N, ž after D.
      watch = starter < 0 ? kWatchMark : starter < 4 ? kWatchJ : kWatchZh;
      if ((entry.flags & kComposable) != 0 && starter >= 0) watch = kWatchHandOver;
      if (starter >= 0) {
        // Lj, Nj with j; Dž with ž: the fold's bytes, from the scalar table.
        const Entry& folded = m_folded[starter][starter < 4 ? 0 : 2];
        // The blocks look a fold up by its first letter alone, so this one entry serves both the
        // small and the capital partner.
        unsigned char foldFirst = 0, foldSecond = 0;
        Entry simple = folded;
        simple.flags = kSimple;
        if (folded.length == 0 || !take(simple, foldFirst, foldSecond)) {
          watch = kWatchHandOver;
        } else {
          put(t.foldFirst, c, foldFirst);
          put(t.foldSecond, c, foldSecond);
          t.foldUsed = true;
        }
      }
    }
    put(t.asciiFirst, c, first);
    put(t.asciiSecond, c, second);
    put(t.asciiWatch, c, watch);
    if (second != 0) t.asciiSecondUsed = true;
    if (watch != 0) t.watchUsed = true;
  }
  // Reads t.first and t.second, filled above, and must come before PrepareSimdTables, which turns
  // t.packed into its lookup form.
  if (!m_utf8In && m_utf8Out && m_params.change == ScriptChange::none) PackUtf8Pairs(put);
  PrepareSimdTables(t);
}

// Squeezes the two UTF-8 bytes of each high byte into one, so that the blocks need one lookup
// instead of two: the top two bits give the lead's place in t.leads, the low six the continuation.
// With 0xC5 in place 1, C5 BE becomes 0x40 | 0x3E = 0x7E.
template <typename Put>
void CDirectPath::PackUtf8Pairs(Put put) {
  SimdTables& t = m_simdTables;
  // The four leads that most bytes above 0x7F have; a byte with another
  // lead, or with no pair of bytes, is handed over.
  int count[256] = {};
  for (int b = 0x80; b < 0x100; ++b) {
    const unsigned char first = t.first[b / 16][b % 16], second = t.second[b / 16][b % 16];
    if (first != 0 && second != 0) ++count[first];
  }
  for (int place = 0; place < 4; ++place) {
    // On a tie the lowest lead wins. Clearing its count lets the next round find the runner-up.
    const int lead = static_cast<int>(std::max_element(count, count + 256) - count);
    if (count[lead] == 0) break;
    t.leads[place] = static_cast<unsigned char>(lead);
    count[lead] = 0;
  }
  for (int b = 0x80; b < 0x100; ++b) {
    const unsigned char first = t.first[b / 16][b % 16], second = t.second[b / 16][b % 16];
    // 0xFF means hand over. The lead in place 3 with continuation 0xBF packs to 0xFF too, so that
    // character simply takes the scalar way.
    int value = 0xFF;
    for (int place = 0; place < 4 && first != 0 && second != 0; ++place) {
      if (t.leads[place] == first) value = (place << 6) | (second & 0x3F);
    }
    put(t.packed, b, static_cast<unsigned char>(value));
  }
  t.packedUtf8 = true;
}

// Expects t.changes to be set already. On false the tables may be partly filled, so the caller
// must store the result in usable, which Run checks before it uses them.
template <typename Value>
bool CDirectPath::FillLatinTables(LatinTables& t, Value valueOf) const {
  for (char32_t c = 0; c < 0x80; ++c) {
    const Entry& entry = m_changed[c];
    // A digraph's first letter and c s z hold their own letter too.
    const bool taken = entry.flags == kSimple ||
                       (entry.flags & (kDigraphStart | kComposable)) != 0 ||
                       (m_tagged && (c == U'<' || c == U'>'));
    const bool stays = entry.length == 1 && entry.bytes[0] == c;
    // t.ascii starts at 0x40, so there is no place to record a change to a character below it.
    // Without a change of script the whole of ASCII must stay.
    if (!taken || ((!t.changes || c < 0x40) && !stays)) return false;
    const int value = valueOf(entry, c);
    if (value < 0) return false;
    // Four rows of sixteen: j, 0x6A, goes to row 2, column 10.
    if (c >= 0x40) t.ascii[(c >> 4) - 4][c & 15] = static_cast<unsigned char>(value);
    const int starter = StarterIndex(c);
    if (!t.changes || starter < 0) continue;
    // The blocks fold L l N n with j and J, D d with ž and Ž.
    const int second = starter < 4 ? 0 : 2;
    // The fold table has one place per first letter, so Lj and LJ must give the same value or the
    // conversion is refused.
    const int folded = valueOf(m_folded[starter][second], 0);
    if ((entry.flags & kDigraphStart) == 0 || folded < 0 ||
        valueOf(m_folded[starter][second + 1], 0) != folded) {
      return false;
    }
    // Bit 5 of an ASCII letter is its case: L, 0x4C, goes to row 0 and l, 0x6C, to row 1, both in
    // column 12. D and N have columns of their own, 4 and 14.
    t.fold[(c >> 5) & 1][c & 15] = static_cast<unsigned char>(folded);
  }
  // The text is Serbian Latin; other letters of two bytes are the scalar
  // loop's.
  for (char32_t c : {U'č', U'ć', U'đ', U'š', U'ž', U'Č', U'Ć', U'Đ', U'Š', U'Ž'}) {
    const int value = valueOf(m_changed[c], c);
    if (m_changed[c].flags != kSimple || value < 0) return false;
    // The letter's own UTF-8 bytes: č, U+010D, gives 0xC4 and 0x8D. They are stored next to the
    // value, and two letters that fall on one slot make the conversion unusable.
    const auto lead = static_cast<unsigned char>(0xC0 | (c >> 6));
    const auto second = static_cast<unsigned char>(0x80 | (c & 0x3F));
    const int slot = TwoByteSlot(lead, second);
    if (t.wideLead[slot] != 0) return false;
    t.wideLead[slot] = lead;
    t.wideSecond[slot] = second;
    t.wide[slot] = static_cast<unsigned char>(value);
  }
  return true;
}

void CDirectPath::BuildLatinCyrillic() {
  LatinTables& t = m_latinCyrillic;
  t = LatinTables{};
  if (!m_simd || !m_utf8In || !m_utf8Out || m_params.change != ScriptChange::latinToCyrillic) {
    return;
  }
  t.tagged = m_tagged;
  t.changes = true;
  // A letter of U+0400-U+047F as its offset from U+0400; 0x80 stays.
  t.usable = FillLatinTables(t, [](const Entry& entry, char32_t c) {
    // Offsets end at 0x7F, so 0x80 is free as a sign: љ, D1 99, gives 0x40 | 0x19 = 0x59. Folds
    // are passed with character 0, which keeps them from counting as unchanged.
    if (entry.length == 1 && entry.bytes[0] == c) return 0x80;
    if (entry.length != 2 || (entry.bytes[0] != 0xD0 && entry.bytes[0] != 0xD1)) return -1;
    return ((entry.bytes[0] & 1) << 6) | (entry.bytes[1] & 0x3F);
  });
}

// Here the value is the target page's byte itself. A page that lacks one of the Serbian letters
// leaves usable false, and Run falls back on SimdBlocks.
void CDirectPath::BuildLatinBytes() {
  LatinTables& t = m_latinBytes;
  t = LatinTables{};
  if (!m_simd || !m_utf8In || m_utf8Out || m_params.change == ScriptChange::cyrillicToLatin) {
    return;
  }
  t.tagged = m_tagged;
  t.changes = m_params.change == ScriptChange::latinToCyrillic;
  t.usable = FillLatinTables(t, [](const Entry& entry, char32_t) {
    return entry.length == 1 ? static_cast<int>(entry.bytes[0]) : -1;
  });
}

bool CDirectPath::AsciiStaysInBlocks() const {
  for (char32_t c = 0; c < 0x80; ++c) {
    const Entry& entry = m_changed[c];
    // c s z may take a mark, which the blocks hand over.
    const bool taken = entry.flags == kSimple || entry.flags == kComposable ||
                       (m_tagged && (c == U'<' || c == U'>'));
    if (!taken || entry.length != 1 || entry.bytes[0] != c) return false;
  }
  return true;
}

void CDirectPath::BuildCyrillicLatin() {
  CyrillicLatinTables& t = m_cyrillicLatin;
  t = CyrillicLatinTables{};
  if (!m_simd || !m_utf8In || !m_utf8Out || m_params.change != ScriptChange::cyrillicToLatin ||
      !AsciiStaysInBlocks()) {
    return;
  }
  t.tagged = m_tagged;
  int wide = 0;  // letters of more Latin bytes so far
  // The letter U+0400 + index.
  auto take = [&](int index) {
    const Entry& entry = m_changed[0x400 + index];
    // Longer ones, and what the scalar loop looks at, go the scalar way;
    // so do three bytes whose second does not start a character, since
    // that start is how the blocks know a third follows.
    if (entry.flags != kSimple || entry.length == 0 || entry.length > 3 || entry.bytes[0] == 0 ||
        (entry.length == 3) != (entry.length > 1 && entry.bytes[1] >= 0xC0)) {
      return;
    }
    unsigned char& latin = t.latin[index / 16][index % 16];
    if (entry.length == 1) {
      if (entry.bytes[0] < 0x80) latin = entry.bytes[0];
    } else if (wide < 16) {
      t.wideFirst[wide] = entry.bytes[0];
      t.wideSecond[wide] = entry.bytes[1];
      t.wideThird[wide] = entry.length == 3 ? entry.bytes[2] : 0;
      // The top bit tells a place in the wide tables from a plain ASCII letter; the sixteen places
      // give 0x80 to 0x8F.
      latin = static_cast<unsigned char>(0x80 | wide++);
    }
  };
  // Serbian's letters of more Latin bytes first, all sixteen of them; other
  // Cyrillic of more (Ю -> Ju) takes a place where one is left.
  constexpr std::u32string_view kSerbianWide = U"ЂђЋћЧчШшЖжЉљЊњЏџ";
  for (const char32_t c : kSerbianWide) take(static_cast<int>(c - 0x400));
  for (int index = 0; index < 96; ++index) {
    // Skips the letters already placed, which would otherwise use up a second place each.
    if (kSerbianWide.find(0x400 + index) == std::u32string_view::npos) take(index);
  }
  t.usable = true;
}

// Stops before the first character whose entry is not simple. Only the start of a character is
// held to limit, while reads are held to length, so a two-byte character may carry the result one
// past limit.
template <bool kUtf8In>
std::size_t CDirectPath::RunSimple(const unsigned char* source, std::size_t i, std::size_t limit,
                                   std::size_t length, unsigned char*& out, const Entry* table,
                                   const Entry* byteTable) const {
  unsigned char* o = out;
  while (i < limit) {
    const unsigned char b = source[i];
    const Entry* entry;
    std::size_t size = 1;
    if (!kUtf8In) {
      entry = &byteTable[b];
    } else if (b < 0x80) {
      entry = &table[b];
    } else if (b >= 0xC2 && b <= 0xDF && i + 1 < length && (source[i + 1] & 0xC0) == 0x80) {
      entry = &table[((b & 0x1F) << 6) | (source[i + 1] & 0x3F)];
      size = 2;
    } else {
      break;
    }
    if ((entry->flags & kSimple) == 0) break;
    // Always four bytes, with out moved by the real length; the next character overwrites the
    // excess. This is why the destination needs four bytes per source byte.
    std::memcpy(o, entry->bytes, 4);
    o += entry->length;
    i += size;
  }
  out = o;
  return i;
}

// Each round goes from the fastest way to the slowest. A break leaves the character at i
// unconsumed and nothing of it counted as written, so the caller can hand it to the general path;
// depth then reflects just the consumed text.
DirectResult CDirectPath::Run(const unsigned char* source, std::size_t length,
                              unsigned char* destination, std::int64_t& depth) const {
  std::size_t i = 0;
  unsigned char* out = destination;
  const bool utf8In = m_utf8In;
  while (i < length) {
    {
      // The blocks of a conversion's own first, then the general ones.
      const std::size_t from = i;
      // These blocks are given the depth and can start inside a single tag; text nested deeper is
      // left to the scalar loop.
      if (depth <= 1) {
        if (m_latinCyrillic.usable) {
          i = LatinCyrillicBlocks(m_latinCyrillic, source, i, length, out, depth);
        } else if (m_cyrillicLatin.usable) {
          i = CyrillicLatinBlocks(m_cyrillicLatin, source, i, length, out, depth);
        } else if (m_latinBytes.usable) {
          i = LatinBytesBlocks(m_latinBytes, source, i, length, out, depth);
        }
      }
      // Tried only if the blocks above made no progress, and only outside tags, since their tables
      // hold changed letters.
      if (i == from && m_simd && (depth == 0 || !m_tagged)) {
        i = SimdBlocks(m_simdTables, source, i, length, out);
      }
      // Between blocks the scalar loop takes a few characters at a time.
      const std::size_t limit = m_simd ? std::min(length, i + 16) : length;
      const bool outside = depth == 0 || !m_tagged;
      const Entry* table = outside ? m_changed : m_plain;
      const Entry* bytes = outside ? m_byteChanged : m_bytePlain;
      i = utf8In ? RunSimple<true>(source, i, limit, length, out, table, bytes)
                 : RunSimple<false>(source, i, limit, length, out, table, bytes);
      if (i == length) break;
      // RunSimple used up its few characters without meeting a hard one, so the blocks get another
      // try.
      if (i >= limit) continue;
    }
    // Runs of ASCII that come out as they are, eight bytes at a time.
    if (m_asciiSame && (depth == 0 || !m_tagged)) {
      while (i + 8 <= length) {
        std::uint64_t word;
        std::memcpy(&word, source + i, 8);
        if ((word & 0x8080808080808080ULL) != 0) break;
        if (m_tagged && std::memchr(source + i, '<', 8) != nullptr) break;
        std::memcpy(out, &word, 8);
        out += 8;
        i += 8;
      }
      if (i == length) break;
    }
    Decoded d;
    if (utf8In) {
      d = DecodeUtf8At(source + i, length - i);
      if (d.length == 0) break;
    } else {
      d = {m_decode[source[i]], 1};
    }
    const char32_t c = d.c;
    if (c >= kTableSize) {
      // Beyond the letters: no change of script, only of encoding.
      if (utf8In && m_utf8Out) {
        std::memcpy(out, source + i, d.length);
        out += d.length;
      } else if (m_utf8Out) {
        if (c == 0xFEFF) break;
        out = PutUtf8(c, out);
      } else {
        // Without the range check the cast would cut U+1F600 down to U+F600. U+FEFF is copied from
        // UTF-8 to UTF-8 only; in the other two cases it goes to the general path.
        const int byte = c <= 0xFFFF && c != 0xFEFF
                             ? EncodeChar(PageOf(m_params.to), static_cast<char16_t>(c))
                             : -1;
        if (byte < 0) break;
        *out++ = static_cast<unsigned char>(byte);
      }
      i += d.length;
      continue;
    }
    const bool outside = depth == 0 || !m_tagged;
    const Entry* entry = outside ? &m_changed[c] : &m_plain[c];
    if (m_tagged && (c == U'<' || c == U'>')) {
      if (entry->length == 0) break;
      std::memcpy(out, entry->bytes, 4);
      out += entry->length;
      i += d.length;
      // A ">" outside any tag leaves the depth at 0. Each "<" counts, so after "<<" it takes two
      // ">" to get back outside.
      depth += c == U'<' ? 1 : depth > 0 ? -1 : 0;
      continue;
    }
    if (entry->flags != 0) {
      // A c that ends the chunk is not consumed, because the caron that belongs to it may open the
      // next one.
      if (i + d.length >= length) break;  // the next character decides
      Decoded next;
      if (utf8In) {
        next = DecodeUtf8At(source + i + d.length, length - i - d.length);
        if (next.length == 0) break;
      } else {
        next = {m_decode[source[i + d.length]], 1};
      }
      // Stops before the letter, not before the mark, so the general path sees the two together.
      if ((entry->flags & kComposable) != 0 && next.c >= 0x300 && next.c < 0x370) break;
      if ((entry->flags & kDigraphStart) != 0) {
        // D + z + caron is Dž too: the general path composes it first.
        if (next.c == U'z' || next.c == U'Z') {
          // 0xCC and 0xCD lead U+0300 to U+037F, so one byte is enough to suspect a mark without
          // decoding it.
          const std::size_t after = i + d.length + next.length;
          if (after >= length || (utf8In && (source[after] == 0xCC || source[after] == 0xCD)))
            break;
        }
        // Without a partner the first letter falls through and is written alone; with one, both
        // are consumed at once.
        const int k = SecondIndex(next.c);
        if (k >= 0) {
          const Entry& folded = m_folded[StarterIndex(c)][k];
          if (folded.length == 0) break;
          std::memcpy(out, folded.bytes, 4);
          out += folded.length;
          i += d.length + next.length;
          continue;
        }
      }
    }
    if (entry->length == 0) break;
    std::memcpy(out, entry->bytes, 4);
    out += entry->length;
    i += d.length;
  }
  // Bytes past written may have been touched by the four-byte copies and mean nothing.
  return {i, static_cast<std::size_t>(out - destination)};
}

}  // namespace tavrik::detail
