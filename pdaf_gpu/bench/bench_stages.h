// The bench's stage runner: the GPU library's kernels and the software
// correlation engine on the same MIPI stream, stage by stage, each stage's
// result dumped into "./output/" (kernels) and "./output_ori<name>" (engine)
// and compared with the bench's comparison functions.
#pragma once
#include <cstdint>
#include <vector>

struct BenchFrame {
  int32_t cols = 0, rows = 0;  // stream samples a line, lines
  int32_t hbin = 0, vbin = 0, vsft = 0;
  int32_t wdr = 0, wdr_coef_long = 0, wdr_shft_long = 0, wdr_coef_short = 0, wdr_shft_short = 0;
  int32_t lut_type = 0, gap_h = 0, gap_v = 0, gap_h_inv = 0, gap_v_inv = 0;
  int32_t crop_on = 0, crop_sx = 0, crop_sy = 0;
  // ROI origin on the binned planes; the ROI runs from it to the planes' end.
  int32_t roi_sx = 0, roi_sy = 0;
  bool xcor = true;     // filters, correlation and accumulation
  int32_t bands = 3;    // 2 or 3
  uint32_t lut[2][4 * 143] = {};  // level-correction tables A and B
  std::vector<uint16_t> stream;   // rows x cols samples
};

enum BenchResult { kBenchMatch = 0, kBenchDiffer = 1, kBenchError = 2, kBenchNoDevice = 77 };

// Binned plane size of the frame, (cols / 4) >> hbin by rows >> vbin; false
// when the ROI in it is below 7 x 3 (windows between columns 2 and w - 3),
// the stream exceeds the engine's decoded planes (372 lines of 504 groups),
// the band count is not 1 to 3 or a binning or WDR shift is outside the
// engine's range.
bool BenchPlaneSize(const BenchFrame& f, int32_t* w, int32_t* h);

// Runs the input copy, binning, saturation counting, level correction, with
// `xcor` and the ROI at the plane origin the band filters, correlation planes
// and window records of `bands` bands, and the statistics record, on both
// implementations in the working directory. With `seed` one sample of the
// engine's left phase image is changed before its dump.
BenchResult RunBenchStages(const BenchFrame& f, bool seed);

// One frame of the stages alone (no dumps), for timing: the kernels' binning,
// saturation, level correction, filters, correlation and accumulation, or the
// engine's extraction, saturation, level correction, filters and correlation
// (three bands each) in its scalar or its vector stages. Keeps its device and
// engine state between calls.
class BenchTimer {
 public:
  explicit BenchTimer(const BenchFrame& f);
  ~BenchTimer();
  bool ready() const;
  bool GpuFrame();
  void EngineFrame(bool vector_stages);

 private:
  struct State;
  State* s_;
};
