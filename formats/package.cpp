#include "formats/package.h"

#include <expat.h>
#include <libdeflate.h>
#include <zip.h>

#include <cstring>
#include <memory>
#include <vector>

#include "formats/document_builder.h"
#include "formats/flow.h"

namespace tavrik::formats {
namespace {

constexpr char kSeparator = '\x01';  // between a name's namespace and its local part
constexpr std::string_view kWord = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kOdfText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kOdtType = "application/vnd.oasis.opendocument.text";

std::string_view NamespaceOf(std::string_view name) {
  const std::size_t at = name.find(kSeparator);
  return at == std::string_view::npos ? std::string_view() : name.substr(0, at);
}

std::string_view LocalOf(std::string_view name) {
  const std::size_t at = name.find(kSeparator);
  return at == std::string_view::npos ? name : name.substr(at + 1);
}

std::string EscapeXml(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// What the elements of a member mean for its text.
enum class Role { other, text, deleted, paragraph, tab, lineBreak, space };

Role RoleOf(DocumentFormat format, std::string_view name) {
  const std::string_view space = NamespaceOf(name);
  const std::string_view local = LocalOf(name);
  if (format == DocumentFormat::docx) {
    if (space != kWord) return Role::other;
    if (local == "t") return Role::text;
    if (local == "delText") return Role::deleted;
    if (local == "p") return Role::paragraph;
    if (local == "tab" || local == "ptab") return Role::tab;
    if (local == "br" || local == "cr") return Role::lineBreak;
    if (local == "sym") return Role::space;
    return Role::other;
  }
  if (space != kOdfText) return Role::other;
  if (local == "p" || local == "h") return Role::paragraph;
  if (local == "tab") return Role::tab;
  if (local == "line-break") return Role::lineBreak;
  if (local == "s") return Role::space;
  return Role::text;  // span, a, and the like: their characters are text in a paragraph
}

// Streams a member through expat and notes where its text runs are; no
// document type is allowed, so neither entity expansion nor anything
// from outside can happen.
class CXmlRuns {
 public:
  CXmlRuns(DocumentFormat format, const ConversionParams& params, std::string_view xml,
           const std::string& name)
      : m_format(format), m_xml(xml), m_name(name), m_flow(params) {
    m_flow.Reserve(xml.size() / 2);
    m_pieces.reserve(xml.size() / 128);
  }

  std::string Run() {
    if (m_xml.size() >= 2 && ((m_xml[0] == '\xFF' && m_xml[1] == '\xFE') ||
                              (m_xml[0] == '\xFE' && m_xml[1] == '\xFF'))) {
      throw CFormatError(m_name + ": written in UTF-16; only UTF-8 members can be converted");
    }
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(
        XML_ParserCreateNS("UTF-8", kSeparator), &XML_ParserFree);
    if (!parser) throw std::bad_alloc();
    m_parser = parser.get();
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, &CXmlRuns::OnStart, &CXmlRuns::OnEnd);
    XML_SetCharacterDataHandler(m_parser, &CXmlRuns::OnCharacters);
    XML_SetStartDoctypeDeclHandler(m_parser, &CXmlRuns::OnDoctype);
    XML_SetEntityDeclHandler(m_parser, &CXmlRuns::OnEntity);
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // Fed in parts: expat takes an int length.
    constexpr std::size_t kPart = 1u << 24;
    for (std::size_t at = 0;; at += kPart) {
      const std::size_t length = std::min(kPart, m_xml.size() - std::min(at, m_xml.size()));
      const bool last = at + length >= m_xml.size();
      if (XML_Parse(m_parser, m_xml.data() + std::min(at, m_xml.size()), static_cast<int>(length),
                    last) != XML_STATUS_OK) {
        Fail();
      }
      if (last) break;
    }
    if (!m_flow.Run()) throw CFormatError(m_name + ": the text could not be converted");
    return Assemble();
  }

 private:
  struct Piece {
    std::size_t begin, end;  // in the XML
    std::size_t flowPiece;
    bool reference;  // the XML writes it otherwise than it reads ("&amp;", CR LF)
    std::string decoded;
  };

  [[noreturn]] void Fail() {
    const std::string place = m_name + ":" + std::to_string(XML_GetCurrentLineNumber(m_parser)) +
                              ":" + std::to_string(XML_GetCurrentColumnNumber(m_parser) + 1) + ": ";
    if (!m_refusal.empty()) throw CFormatError(place + m_refusal);
    throw CFormatError(place + XML_ErrorString(XML_GetErrorCode(m_parser)));
  }

  void Refuse(const char* why) {
    if (m_refusal.empty()) m_refusal = why;
    XML_StopParser(m_parser, XML_FALSE);
  }

  static void XMLCALL OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*,
                                int) {
    static_cast<CXmlRuns*>(self)->Refuse(
        "declares a document type, which a package member never has; refused (its entities "
        "could expand without end or read other files)");
  }

