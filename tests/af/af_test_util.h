// Helpers shared by the rear AF tests.
#pragma once

#include <qvlog/capture.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace aftest {

// Number of captured lines containing `needle`.
inline int CountLines(const std::string& needle) {
  int n = 0;
  for (const auto& l : qvlog::Lines())
    if (l.text.find(needle) != std::string::npos) ++n;
  return n;
}

inline std::string FindLine(const std::string& needle) {
  for (const auto& l : qvlog::Lines())
    if (l.text.find(needle) != std::string::npos) return l.text;
  return {};
}

// Little-endian u16 words of a record the host was handed.
inline std::vector<uint16_t> U16Words(const std::vector<uint8_t>& bytes) {
  std::vector<uint16_t> w(bytes.size() / 2);
  std::memcpy(w.data(), bytes.data(), w.size() * 2);
  return w;
}

}  // namespace aftest
