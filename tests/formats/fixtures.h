// Fixtures shared by the tests of documents: the params of a conversion,
// a small .docx built with libzip, a member read back out of a package, and gettext's own check of
// a catalogue.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/converter.h"

namespace tavrik::test {

// A conversion from and to UTF-8 unless told, with the script change.
inline ConversionParams Params(ScriptChange change, Encoding from = Encoding::utf8,
                               Encoding to = Encoding::utf8) {
  ConversionParams params;
  params.from = from;
  params.to = to;
  params.change = change;
  return params;
}

struct Member {
  std::string name;
  std::string bytes;
  bool stored = false;
};

// A zip archive of the members, in order, with one fixed time.
inline std::string Zip(const std::vector<Member>& members) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(source);
  zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
  EXPECT_NE(archive, nullptr);
  for (const Member& member : members) {
    zip_source_t* data = zip_source_buffer(archive, member.bytes.data(), member.bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, member.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(index, 0) << member.name << ": " << zip_strerror(archive);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             member.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), 1700000000, 0);
  }
  EXPECT_EQ(zip_close(archive), 0);
  std::string out;
  zip_source_open(source);
  char part[4096];
  zip_int64_t n;
  while ((n = zip_source_read(source, part, sizeof part)) > 0)
    out.append(part, static_cast<std::size_t>(n));
  zip_source_close(source);
  zip_source_free(source);
  return out;
}

// A package of three members: the content types, the document with text in
// one run, and a binary member that must come out byte for byte.
inline std::string Docx(const std::string& text) {
  const std::string document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<w:document xmlns:w=\"http://schemas."
      "openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>" +
      text + "</w:t></w:r></w:p></w:body></w:document>";
  return Zip({{"[Content_Types].xml", "<Types/>"},
              {"word/document.xml", document},
              {"word/media/a.bin", std::string("\0\1\2\3", 4)}});
}

// One member's unpacked bytes, or "(no zip)" / "(no member)".
inline std::string MemberOf(const std::string& package, const char* name) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(package.data(), package.size(), 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    zip_source_free(source);
    return "(no zip)";
  }
  zip_file_t* file = zip_fopen(archive, name, 0);
  std::string out = file == nullptr ? "(no member)" : "";
  char part[4096];
  zip_int64_t n;
  while (file != nullptr && (n = zip_fread(file, part, sizeof part)) > 0) {
    out.append(part, static_cast<std::size_t>(n));
  }
  if (file != nullptr) zip_fclose(file);
  zip_discard(archive);
  return out;
}

inline std::string DocumentXmlOf(const std::string& package) {
  return MemberOf(package, "word/document.xml");
}

inline bool HaveMsgfmt() { return std::system("msgfmt --version > /dev/null 2>&1") == 0; }

// msgfmt -c on a catalogue; false with its messages in log.
inline bool MsgfmtAccepts(const std::string& catalogue, std::string& log) {
  const char* base = std::getenv("TMPDIR");
  std::string folder =
      std::string(base != nullptr && base[0] ? base : "/tmp") + "/tavrik-po-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return false;
  const std::string file = folder + "/sr.po";
  const std::string messages = folder + "/log";
  std::ofstream(file, std::ios::binary) << catalogue;
  const std::string command = "msgfmt -c -o /dev/null '" + file + "' > '" + messages + "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(messages);
  log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::remove(file.c_str());
  std::remove(messages.c_str());
  ::rmdir(folder.c_str());
  return status == 0;
}

}  // namespace tavrik::test