  static void XMLCALL OnEntity(void* self, const XML_Char*, int, const XML_Char*, int,
                               const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    static_cast<CXmlRuns*>(self)->Refuse("declares an entity; refused");
  }

  static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char**) {
    auto& runs = *static_cast<CXmlRuns*>(self);
    const Role role = RoleOf(runs.m_format, name);
    switch (role) {
      case Role::paragraph:
        ++runs.m_paragraphs;
        runs.m_flow.Separate('\n');
        break;
      case Role::tab: runs.m_flow.Separate('\t'); break;
      case Role::lineBreak: runs.m_flow.Separate('\n'); break;
      case Role::space:
      case Role::deleted:  // words of their own, not of the text around them
        runs.m_flow.Separate(' ');
        break;
      default: break;
    }
    // In ODF a paragraph holds its characters itself; in Word only w:t does.
    runs.m_open.push_back(role == Role::text || role == Role::deleted ||
                          (runs.m_format == DocumentFormat::odt && role == Role::paragraph));
  }

  static void XMLCALL OnEnd(void* self, const XML_Char* name) {
    auto& runs = *static_cast<CXmlRuns*>(self);
    const Role role = RoleOf(runs.m_format, name);
    if (role == Role::paragraph) {
      --runs.m_paragraphs;
      runs.m_flow.Separate('\n');
    }
    if (role == Role::deleted) runs.m_flow.Separate(' ');
    if (!runs.m_open.empty()) runs.m_open.pop_back();
  }

  static void XMLCALL OnCharacters(void* self, const XML_Char* text, int length) {
    auto& runs = *static_cast<CXmlRuns*>(self);
    if (runs.m_open.empty() || !runs.m_open.back()) return;
    if (runs.m_format == DocumentFormat::odt && runs.m_paragraphs <= 0) return;
    const auto begin = static_cast<std::size_t>(XML_GetCurrentByteIndex(runs.m_parser));
    const auto count = static_cast<std::size_t>(XML_GetCurrentByteCount(runs.m_parser));
    const std::string_view decoded(text, static_cast<std::size_t>(length));
    if (count == 0 || begin + count > runs.m_xml.size()) return;
    const std::string_view raw = runs.m_xml.substr(begin, count);
    Piece piece{begin, begin + count, 0, raw != decoded, {}};
    if (piece.reference) piece.decoded.assign(decoded);
    piece.flowPiece =
        runs.m_flow.Add(piece.reference ? std::string_view(piece.decoded) : raw, begin);
    runs.m_pieces.push_back(std::move(piece));
  }

  std::string Assemble() {
    // The size it will have unless references are written out, so that it
    // is not copied as it grows.
    std::size_t size = m_xml.size();
    for (const Piece& piece : m_pieces) {
      size += m_flow.Output(piece.flowPiece).size();
      size -= piece.end - piece.begin;
    }
    std::string out;
    out.reserve(size);
    AdviseLargePages(out.data(), out.capacity());
    std::size_t at = 0;
    for (const Piece& piece : m_pieces) {
      out.append(m_xml.substr(at, piece.begin - at));
      const std::string_view converted = m_flow.Output(piece.flowPiece);
      if (!piece.reference) {
        out.append(converted);
      } else if (converted == piece.decoded) {
        out.append(m_xml.substr(piece.begin, piece.end - piece.begin));
      } else {
        out.append(EscapeXml(converted));
      }
      at = piece.end;
    }
    out.append(m_xml.substr(at));
    return out;
  }

  DocumentFormat m_format;
  std::string_view m_xml;
  const std::string& m_name;
  CFlow m_flow;
  XML_Parser m_parser = nullptr;
  std::vector<bool> m_open;  // for each open element: its characters are text
  int m_paragraphs = 0;
  std::vector<Piece> m_pieces;
  std::string m_refusal;
};

// A member name that, unpacked, would land outside the folder it is
// unpacked into.
bool LeavesFolder(std::string_view name) {
  if (name.empty()) return false;
  if (name[0] == '/' || name[0] == '\\') return true;
  if (name.size() >= 2 && name[1] == ':') return true;  // C:...
  std::size_t from = 0;
  for (;;) {
    const std::size_t next = name.find_first_of("/\\", from);
    const std::string_view part =
        name.substr(from, next == std::string_view::npos ? next : next - from);
    if (part == "..") return true;
    if (next == std::string_view::npos) return false;
    from = next + 1;
  }
}

