// The general conversion: source bytes are decoded to code points, the
// script stage runs over the text outside markup, and the result is encoded
// again. Invalid UTF-8 travels as raw bytes and comes out as it went in.
#include "engine/converter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/accurate/stages.h"
#include "engine/code_page_text.h"
#include "engine/code_point.h"
#include "engine/direct_path.h"
#include "engine/script_letters.h"
#include "engine/stream.h"
#include "engine/utf8.h"

namespace tavrik {
namespace {

constexpr char32_t kBom = 0xFEFF;

bool Composable(char32_t c) {
  return c == U'c' || c == U'C' || c == U's' || c == U'S' || c == U'z' || c == U'Z';
}

}  // namespace

ConversionParams ParamsOf(const ConversionEntry& entry, bool tagged, bool accurate) {
  ConversionParams params;
  params.from = entry.from;
  params.to = entry.to;
  params.change = entry.change;
  params.tagged = tagged;
  params.accurate = accurate && entry.change != ScriptChange::none;
  params.accurateOptions.tagged = tagged;
  return params;
}

ConversionKind LegacyKindOf(const ConversionParams& params) {
  if (params.accurate && params.change != ScriptChange::none) return -1;
  const ConversionEntry* entry = FindConversion(params.from, params.to, params.change);
  return entry != nullptr && entry->table != nullptr ? entry->number : -1;
}

class CConverter::CImpl {
 public:
  CImpl(const ConversionParams& params, ConvertPath path, bool referenceOnly)
      : CImpl(params, path, referenceOnly, nullptr) {}

  // With the tables of a converter of the same params, which only read
  // them, when it starts a text anew.
  CImpl(const ConversionParams& params, ConvertPath path, bool referenceOnly, CImpl* tablesOf)
      : m_params(params), m_path(path), m_referenceOnly(referenceOnly) {
    const ConversionKind kind = LegacyKindOf(params);
    if (kind >= 0) {
      m_legacy = std::make_unique<CStreamConverter>(kind, params.tagged, path);
      return;
    }
    const bool utf8 = params.from == Encoding::utf8 && params.to == Encoding::utf8;
    if (params.change == ScriptChange::latinToCyrillic && params.accurate) {
      // The tags tell it where script and style elements are.
      auto stage = accurate::MakeLatinToCyrillic(params.accurateOptions);
      if (params.tagged) m_markup = stage.get();
      if (utf8 && !referenceOnly) m_plain = stage.get();
      m_stage = std::move(stage);
    } else if (params.change != ScriptChange::none && params.accurate && utf8 && !referenceOnly) {
      // UTF-8 both ways: the plain text goes straight through the stage's
      // byte path, the rest through the code points.
      auto stage = accurate::MakeUtf8Stage(params.change, params.accurateOptions);
      m_plain = stage.get();
      m_stage = std::move(stage);
    } else if (params.change != ScriptChange::none) {
      m_stage = params.accurate ? MakeAccurateStage(params.change, params.accurateOptions)
                                : MakeLiteralStage(params.change);
    }
    m_compose = m_stage != nullptr || IsEightBit(params.to);
    if (tablesOf != nullptr) {
      m_direct = std::move(tablesOf->m_direct);
      m_decode = tablesOf->m_decode;
      return;
    }
    if (!referenceOnly) m_direct = detail::CDirectPath::Make(params);
    if (IsEightBit(params.from)) {
      const CodePage page = PageOf(params.from);
      for (int b = 0; b < 256; ++b) m_decode[b] = DecodeByte(page, static_cast<unsigned char>(b));
    }
  }

