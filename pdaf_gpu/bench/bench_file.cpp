// File plumbing of the test bench.
#include "bench_file.h"

#include <cstring>

namespace paf_bench {

std::string JoinPath(const char* dir, const char* name) {
  // A null directory yields "/name", a path at the filesystem root.
  std::string path = std::string(dir ? dir : "") + "/" + (name ? name : "");
  if (path.size() > kMaxPath) return {};
  return path;
}

File OpenOrSay(const std::string& path, const char* mode) {
  // An empty path, JoinPath's answer for one too long, skips fopen and leaves the handle null.
  File f(path.empty() ? nullptr : std::fopen(path.c_str(), mode));
  if (!f) std::printf("can't open %s file.\n", path.c_str());
  return f;
}

File CreateIn(const char* dir, const char* name) {
  const std::string path = JoinPath(dir, name);
  // Reported here from the two parts, because OpenOrSay would print an empty name.
  if (path.empty()) {
    std::printf("can't open %s/%s file.\n", dir ? dir : "", name ? name : "");
    return nullptr;
  }
  return OpenOrSay(path, "wb");
}

bool ReadAll(const char* path, std::vector<uint8_t>* out) {
  File f(std::fopen(path, "rb"));
  if (!f) return false;
  out->clear();
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) out->insert(out->end(), chunk, chunk + n);
  // fread returns 0 at end of file and on error alike; an empty file succeeds, while a failed read
  // leaves the earlier chunks in out.
  return !std::ferror(f.get());
}

bool ReadExact(FILE* f, void* dst, size_t n) { return std::fread(dst, 1, n, f) == n; }

bool WriteAll(FILE* f, const void* src, size_t n) { return std::fwrite(src, 1, n, f) == n; }

}  // namespace paf_bench
