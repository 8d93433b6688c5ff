// Documents against their text alone: a 10 MB .po, a 10 MB web page and a
// 10 MB .docx (document.xml of 10 MB, runs cut as a word processor cuts them) converted
// Latin to Cyrillic, beside the conversion of the same text as one plain
// text. The document should take no more than three times its text.
// Argument 0: literal rules, 1: accurate.
//
// The document is converted as often as the benchmark decides, then its
// text alone as often, right after: the counter x_text is the ratio of
// the two (their fastest times, best_ms and text_ms) in this run. BM_DocxFloor puts what a package
// cannot go without (parsing the member, deflating it again) beside the same text.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "bench/serbian_text.h"
#include "engine/converter.h"
#include "formats/document.h"
#include "formats/package.h"

namespace {

using namespace tavrik;

constexpr std::size_t kSize = 10u << 20;

ConversionParams Params(bool accurate) {
  ConversionParams params;
  params.from = params.to = Encoding::utf8;
  params.change = ScriptChange::latinToCyrillic;
  params.accurate = accurate;
  return params;
}

// Words of Latin Serbian in UTF-8, the same each run.
std::vector<std::string> Words() {
  const std::vector<unsigned char> eightBit = bench::SerbianText(0, false, 2u << 20);
  ConversionParams params;
  params.from = Encoding::cp1250;
  params.to = Encoding::utf8;
  const std::string text = ConvertString(
      params, std::string_view(reinterpret_cast<const char*>(eightBit.data()), eightBit.size()));
  std::vector<std::string> words;
  std::string word;
  for (const char c : text) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else if (static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\' && c != '<' &&
               c != '>' && c != '&' && c != '%') {
      word += c;
    }
  }
  return words;
}

struct Sample {
  std::string document;
  std::string text;    // its text pieces, one after the other
  std::string member;  // a package's document.xml
};

const Sample& Po() {
  static const Sample sample = [] {
    Sample s;
    s.document =
        "msgid \"\"\nmsgstr \"\"\n\"Language: sr@latin\\n\"\n"
        "\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    const std::vector<std::string> words = Words();
    std::size_t w = 0;
    for (int entry = 0; s.document.size() < kSize; ++entry) {
      std::string translation;
      for (int k = 0; k < 12; ++k) translation += (k ? " " : "") + words[w++ % words.size()];
      if (entry % 5 == 0) translation += " %s";
      s.document += "#: src/module" + std::to_string(entry % 97) + ".c:" + std::to_string(entry) +
                    "\n" + (entry % 5 == 0 ? "#, c-format\n" : "") + "msgid \"Message number " +
                    std::to_string(entry) + (entry % 5 == 0 ? " %s" : "") + "\"\nmsgstr \"" +
                    translation + "\"\n\n";
      s.text += translation + "\n";
    }
    return s;
  }();
  return sample;
}

// A web page: paragraphs of words, some bold, some links, and now and then
// a character reference; most tags stand between two words. A search for
// the next "&" that ran past the text piece would make this one quadratic.
const Sample& Html() {
  static const Sample sample = [] {
    Sample s;
    s.document =
        "<!DOCTYPE html>\n<html lang=\"sr-Latn\"><head><meta charset=\"utf-8\">"
        "<title>Vesti</title></head><body>\n";
    const std::vector<std::string> words = Words();
    std::size_t w = 0;
    for (int paragraph = 0; s.document.size() < kSize; ++paragraph) {
      s.document += "<p class=\"tekst\">";
      for (int k = 0; k < 12; ++k) {
        const std::string& word = words[w++ % words.size()];
        const std::string space = k ? " " : "";
        if (k % 4 == 1) {
          s.document += space + "<b>" + word + "</b>";
        } else if (k % 6 == 3) {
          s.document +=
              space + "<a href=\"/vesti/" + std::to_string(paragraph) + "\">" + word + "</a>";
        } else {
          s.document += space + word;
        }
        s.text += space + word;
      }
      s.document += paragraph % 1000 == 0 ? " &ndash; kraj</p>\n" : "</p>\n";
      s.text += paragraph % 1000 == 0 ? " \u2013 kraj\n" : "\n";
    }
    s.document += "</body></html>\n";
    return s;
  }();
  return sample;
}