  std::size_t Convert(const unsigned char* chunk, std::size_t length, unsigned char* out) {
    if (m_legacy) return m_legacy->Convert(chunk, length, out);
    if (m_report.stopped || length == 0) return 0;
    if (m_fresh) {
      m_report = ConversionReport{};
      m_fresh = false;
    }
    if (m_plain != nullptr) return ConvertPlainUtf8(chunk, length, out);
    if (!m_direct) {
      Decode(chunk, length, false);
      return Process(false, out);
    }
    // The fast path wherever it can; a few bytes at a time through the
    // general one where it cannot, until that holds nothing back again.
    constexpr std::size_t kStep = 8;
    std::size_t i = 0;
    std::size_t written = 0;
    while (i < length && !m_report.stopped) {
      if (Clean()) {
        const detail::DirectResult run =
            m_direct->Run(chunk + i, length - i, out + written, m_depth);
        CountPosition(out + written, run.written);
        i += run.consumed;
        written += run.written;
        m_offset += run.consumed;
        if (i == length) break;
      }
      const std::size_t step = std::min(kStep, length - i);
      Decode(chunk + i, step, false);
      written += Process(false, out + written);
      i += step;
    }
    return written;
  }

  std::size_t Finish(unsigned char* out) {
    std::size_t written = 0;
    if (m_legacy) {
      written = m_legacy->Finish(out);
    } else if (!m_report.stopped) {
      Decode(nullptr, 0, true);
      written = Process(true, out);
    }
    if (m_stage) m_stage->Reset();
    const ConversionReport report = m_report;
    *this = CImpl(m_params, m_path, m_referenceOnly, this);
    m_report = report;
    m_fresh = true;
    return written;
  }

  // The accurate rules with UTF-8 both ways: the stage's byte path while
  // the general one holds nothing back and the text is outside markup; the
  // rest a piece at a time (to the next space or end of a tag) through the
  // code points, until that holds nothing back again.
  std::size_t ConvertPlainUtf8(const unsigned char* chunk, std::size_t length, unsigned char* out) {
    std::size_t i = 0;
    std::size_t written = 0;
    std::size_t tag = 0;  // in tagged text, where the next tag starts
    while (i < length) {
      if (Clean() && m_depth == 0) {
        if (m_params.tagged && chunk[i] == '<') {
          // A tag of ASCII closed in this chunk goes out as it is, as the
          // code points would write it.
          std::size_t close = i + 1;
          while (close < length && chunk[close] != '>' && chunk[close] != '<' &&
                 chunk[close] < 0x80) {
            ++close;
          }
          if (close < length && chunk[close] == '>') {
            const std::size_t n = close + 1 - i;
            if (m_markup != nullptr) {
              m_tag.assign(chunk + i + 1, chunk + close);
              m_markup->Markup(m_tag.data(), m_tag.size());
            }
            std::memcpy(out + written, chunk + i, n);
            CountPosition(out + written, n);
            written += n;
            m_offset += n;
            i += n;
            continue;
          }
        }
        std::size_t end = length;
        if (m_params.tagged) {
          if (tag <= i) {
            const void* found = std::memchr(chunk + i, '<', length - i);
            tag = found != nullptr
                      ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - chunk)
                      : length;
          }
          end = tag < length ? tag + 1 : length;  // the stage stops at the "<"
        }
        const accurate::PlainUtf8Result run =
            m_plain->RunPlainUtf8(chunk + i, end - i, out + written);
        CountPosition(out + written, run.written);
        i += run.consumed;
        written += run.written;
        m_offset += run.consumed;
        if (i == length) break;
        if (run.consumed > 0 && m_params.tagged && chunk[i] == '<') continue;  // the tag above
      }
      std::size_t step = 1;
      while (i + step < length && !IsPieceEnd(chunk[i + step - 1])) ++step;
      Decode(chunk + i, step, false);
      written += Process(false, out + written);
      i += step;
    }
    return written;
  }

  static bool IsPieceEnd(unsigned char b) {
    return b == ' ' || b == '\n' || b == '\t' || b == '\r' || b == '>';
  }

  bool Stopped() const { return m_report.stopped; }
  void ContinueText() { m_atStart = false; }

