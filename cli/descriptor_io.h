// Reading and writing whole chunks on descriptors, shared by the
// conversion pipelines.
#pragma once

#include <cstddef>
#include <string>

namespace tavrik::cli {

bool IsRegular(int fd);

// Reads into buffer (capacity bytes) until it is full or the input ends;
// from a pipe or a terminal it passes on whatever one read gives, so output
// keeps pace. Returns false at the end of the input (or on an error,
// reported, with failed set).
bool Fill(int fd, bool regular, const std::string& name, unsigned char* buffer,
          std::size_t capacity, std::size_t& length, bool& failed);

// Writes all count bytes; false with error set when a write fails.
bool WriteAll(int fd, const unsigned char* bytes, std::size_t count, int& error);

}  // namespace tavrik::cli
