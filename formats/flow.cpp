#include "formats/flow.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/code_page_text.h"
#include "engine/utf8.h"
#include "formats/scan.h"

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrik::formats {
namespace {

// Longer words are cut by their characters alone: converting the start of
// each again would make a pathological word cost its length squared.
constexpr std::size_t kLongWord = 4096;
constexpr std::size_t kChunk = 1u << 20;

constexpr bool IsSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The end of the word that goes on at i.
inline std::size_t WordEnd(std::string_view text, std::size_t i) {
#if defined(__SSE2__)
  // Sixteen bytes at a time: most words end in the first step.
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i controls = _mm_set1_epi8('\r' - '\t');  // \t \n \v \f \r
  while (i + 16 <= text.size()) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i fromTab = _mm_sub_epi8(bytes, tab);
    const __m128i space = _mm_or_si128(_mm_cmpeq_epi8(bytes, blank),
                                       _mm_cmpeq_epi8(_mm_min_epu8(fromTab, controls), fromTab));
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(space));
    if (found != 0) return i + static_cast<std::size_t>(std::countr_zero(found));
    i += 16;
  }
#endif
  // Eight bytes at a time likewise (the high bit of a UTF-8 byte keeps it
  // out of the test).
  while (i + 8 <= text.size()) {
    const std::uint64_t low = BytesBelow(Load8(text, i), 0x21);
    if (low == 0) {
      i += 8;
      continue;
    }
    i += static_cast<std::size_t>(std::countr_zero(low)) / 8;
    if (IsSpace(static_cast<unsigned char>(text[i]))) return i;
    break;  // a control character: the rest byte by byte
  }
  while (i < text.size() && !IsSpace(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

// The byte after the first count characters of text.
std::size_t ByteOfCharacter(std::string_view text, std::size_t count, Encoding encoding) {
  if (IsEightBit(encoding)) return std::min(count, text.size());
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == 0) return i;
      --count;
    }
  }
  return i;
}

ConversionParams TextParams(ConversionParams params) {
  params.tagged = false;
  params.accurateOptions.tagged = false;
  params.addBom = false;
  return params;
}

bool FoldsWithNext(char32_t first, char32_t second) {
  const bool j = second == U'j' || second == U'J';
  const bool zh = second == U'ž' || second == U'Ž';
  return ((first == U'l' || first == U'L' || first == U'n' || first == U'N') && j) ||
         ((first == U'd' || first == U'D') && zh);
}

// The characters text becomes by its letters alone: a digraph folds into
// one Cyrillic letter, љ, њ and џ spread into two Latin ones, a combining
// mark joins its letter.
std::size_t LetterCount(std::string_view text, Encoding encoding, ScriptChange change) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const CodePage page = PageOf(encoding);
  std::size_t count = 0;
  char32_t previous = 0;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c;
    if (IsEightBit(encoding)) {
      c = DecodeByte(page, bytes[i++]);
    } else if (bytes[i] < 0x80) {
      c = bytes[i++];
    } else {
      const Utf8Step step = DecodeUtf8Step(bytes + i, text.size() - i, true);
      c = step.valid ? step.codePoint : 0xFFFD;
      i += step.length == 0 ? 1 : step.length;
    }
    if (c >= 0x300 && c <= 0x36F) continue;
    if (change == ScriptChange::latinToCyrillic && FoldsWithNext(previous, c)) {
      previous = 0;
      continue;
    }
    if (change == ScriptChange::cyrillicToLatin &&
        (c == U'љ' || c == U'њ' || c == U'џ' || c == U'Љ' || c == U'Њ' || c == U'Џ')) {
      ++count;
    }
    ++count;
    previous = c;
  }
  return count;
}

}  // namespace