  // The general path holds nothing back, so the fast one may go on.
  bool Clean() const {
    return m_heldBytes.empty() && m_heldBase == 0 && m_stageIn.empty() && !m_atStart;
  }

  // Lines and columns of output the fast path wrote, for the messages.
  void CountPosition(const unsigned char* text, std::size_t length) {
    // Only a stop is told where it happened, and only an 8-bit target stops.
    if (!IsEightBit(m_params.to) || m_params.unmappable != Unmappable::stop) return;
    const unsigned char* from = text;
    const unsigned char* const end = text + length;
    // One counting pass and one search from the end: a search for each
    // line break costs a call every few dozen bytes.
    if (const void* last = ::memrchr(text, '\n', length)) {
      m_line += detail::CountByte(text, length, '\n');
      m_column = 0;
      from = static_cast<const unsigned char*>(last) + 1;
    }
    if (IsEightBit(m_params.to)) {
      m_column += static_cast<std::size_t>(end - from);
    } else {
      std::uint64_t characters = 0;
      for (; from < end; ++from) characters += (*from & 0xC0) != 0x80;
      m_column += characters;
    }
  }
  const ConversionReport& Report() const { return m_report; }

  CImpl& operator=(CImpl&&) = default;
  CImpl(CImpl&&) = default;

 private:
  void NoteInvalid(std::size_t count, std::uint64_t offset) {
    if (m_report.invalidBytes == 0) m_report.firstInvalidOffset = offset;
    m_report.invalidBytes += count;
  }

  // Appends the chunk's code points to m_text, after a letter held back for
  // composition; a UTF-8 sequence cut by the chunk's end waits for the next.
  void Decode(const unsigned char* chunk, std::size_t length, bool final) {
    m_text.clear();
    // What the script stage left undecided comes first, then a letter held
    // for a combining mark, then the chunk.
    if (!m_stageIn.empty()) {
      m_text.swap(m_stageIn);
      m_stageIn.clear();
    }
    if (m_heldBase != 0) {
      m_text.push_back(m_heldBase);
      m_heldBase = 0;
    }
    if (!IsEightBit(m_params.from)) {
      DecodeUtf8(chunk, length, final);
    } else {
      m_text.reserve(m_text.size() + length);
      for (std::size_t i = 0; i < length; ++i) m_text.push_back(m_decode[chunk[i]]);
      m_offset += length;
    }
    if (m_compose) Compose(final);
  }

  void DecodeUtf8(const unsigned char* chunk, std::size_t length, bool final) {
    m_text.reserve(m_text.size() + length + m_heldBytes.size());
    std::size_t i = 0;
    if (!m_heldBytes.empty()) {
      // A sequence begun in the last chunk: finish it with this one's first
      // bytes, then go on in the chunk itself.
      const std::size_t held = m_heldBytes.size();
      const std::size_t take = length < 3 ? length : 3;
      unsigned char joint[8];
      for (std::size_t k = 0; k < held; ++k) joint[k] = m_heldBytes[k];
      for (std::size_t k = 0; k < take; ++k) joint[held + k] = chunk[k];
      const bool jointFinal = take == length ? final : true;
      std::size_t p = 0;
      m_heldBytes.clear();
      while (p < held) {
        const Utf8Step step = DecodeUtf8Step(joint + p, held + take - p, jointFinal);
        if (step.length == 0) {  // the chunk ends inside it too
          m_heldBytes.assign(joint + p, joint + held + take);
          m_heldStart += p;
          m_offset += length;
          return;
        }
        Put(step, joint[p], m_heldStart + p);
        p += step.length;
      }
      i = p - held;
    }
    const std::uint64_t base = m_offset;
    while (i < length) {
      const unsigned char b = chunk[i];
      if (b < 0x80) {
        // ASCII eight bytes at a time.
        std::uint64_t word;
        if (i + 8 <= length &&
            (std::memcpy(&word, chunk + i, 8), (word & 0x8080808080808080ULL) == 0)) {
          for (int k = 0; k < 8; ++k) m_text.push_back(chunk[i + k]);
          i += 8;
          continue;
        }
        m_text.push_back(b);
        ++i;
        continue;
      }
      const Utf8Step step = DecodeUtf8Step(chunk + i, length - i, final);
      if (step.length == 0) {  // cut by the chunk's end
        m_heldStart = base + i;
        m_heldBytes.assign(chunk + i, chunk + length);
        break;
      }
      Put(step, b, base + i);
      i += step.length;
    }
    m_offset += length;
  }