bool IsTextMember(DocumentFormat format, std::string_view name) {
  if (format == DocumentFormat::odt) return name == "content.xml" || name == "styles.xml";
  if (name == "word/document.xml" || name == "word/footnotes.xml" || name == "word/endnotes.xml" ||
      name == "word/comments.xml") {
    return true;
  }
  for (std::string_view kind : {"word/header", "word/footer"}) {
    if (name.rfind(kind, 0) == 0 && name.size() > kind.size() + 4 &&
        name.substr(name.size() - 4) == ".xml" &&
        name.substr(kind.size(), name.size() - kind.size() - 4).find('/') ==
            std::string_view::npos) {
      return true;
    }
  }
  return false;
}

std::string Size(std::uint64_t bytes) {
  if (bytes >= (1u << 20)) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// A member deflated here, handed to libzip as data already compressed
// (size, CRC and method known), so that it is not compressed a second
// time.
class CDeflated {
 public:
  static CDeflated Deflate(std::string_view bytes) {
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> deflater(
        libdeflate_alloc_compressor(kLevel), &libdeflate_free_compressor);
    if (!deflater) throw std::bad_alloc();
    CDeflated out;
    out.m_packed.resize(libdeflate_deflate_compress_bound(deflater.get(), bytes.size()));
    const std::size_t n = libdeflate_deflate_compress(deflater.get(), bytes.data(), bytes.size(),
                                                      out.m_packed.data(), out.m_packed.size());
    if (n == 0) throw std::bad_alloc();  // the bound was not enough: cannot happen
    out.m_packed.resize(n);
    out.m_size = bytes.size();
    out.m_crc = libdeflate_crc32(0, bytes.data(), bytes.size());
    return out;
  }

  static zip_int64_t Callback(void* self, void* data, zip_uint64_t length,
                              zip_source_cmd_t command) {
    auto& d = *static_cast<CDeflated*>(self);
    switch (command) {
      case ZIP_SOURCE_OPEN: d.m_at = 0; return 0;
      case ZIP_SOURCE_READ: {
        const std::size_t n =
            static_cast<std::size_t>(std::min<zip_uint64_t>(length, d.m_packed.size() - d.m_at));
        std::memcpy(data, d.m_packed.data() + d.m_at, n);
        d.m_at += n;
        return static_cast<zip_int64_t>(n);
      }
      case ZIP_SOURCE_CLOSE: return 0;
      case ZIP_SOURCE_STAT: {
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &d.m_error);
        if (stat == nullptr) return -1;
        zip_stat_init(stat);
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                      ZIP_STAT_ENCRYPTION_METHOD;
        stat->size = d.m_size;
        stat->comp_size = d.m_packed.size();
        stat->comp_method = ZIP_CM_DEFLATE;
        stat->encryption_method = ZIP_EM_NONE;
        stat->crc = d.m_crc;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&d.m_error, data, length);
      case ZIP_SOURCE_FREE: delete &d; return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
      default: zip_error_set(&d.m_error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  }

  CDeflated(CDeflated&& other) noexcept = default;
  ~CDeflated() { zip_error_fini(&m_error); }

 private:
  // A fast level: the member is written anew on every conversion, and
  // the higher ones cost several times as long for a few per cent.
  static constexpr int kLevel = 1;

  CDeflated() { zip_error_init(&m_error); }

  std::string m_packed;
  std::uint64_t m_size = 0;
  std::uint32_t m_crc = 0;
  std::size_t m_at = 0;
  zip_error_t m_error;
};

// An archive over bytes in memory; closing it writes the new archive into
// the same source.
class CArchive {
 public:
  CArchive(std::string_view bytes, bool forWriting) {
    zip_error_t error;
    zip_error_init(&error);
    m_source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (m_source == nullptr) throw std::bad_alloc();
    m_zip = zip_open_from_source(m_source, forWriting ? ZIP_CHECKCONS : ZIP_RDONLY, &error);
    // Kept past the archive's end, which writes the new package into it;
    // a failed open leaves it to us alone.
    if (m_zip != nullptr) zip_source_keep(m_source);
    if (m_zip == nullptr) {
      const std::string why = zip_error_strerror(&error);
      zip_error_fini(&error);
      zip_source_free(m_source);
      throw CFormatError("not a readable zip package (" + why + ")");
    }
    zip_error_fini(&error);
  }
  ~CArchive() {
    if (m_zip != nullptr) zip_discard(m_zip);
    zip_source_free(m_source);
  }
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  zip_t* Zip() const { return m_zip; }

  std::uint64_t Count() const {
    const zip_int64_t n = zip_get_num_entries(m_zip, 0);
    return n < 0 ? 0 : static_cast<std::uint64_t>(n);
  }

  std::string Name(std::uint64_t index) const {
    const char* name = zip_get_name(m_zip, index, ZIP_FL_ENC_RAW);
    return name == nullptr ? std::string() : std::string(name);
  }

  // The member unpacked, refused past limit or past the size it declares.
  std::string Read(std::uint64_t index, const std::string& name, std::uint64_t limit) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_zip, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
      throw CFormatError(name + ": " + zip_strerror(m_zip));
    }
    if (stat.size > limit) {
      throw CFormatError(name + ": unpacks to " + Size(stat.size) + ", more than the " +
                         Size(limit) + " a member may have; refused");
    }
    constexpr zip_uint64_t kWhole = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD |
                                    ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
    if ((stat.valid & kWhole) == kWhole && stat.comp_method == ZIP_CM_DEFLATE &&
        stat.encryption_method == ZIP_EM_NONE) {
      return Inflate(index, name, stat);
    }
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(m_zip, index, 0),
                                                            &zip_fclose);
    if (!file) throw CFormatError(name + ": " + zip_strerror(m_zip));
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(stat.size));
    char part[1 << 16];
    for (;;) {
      const zip_int64_t n = zip_fread(file.get(), part, sizeof part);
      if (n < 0) throw CFormatError(name + ": " + zip_file_strerror(file.get()));
      if (n == 0) break;
      bytes.append(part, static_cast<std::size_t>(n));
      if (bytes.size() > stat.size) {
        throw CFormatError(name + ": unpacks to more than the " + Size(stat.size) +
                           " it declares; refused");
      }
    }
    return bytes;
  }

  // Puts data, already deflated by Deflate(), in place of a member.
  void ReplaceDeflated(std::uint64_t index, const std::string& name, CDeflated deflated) {
    auto* data = new CDeflated(std::move(deflated));
    zip_source_t* source = zip_source_function(m_zip, &CDeflated::Callback, data);
    if (source == nullptr) {
      delete data;
      throw CFormatError(name + ": " + zip_strerror(m_zip));
    }
    if (zip_file_replace(m_zip, index, source, 0) != 0) {
      zip_source_free(source);
      throw CFormatError(name + ": " + zip_strerror(m_zip));
    }
  }

  // Writes the archive with its changes and returns it.
  std::string Close() {
    if (zip_close(m_zip) != 0)
      throw CFormatError(std::string("cannot write the package: ") + zip_strerror(m_zip));
    m_zip = nullptr;
    std::string out;
    if (zip_source_open(m_source) != 0) throw std::bad_alloc();
    char part[1 << 16];
    for (;;) {
      const zip_int64_t n = zip_source_read(m_source, part, sizeof part);
      if (n <= 0) break;
      out.append(part, static_cast<std::size_t>(n));
    }
    zip_source_close(m_source);
    return out;
  }

 private:
  // The whole member at once: its size is known, so a member that
  // unpacks to more than it declares stops at the end of the buffer.
  std::string Inflate(std::uint64_t index, const std::string& name, const zip_stat_t& stat) const {
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(
        zip_fopen_index(m_zip, index, ZIP_FL_COMPRESSED), &zip_fclose);
    if (!file) throw CFormatError(name + ": " + zip_strerror(m_zip));
    std::string packed(static_cast<std::size_t>(stat.comp_size), '\0');
    const zip_int64_t read = zip_fread(file.get(), packed.data(), packed.size());
    if (read < 0) throw CFormatError(name + ": " + zip_file_strerror(file.get()));
    packed.resize(static_cast<std::size_t>(read));
    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (!inflater) throw std::bad_alloc();
    std::size_t size = 0;
    const libdeflate_result result = libdeflate_deflate_decompress(
        inflater.get(), packed.data(), packed.size(), bytes.data(), bytes.size(), &size);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
      throw CFormatError(name + ": unpacks to more than the " + Size(stat.size) +
                         " it declares; refused");
    }
    if (result != LIBDEFLATE_SUCCESS) throw CFormatError(name + ": damaged compressed data");
    if (size != bytes.size()) {
      throw CFormatError(name + ": unpacks to less than the " + Size(stat.size) + " it declares");
    }
    if (libdeflate_crc32(0, bytes.data(), bytes.size()) != stat.crc) {
      throw CFormatError(name + ": CRC error, the member is damaged");
    }
    return bytes;
  }

  zip_source_t* m_source = nullptr;
  zip_t* m_zip = nullptr;
};

