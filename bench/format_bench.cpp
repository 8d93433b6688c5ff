// Documents against their text alone: a 10 MB .po and a 10 MB .docx
// (document.xml of 10 MB, runs cut as a word processor cuts them) converted
// Latin to Cyrillic, beside the conversion of the same text as one plain
// text. The document should take no more than three times its text.
// Argument 0: literal rules, 1: accurate.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <string>
#include <vector>

#include "bench/serbian_text.h"
#include "engine/converter.h"
#include "formats/document.h"
#include "formats/package.h"

namespace {

using namespace tavrik;

constexpr std::size_t kSize = 10u << 20;

ConversionSpec Spec(bool accurate) {
  ConversionSpec spec;
  spec.from = spec.to = Encoding::utf8;
  spec.change = ScriptChange::latinToCyrillic;
  spec.accurate = accurate;
  return spec;
}

// Words of Latin Serbian in UTF-8, the same each run.
std::vector<std::string> Words() {
  const std::vector<unsigned char> eightBit = bench::SerbianText(0, false, 2u << 20);
  ConversionSpec spec;
  spec.from = Encoding::cp1250;
  spec.to = Encoding::utf8;
  const std::string text = ConvertString(
      spec, std::string_view(reinterpret_cast<const char*>(eightBit.data()), eightBit.size()));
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
  std::string text;  // its text pieces, one after the other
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
          xml += "<w:r><w:t>" + text.substr(0, cut) + "</w:t></w:r><w:proofErr w:type=\"spellStart\"/>";
          text = text.substr(cut);
        }
        xml += "<w:r><w:rPr><w:rFonts w:ascii=\"Calibri\"/>" +
               std::string(run % 2 ? "<w:b/>" : "") + "</w:rPr><w:t xml:space=\"preserve\">" +
               text + "</w:t></w:r>";
      }
      xml += "</w:p>";
    }
    xml += "</w:body></w:document>";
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
    zip_file_add(archive, "word/document.xml", zip_source_buffer(archive, xml.data(), xml.size(), 0),
                 0);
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

void BM_PoDocument(benchmark::State& state) {
  const Sample& po = Po();
  const ConversionSpec spec = Spec(state.range(0) != 0);
  for (auto _ : state) {
    const formats::DocumentOutcome outcome =
        formats::ConvertDocumentText(formats::DocumentFormat::po, spec, po.document);
    if (!outcome.converted) state.SkipWithError(formats::FailureText(outcome).c_str());
    benchmark::DoNotOptimize(outcome.output.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * po.document.size()));
}

void BM_PoTextAlone(benchmark::State& state) {
  const Sample& po = Po();
  const ConversionSpec spec = Spec(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(ConvertString(spec, po.text).data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * po.text.size()));
}

void BM_DocxDocument(benchmark::State& state) {
  const Sample& docx = Docx();
  const ConversionSpec spec = Spec(state.range(0) != 0);
  for (auto _ : state) {
    const formats::DocumentOutcome outcome =
        formats::ConvertPackage(formats::DocumentFormat::docx, spec, docx.document);
    if (!outcome.converted) state.SkipWithError(outcome.error.c_str());
    benchmark::DoNotOptimize(outcome.output.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * docx.document.size()));
}

void BM_DocxTextAlone(benchmark::State& state) {
  const Sample& docx = Docx();
  const ConversionSpec spec = Spec(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(ConvertString(spec, docx.text).data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * docx.text.size()));
}

BENCHMARK(BM_PoDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoTextAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocxDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocxTextAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