  void Put(const Utf8Step& step, unsigned char first, std::uint64_t offset) {
    if (step.valid) {
      m_text.push_back(step.codePoint);
    } else {
      m_text.push_back(RawByte(first));
      NoteInvalid(1, offset);
    }
  }

  void Compose(bool final) {
    std::size_t w = 0;
    const std::size_t n = m_text.size();
    for (std::size_t r = 0; r < n; ++r) {
      const char32_t c = m_text[r];
      if (Composable(c) && r + 1 < n) {
        if (const char32_t composed = ComposeSerbian(c, m_text[r + 1])) {
          m_text[w++] = composed;
          ++r;
          continue;
        }
      }
      m_text[w++] = c;
    }
    m_text.resize(w);
    if (!final && w > 0 && Composable(m_text[w - 1])) {
      m_heldBase = m_text[w - 1];
      m_text.pop_back();
    }
  }

  void Feed(const char32_t* text, std::size_t length, bool final) {
    if (m_stageIn.empty()) {
      const std::size_t used = m_stage->Run(text, length, final, m_changed);
      m_stageIn.assign(text + used, text + length);
      return;
    }
    m_stageIn.insert(m_stageIn.end(), text, text + length);
    const std::size_t used = m_stage->Run(m_stageIn.data(), m_stageIn.size(), final, m_changed);
    m_stageIn.erase(m_stageIn.begin(), m_stageIn.begin() + static_cast<long>(used));
  }

  // The script stage over the text outside markup; markup is copied.
  void ChangeScript(bool final) {
    m_changed.clear();
    const char32_t* text = m_text.data();
    const std::size_t n = m_text.size();
    if (!m_params.tagged) {
      Feed(text, n, final);
      return;
    }
    std::size_t i = 0;
    while (i < n) {
      if (m_depth == 0) {
        std::size_t j = i;
        while (j < n && text[j] != U'<') ++j;
        Feed(text + i, j - i, final || j < n);
        if (j == n) break;
        m_changed.push_back(U'<');
        m_depth = 1;
        m_tag.clear();
        i = j + 1;
      } else {
        std::size_t j = i;
        while (j < n && text[j] != U'<' && text[j] != U'>') ++j;
        m_changed.insert(m_changed.end(), text + i, text + j);
        if (m_markup != nullptr) m_tag.append(text + i, text + j);
        if (j == n) break;
        m_changed.push_back(text[j]);
        m_depth += text[j] == U'<' ? 1 : -1;
        if (m_markup != nullptr) {
          if (m_depth == 0) {
            m_markup->Markup(m_tag.data(), m_tag.size());
          } else {
            m_tag.push_back(text[j]);
          }
        }
        i = j + 1;
      }
    }
    if (final && i >= n && m_depth == 0) Feed(text + n, 0, true);
  }

  std::size_t Process(bool final, unsigned char* out) {
    const std::vector<char32_t>* result = &m_text;
    if (m_stage) {
      ChangeScript(final);
      result = &m_changed;
    }
    return Encode(result->data(), result->size(), out);
  }