void CheckNames(const CArchive& archive, const PackageLimits& limits) {
  const std::uint64_t count = archive.Count();
  if (count > limits.entries) {
    throw CFormatError("holds " + std::to_string(count) + " members, more than the " +
                       std::to_string(limits.entries) + " a document may have; refused");
  }
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::string name = archive.Name(i);
    if (LeavesFolder(name)) {
      throw CFormatError("member '" + name + "' is named to lie outside the package; refused");
    }
  }
}

std::optional<DocumentFormat> KindOf(const CArchive& archive) {
  const zip_int64_t word = zip_name_locate(archive.Zip(), "word/document.xml", 0);
  if (word >= 0) return DocumentFormat::docx;
  const zip_int64_t type = zip_name_locate(archive.Zip(), "mimetype", 0);
  if (type >= 0) {
    const std::string mime = archive.Read(static_cast<std::uint64_t>(type), "mimetype", 256);
    if (mime.rfind(kOdtType, 0) == 0) return DocumentFormat::odt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<DocumentFormat> PackageKind(std::string_view bytes) {
  if (bytes.size() < 4 || bytes.substr(0, 4) != std::string_view("PK\x03\x04", 4)) {
    return std::nullopt;
  }
  try {
    CArchive archive(bytes, false);
    return KindOf(archive);
  } catch (const CFormatError&) {
    return std::nullopt;
  }
}

std::string ConvertPackageXml(DocumentFormat format, const ConversionParams& params,
                              std::string_view xml, const std::string& name) {
  ConversionParams inside = params;
  inside.from = Encoding::utf8;
  inside.to = Encoding::utf8;
  return CXmlRuns(format, inside, xml, name).Run();
}

DocumentOutcome ConvertPackage(DocumentFormat format, const ConversionParams& params,
                               std::string_view bytes, const PackageLimits& limits) {
  DocumentOutcome outcome;
  outcome.from = outcome.to = Encoding::utf8;
  try {
    CArchive archive(bytes, true);
    CheckNames(archive, limits);
    const std::optional<DocumentFormat> kind = KindOf(archive);
    if (kind != format) {
      throw CFormatError(format == DocumentFormat::docx
                             ? "not a .docx package (no word/document.xml in it)"
                             : "not an .odt package (no OpenDocument text mimetype in it)");
    }
    std::vector<std::string> kept;  // stored members' new bytes, alive until the archive is written
    kept.reserve(static_cast<std::size_t>(archive.Count()));
    bool changed = false;
    std::uint64_t total = 0;
    for (std::uint64_t i = 0; i < archive.Count(); ++i) {
      const std::string name = archive.Name(i);
      if (!IsTextMember(format, name)) continue;
      const std::uint64_t room = std::min(limits.memberSize, limits.totalSize - total);
      const std::string xml = archive.Read(i, name, room);
      total += xml.size();
      std::string converted = ConvertPackageXml(format, params, xml, name);
      if (converted == xml) continue;
      zip_stat_t stat;
      zip_stat_init(&stat);
      zip_stat_index(archive.Zip(), i, 0, &stat);
      const bool stored = (stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method == ZIP_CM_STORE;
      if (stored) {
        kept.push_back(std::move(converted));
        const std::string& data = kept.back();
        zip_source_t* source = zip_source_buffer(archive.Zip(), data.data(), data.size(), 0);
        if (source == nullptr || zip_file_replace(archive.Zip(), i, source, 0) != 0) {
          if (source != nullptr) zip_source_free(source);
          throw CFormatError(name + ": " + zip_strerror(archive.Zip()));
        }
      } else {
        archive.ReplaceDeflated(i, name, CDeflated::Deflate(converted));
      }
      changed = true;
      zip_set_file_compression(archive.Zip(), i, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
      if (stat.valid & ZIP_STAT_MTIME) zip_file_set_mtime(archive.Zip(), i, stat.mtime, 0);
    }
    if (!changed) {
      outcome.output.assign(bytes);
    } else {
      outcome.output = archive.Close();
    }
    outcome.converted = true;
  } catch (const CFormatError& error) {
    outcome.error = error.what();
  }
  return outcome;
}

}  // namespace tavrik::formats