std::size_t CharacterCount(std::string_view bytes, Encoding encoding) {
  if (IsEightBit(encoding)) return bytes.size();
  std::size_t count = 0;
  for (const char c : bytes) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

CFlow::CFlow(const ConversionParams& params)
    : m_params(TextParams(params)), m_converter(m_params), m_part(m_params) {}

std::size_t CFlow::Add(std::string_view text, std::uint64_t sourceOffset) {
  Piece piece{m_text.size(), m_text.size() + text.size(), sourceOffset};
  m_text.append(text);
  m_pieces.push_back(piece);
  return m_pieces.size() - 1;
}

void CFlow::Separate(char c) {
  // One is enough: more whitespace tells the rules nothing new.
  if (!m_text.empty() && IsSpace(static_cast<unsigned char>(m_text.back())) &&
      (m_pieces.empty() || m_pieces.back().end < m_text.size())) {
    if (c == '\n') m_text.back() = '\n';
    return;
  }
  m_text.push_back(c);
}

void AdviseLargePages(const void* data, std::size_t size) {
#if defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kLarge = 2u << 20;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kLarge - 1);
  // Only a hint: where it is refused the pages come as they always do.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

char* CBytes::Room(std::size_t n) {
  if (m_capacity - m_size < n) {
    const std::size_t capacity = std::max(m_size + n, m_capacity + m_capacity / 2);
    std::unique_ptr<char[]> data(new char[capacity]);
    AdviseLargePages(data.get(), capacity);
    if (m_size > 0) std::memcpy(data.get(), m_data.get(), m_size);
    m_data = std::move(data);
    m_capacity = capacity;
  }
  return m_data.get() + m_size;
}

void CFlow::Convert(CConverter& converter, std::string_view text, CBytes& out) {
  // Room for all of it at once: growing chunk by chunk copies the output.
  const std::size_t chunks = text.size() / kChunk + 1;
  out.Room(4 * text.size() + (chunks + 1) * CConverter::OutputRoom(0));
  for (std::size_t at = 0; at < text.size() && !converter.Stopped(); at += kChunk) {
    const std::size_t length = std::min(kChunk, text.size() - at);
    out.Grow(converter.Convert(
        reinterpret_cast<const unsigned char*>(text.data() + at), length,
        reinterpret_cast<unsigned char*>(out.Room(CConverter::OutputRoom(length)))));
  }
  out.Grow(converter.Finish(reinterpret_cast<unsigned char*>(out.Room(CConverter::OutputRoom(0)))));
}

bool CFlow::Run() {
  m_out.Clear();
  Convert(m_converter, m_text, m_out);
  m_report = m_converter.Report();
  if (m_report.invalidBytes > 0)
    m_report.firstInvalidOffset = SourceOffset(m_report.firstInvalidOffset);
  if (m_report.stopped) {
    m_stopOffset = SourceOffset(StopTextOffset());
    return false;
  }
  if (!LineUp()) PieceByPiece();
  return true;
}

std::string_view CFlow::Output(std::size_t piece) const {
  const Piece& p = m_pieces[piece];
  return m_out.View().substr(p.outBegin, p.outEnd - p.outBegin);
}

// Walks the runs of whitespace and of other characters of the text and of
// the output side by side; every piece boundary gets its place in the
// output. False if the two do not have the same runs.
bool CFlow::LineUp() {
  const std::string_view in(m_text);
  const std::string_view out = m_out.View();
  Stretch t{0, 0, false};
  Stretch o{0, 0, false};
  const auto next = [&]() -> bool {
    t.begin = t.end;
    o.begin = o.end;
    if (t.begin >= in.size() || o.begin >= out.size()) {
      return t.begin >= in.size() && o.begin >= out.size();
    }
    t.space = IsSpace(static_cast<unsigned char>(in[t.begin]));
    o.space = IsSpace(static_cast<unsigned char>(out[o.begin]));
    if (t.space != o.space) return false;
    if (!t.space) {
      t.end = WordEnd(in, t.begin + 1);
      o.end = WordEnd(out, o.begin + 1);
      return true;
    }
    // Whitespace must come out as it went in, byte for byte.
    std::size_t i = t.begin;
    std::size_t j = o.begin;
    while (i < in.size() && j < out.size() && in[i] == out[j] &&
           IsSpace(static_cast<unsigned char>(in[i]))) {
      ++i;
      ++j;
    }
    t.end = i;
    o.end = j;
    return (i == in.size() || !IsSpace(static_cast<unsigned char>(in[i]))) &&
           (j == out.size() || !IsSpace(static_cast<unsigned char>(out[j])));
  };
  if (!next() && !(in.empty() && out.empty())) return false;
  std::size_t lastIn = static_cast<std::size_t>(-1);
  std::size_t lastOut = 0;
  const auto place = [&](std::size_t at, std::size_t& result) -> bool {
    if (at == lastIn) {
      result = lastOut;
      return true;
    }
    while (at > t.end) {
      if (!next()) return false;
    }
    std::size_t mapped;
    if (at == t.begin) {
      mapped = o.begin;
    } else if (at == t.end) {
      mapped = o.end;
    } else if (t.space) {
      mapped = o.begin + (at - t.begin);
    } else {
      mapped = SplitInWord(t, o, at);
      if (lastIn != static_cast<std::size_t>(-1) && lastIn > t.begin && mapped < lastOut) {
        mapped = lastOut;
      }
    }
    lastIn = at;
    lastOut = mapped;
    result = mapped;
    return true;
  };
  for (Piece& piece : m_pieces) {
    if (!place(piece.begin, piece.outBegin) || !place(piece.end, piece.outEnd)) return false;
  }
  // The rest must line up too, or the places found are not to be trusted.
  while (t.end < in.size() || o.end < out.size()) {
    if (!next()) return false;
  }
  return true;
}

std::size_t CFlow::SplitInWord(const Stretch& in, const Stretch& out, std::size_t at) {
  const std::string_view start = std::string_view(m_text).substr(in.begin, at - in.begin);
  const std::string_view word = m_out.View().substr(out.begin, out.end - out.begin);
  // Counting letters is enough where the word came out as its letters say
  // (it nearly always does); elsewhere the start of it is converted alone.
  if (m_checkedWord != in.begin) {
    m_checkedWord = in.begin;
    m_lettersTell =
        in.end - in.begin > kLongWord ||
        LetterCount(std::string_view(m_text).substr(in.begin, in.end - in.begin), m_params.from,
                    m_params.change) == CharacterCount(word, m_params.to);
  }
  std::size_t characters;
  if (m_lettersTell) {
    characters = LetterCount(start, m_params.from, m_params.change);
  } else {
    m_scratch.Clear();
    Convert(m_part, start, m_scratch);
    characters = CharacterCount(m_scratch.View(), m_params.to);
  }
  return out.begin + ByteOfCharacter(word, characters, m_params.to);
}

void CFlow::PieceByPiece() {
  m_pieceByPiece = true;
  m_out.Clear();
  for (Piece& piece : m_pieces) {
    piece.outBegin = m_out.Size();
    Convert(m_part, std::string_view(m_text).substr(piece.begin, piece.end - piece.begin), m_out);
    piece.outEnd = m_out.Size();
  }
}

std::uint64_t CFlow::SourceOffset(std::size_t textOffset) const {
  if (m_pieces.empty()) return 0;
  auto after = std::upper_bound(m_pieces.begin(), m_pieces.end(), textOffset,
                                [](std::size_t at, const Piece& p) { return at < p.begin; });
  if (after == m_pieces.begin()) return m_pieces.front().source;
  const Piece& p = *(after - 1);
  return p.source + (std::min(textOffset, p.end) - p.begin);
}

// The report gives the line and column of the output; the text has the
// same lines, and the character itself is most likely there as it is.
std::size_t CFlow::StopTextOffset() const {
  const std::string_view in(m_text);
  std::size_t lineStart = 0;
  for (std::uint64_t line = 1; line < m_report.line; ++line) {
    const std::size_t found = in.find('\n', lineStart);
    if (found == std::string_view::npos) break;
    lineStart = found + 1;
  }
  std::size_t lineEnd = in.find('\n', lineStart);
  if (lineEnd == std::string_view::npos) lineEnd = in.size();
  const std::string_view line = in.substr(lineStart, lineEnd - lineStart);
  const std::size_t column = m_report.column > 0 ? m_report.column - 1 : 0;
  std::size_t guess = ByteOfCharacter(line, column, m_params.from);
  if (!IsEightBit(m_params.from) && m_report.unmappable != 0) {
    unsigned char bytes[4];
    const std::size_t n = static_cast<std::size_t>(PutUtf8(m_report.unmappable, bytes) - bytes);
    const std::string_view wanted(reinterpret_cast<const char*>(bytes), n);
    std::size_t best = std::string_view::npos;
    for (std::size_t at = line.find(wanted); at != std::string_view::npos;
         at = line.find(wanted, at + 1)) {
      const auto distance = [&](std::size_t a) { return a > guess ? a - guess : guess - a; };
      if (best == std::string_view::npos || distance(at) < distance(best)) best = at;
    }
    if (best != std::string_view::npos) guess = best;
  }
  return lineStart + guess;
}

}  // namespace tavrik::formats
