/*
 * Routes log lines to an in-memory list, to stderr or to both, as two switches in one shared state
 * decide. Write and vprint test the switches, count the line and call Record; print goes through
 * vprint. With both off, lines are dropped uncounted.
 */
#include <android/log.h>
#include <qvlog/capture.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct State {
  bool capture = false;
  // Read once, when state() first runs; even an empty value turns echo on.
  bool echo = std::getenv("QVLOG_STDERR") != nullptr;
  unsigned long formatted = 0;
  std::vector<qvlog::Line> lines;
};

State& state() {
  static State s;
  return s;
}

void Record(int prio, const char* tag, const char* text) {
  State& s = state();
  if (s.echo) std::fprintf(stderr, "%d/%s: %s\n", prio, tag ? tag : "", text);
  if (s.capture) s.lines.push_back({prio, tag ? tag : "", text});
}

}  // namespace

namespace qvlog {
void StartCapture() {
  state().lines.clear();
  state().capture = true;
}
// Recorded lines stay readable until StartCapture or ClearLines.
void StopCapture() { state().capture = false; }
std::vector<Line> Lines() { return state().lines; }
void ClearLines() { state().lines.clear(); }
void SetEcho(bool on) { state().echo = on; }
unsigned long FormattedCount() { return state().formatted; }
}  // namespace qvlog

extern "C" int __android_log_write(int prio, const char* tag, const char* text) {
  State& s = state();
  if (!s.capture && !s.echo) return 1;
  ++s.formatted;
  Record(prio, tag, text ? text : "");
  return 1;
}

extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap) {
  State& s = state();
  // Nobody listens: skip the formatting, as a filtered log level would.
  if (!s.capture && !s.echo) return 0;
  ++s.formatted;
  char buf[1024];
  // Text is cut to 1023 characters, but n is the full length: a 2000-character line returns 2000.
  int n = std::vsnprintf(buf, sizeof buf, fmt ? fmt : "", ap);
  Record(prio, tag, buf);
  return n;
}

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = __android_log_vprint(prio, tag, fmt, ap);
  va_end(ap);
  return n;
}
