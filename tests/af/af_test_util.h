// Helpers shared by the rear AF tests.
#pragma once

#include <qvlog/capture.h>

#include <string>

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

}  // namespace aftest
