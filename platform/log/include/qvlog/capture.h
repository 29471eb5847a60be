// Test-side control of the log stand-in: capture lines to assert on, or echo
// them to stderr (also switched on by the environment variable QVLOG_STDERR).
#pragma once

#include <string>
#include <vector>

namespace qvlog {

struct Line {
  int priority;
  std::string tag;
  std::string text;
};

void StartCapture();              // clears earlier lines and starts recording
void StopCapture();
std::vector<Line> Lines();        // lines recorded since StartCapture
void ClearLines();
void SetEcho(bool on);
// Number of lines formatted since load (captured, echoed or not).
unsigned long FormattedCount();

}  // namespace qvlog