const Sample& Docx() {
  static const Sample sample = [] {
    Sample s;
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    const std::vector<std::string> words = Words();
    std::size_t w = 0;
    while (xml.size() < kSize) {
      xml += "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr>";
      for (int run = 0; run < 6; ++run) {
        std::string text;
        for (int k = 0; k < 5; ++k) text += words[w++ % words.size()] + " ";
        if (run % 3 == 2 && text.size() > 4) {  // a spelling mark cuts a word in two
          std::size_t cut = text.find(' ') / 2;
          while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
          xml += "<w:r><w:t>" + text.substr(0, cut) +
                 "</w:t></w:r><w:proofErr w:type=\"spellStart\"/>";
          text = text.substr(cut);
        }
        xml += "<w:r><w:rPr><w:rFonts w:ascii=\"Calibri\"/>" +
               std::string(run % 2 ? "<w:b/>" : "") + "</w:rPr><w:t xml:space=\"preserve\">" +
               text + "</w:t></w:r>";
      }
      xml += "</w:p>";
    }
    xml += "</w:body></w:document>";
    s.member = xml;
    // The text alone, as the paragraphs read.
    for (std::size_t at = 0; (at = xml.find("<w:t", at)) != std::string::npos;) {
      const std::size_t begin = xml.find('>', at) + 1;
      const std::size_t end = xml.find('<', begin);
      s.text.append(xml, begin, end - begin);
      if (xml.compare(end, 12, "</w:t></w:r>") == 0 && xml.compare(end + 12, 6, "</w:p>") == 0) {
        s.text += '\n';
      }
      at = end;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(source);
    zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    const std::string types = "<Types/>";
    zip_file_add(archive, "[Content_Types].xml",
                 zip_source_buffer(archive, types.data(), types.size(), 0), 0);
    zip_file_add(archive, "word/document.xml",
                 zip_source_buffer(archive, xml.data(), xml.size(), 0), 0);
    zip_close(archive);
    zip_source_open(source);
    char part[1 << 16];
    zip_int64_t n;
    while ((n = zip_source_read(source, part, sizeof part)) > 0) {
      s.document.append(part, static_cast<std::size_t>(n));
    }
    zip_source_close(source);
    zip_source_free(source);
    return s;
  }();
  return sample;
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// document() in the benchmark's loop, then its text alone as many times
// right after it; the iteration time is the document's. The ratio is of
// the fastest of each: other jobs on the machine only ever add time.
void AgainstText(benchmark::State& state, const std::string& text,
                 const std::function<void()>& document) {
  const ConversionParams params = Params(state.range(0) != 0);
  double documentTime = 1e9;
  for (auto _ : state) {
    const double d = Seconds(document);
    documentTime = std::min(documentTime, d);
    state.SetIterationTime(d);
  }
  double textTime = 1e9;
  for (std::int64_t i = 0; i < std::max<std::int64_t>(state.iterations(), 3); ++i) {
    textTime = std::min(
        textTime, Seconds([&] { benchmark::DoNotOptimize(ConvertString(params, text).data()); }));
  }
  state.counters["best_ms"] = 1000 * documentTime;
  state.counters["text_ms"] = 1000 * textTime;
  state.counters["x_text"] = documentTime / textTime;
}

// A document of a format of text (not a package) against its text.
void TextDocument(benchmark::State& state, formats::DocumentFormat format, const Sample& sample) {
  const ConversionParams params = Params(state.range(0) != 0);
  AgainstText(state, sample.text, [&] {
    const formats::DocumentOutcome outcome =
        formats::ConvertDocumentText(format, params, sample.document);
    if (!outcome.converted) state.SkipWithError(formats::FailureText(outcome).c_str());
    benchmark::DoNotOptimize(outcome.output.data());
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample.document.size()));
}

void BM_Po(benchmark::State& state) { TextDocument(state, formats::DocumentFormat::po, Po()); }

void BM_Html(benchmark::State& state) {
  TextDocument(state, formats::DocumentFormat::html, Html());
}

void BM_Docx(benchmark::State& state) {
  const Sample& docx = Docx();
  const ConversionParams params = Params(state.range(0) != 0);
  AgainstText(state, docx.text, [&] {
    const formats::DocumentOutcome outcome =
        formats::ConvertPackage(formats::DocumentFormat::docx, params, docx.document);
    if (!outcome.converted) state.SkipWithError(outcome.error.c_str());
    benchmark::DoNotOptimize(outcome.output.data());
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * docx.document.size()));
}

// What the .docx cannot go below, against its text (literal), by the
// argument: 0 the member parsed by expat with no handlers, 1 the member
// deflated by libdeflate at the level the packages are written with,
// 2 both (with the member unpacked first).
void BM_DocxFloor(benchmark::State& state) {
  const Sample& docx = Docx();
  const std::string& xml = docx.member;
  std::string packed(xml.size() + (1 << 16), '\0');
  libdeflate_compressor* deflater = libdeflate_alloc_compressor(1);
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  const std::size_t packedSize =
      libdeflate_deflate_compress(deflater, xml.data(), xml.size(), packed.data(), packed.size());
  std::string unpacked(xml.size(), '\0');
  const auto parse = [&] {
    XML_Parser parser = XML_ParserCreateNS("UTF-8", '\x01');
    if (XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) != XML_STATUS_OK) {
      state.SkipWithError("member not well-formed");
    }
    XML_ParserFree(parser);
  };
  const auto deflate = [&] {
    benchmark::DoNotOptimize(libdeflate_deflate_compress(deflater, xml.data(), xml.size(),
                                                         packed.data(), packed.size()));
  };
  const auto inflate = [&] {
    std::size_t n = 0;
    libdeflate_deflate_decompress(inflater, packed.data(), packedSize, unpacked.data(),
                                  unpacked.size(), &n);
    benchmark::DoNotOptimize(unpacked.data());
  };
  const std::int64_t which = state.range(1);
  state.SetLabel(which == 0 ? "parse" : which == 1 ? "deflate" : "inflate+parse+deflate");
  AgainstText(state, docx.text, [&] {
    if (which == 2) inflate();
    if (which != 1) parse();
    if (which != 0) deflate();
  });
  libdeflate_free_compressor(deflater);
  libdeflate_free_decompressor(inflater);
}

BENCHMARK(BM_Po)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Html)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Docx)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocxFloor)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({0, 2})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
