// File plumbing shared by the bench's readers, dumps and comparisons.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace paf_bench {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Longest path a dump may use (the bench keeps 512-character name buffers).
constexpr size_t kMaxPath = 511;

// directory + "/" + name; empty when the result would exceed kMaxPath, so a
// truncated name never opens another file.
std::string JoinPath(const char* dir, const char* name);

// Opens path; prints "can't open %s file.\n" when it cannot.
File OpenOrSay(const std::string& path, const char* mode);

// Opens directory + "/" + name for writing; a too long or unwritable path is
// reported with the "can't open" line and answers null.
File CreateIn(const char* dir, const char* name);

// Whole file content; false when it cannot be read.
bool ReadAll(const char* path, std::vector<uint8_t>* out);

// Exactly n bytes from the file; false on a short file.
bool ReadExact(FILE* f, void* dst, size_t n);

bool WriteAll(FILE* f, const void* src, size_t n);

}  // namespace paf_bench