  std::size_t Encode(const char32_t* text, std::size_t n, unsigned char* out) {
    unsigned char* const start = out;
    std::size_t i = 0;
    if (m_atStart && n > 0) {
      m_atStart = false;
      if (text[0] == kBom && IsEightBit(m_params.to)) {
        i = 1;  // the mark says how the bytes are written, and they no longer are
      } else if (m_params.addBom && !IsEightBit(m_params.to) && text[0] != kBom) {
        out = PutUtf8(kBom, out);
      }
    }
    const bool utf8 = !IsEightBit(m_params.to);
    const CodePage page = PageOf(m_params.to);
    for (; i < n; ++i) {
      const char32_t c = text[i];
      if (c == U'\n') {
        ++m_line;
        m_column = 0;
      } else {
        ++m_column;
      }
      if (IsRawByte(c)) {
        *out++ = RawByteValue(c);
      } else if (utf8) {
        out = PutUtf8(c, out);
      } else {
        const int byte = c <= 0xFFFF ? EncodeChar(page, static_cast<char16_t>(c)) : -1;
        if (byte >= 0) {
          *out++ = static_cast<unsigned char>(byte);
        } else if (m_params.unmappable == Unmappable::replace) {
          *out++ = static_cast<unsigned char>(m_params.replacement);
          ++m_report.replaced;
        } else {
          m_report.stopped = true;
          m_report.unmappable = c;
          m_report.line = m_line + 1;
          m_report.column = m_column;
          break;
        }
      }
    }
    return static_cast<std::size_t>(out - start);
  }

  ConversionParams m_params;
  ConvertPath m_path;
  bool m_referenceOnly;
  std::unique_ptr<CStreamConverter> m_legacy;
  std::unique_ptr<detail::CDirectPath> m_direct;
  std::unique_ptr<CScriptStage> m_stage;
  accurate::CUtf8Stage* m_plain = nullptr;              // m_stage, where it has a byte path
  accurate::CLatinToCyrillicStage* m_markup = nullptr;  // m_stage, where it reads the tags
  std::u32string m_tag;                                 // the tag being read
  bool m_compose = false;
  std::array<char32_t, 256> m_decode{};
  std::vector<char32_t> m_text;
  std::vector<char32_t> m_stageIn;
  std::vector<char32_t> m_changed;
  std::vector<unsigned char> m_heldBytes;  // a UTF-8 sequence cut by a chunk's end
  std::uint64_t m_heldStart = 0;
  char32_t m_heldBase = 0;  // a letter that a combining mark may follow
  std::uint64_t m_offset = 0;
  std::int64_t m_depth = 0;
  bool m_atStart = true;
  bool m_fresh = false;
  std::uint64_t m_line = 0;
  std::uint64_t m_column = 0;
  ConversionReport m_report;
};

CConverter::CConverter(const ConversionParams& params, ConvertPath path, bool referenceOnly)
    : m_impl(std::make_unique<CImpl>(params, path, referenceOnly)) {}
CConverter::~CConverter() = default;

std::size_t CConverter::Convert(const unsigned char* chunk, std::size_t length,
                                unsigned char* destination) {
  return m_impl->Convert(chunk, length, destination);
}

std::size_t CConverter::Finish(unsigned char* destination) { return m_impl->Finish(destination); }

void CConverter::ContinueText() { m_impl->ContinueText(); }

bool CConverter::Stopped() const { return m_impl->Stopped(); }
const ConversionReport& CConverter::Report() const { return m_impl->Report(); }

std::string ConvertString(const ConversionParams& params, std::string_view text,
                          ConversionReport* report, bool referenceOnly) {
  CConverter converter(params, BestPath(), referenceOnly);
  std::string out(CConverter::OutputRoom(text.size()), '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  std::size_t written =
      converter.Convert(reinterpret_cast<const unsigned char*>(text.data()), text.size(), bytes);
  written += converter.Finish(bytes + written);
  out.resize(written);
  if (report != nullptr) *report = converter.Report();
  return out;
}

}  // namespace tavrik
