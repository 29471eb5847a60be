// Bench program: runs the correlation stages of the GPU library's kernels on
// a frame read from files, and the software correlation engine's stages on
// the same frame, writes the kernels' stage dumps into "./output/" and the
// engine's as the reference dumps ("./output_ori" + name), and compares them.
//
//   paf_bench <configuration text> [level-correction table A  table B]
//             [--seed-difference]
//
// The configuration text names the input image (input_raw_name, i_col x
// i_row samples) and the stage settings: binning, WDR, level correction,
// crop, ROI origin, i_xcor_on (filters, correlation and window records) and
// i_b2_en (three bands instead of two). The tables are 143-line hexadecimal
// files; without them every gain is 1.0. --seed-difference changes one
// sample of the engine's left phase image before its dump. Exit status: 0
// when every stage matches, 1 on a difference, 2 on a file error, 77 without
// an OpenCL device.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_stages.h"
#include "paf_bench.h"
#include "paf_cfg.h"

int main(int argc, char** argv) {
  std::vector<const char*> files;
  bool seed = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seed-difference") == 0)
      seed = true;
    else
      files.push_back(argv[i]);
  }
  if (files.size() != 1 && files.size() != 3) {
    std::printf("usage: %s <configuration> [table A table B] [--seed-difference]\n", argv[0]);
    return kBenchError;
  }
  auto param = std::make_unique<sPAFParamInternal>();
  sPAFParamInternal* p = param.get();
  if (!paf_read_cfg(files[0], p)) return kBenchError;

  BenchFrame f;
  f.cols = p->i_col, f.rows = p->i_row;
  f.hbin = p->i_mpd_hbin, f.vbin = p->i_mpd_vbin, f.vsft = p->i_mpd_vsft;
  f.wdr = p->i_wdr_on;
  f.wdr_coef_long = p->i_wdr_coef_long, f.wdr_shft_long = p->i_wdr_shft_long;
  f.wdr_coef_short = p->i_wdr_coef_short, f.wdr_shft_short = p->i_wdr_shft_short;
  f.lut_type = p->i_alc_lut_type;
  f.gap_h = p->i_alc_gap_h, f.gap_v = p->i_alc_gap_v;
  f.gap_h_inv = p->i_alc_gap_h_inv, f.gap_v_inv = p->i_alc_gap_v_inv;
  f.crop_on = p->i_crop_on, f.crop_sx = p->i_crop_sx, f.crop_sy = p->i_crop_sy;
  f.roi_sx = p->i_roi_sx, f.roi_sy = p->i_roi_sy;
  f.xcor = p->i_xcor_on != 0, f.bands = p->i_b2_en ? 3 : 2;
  if (f.cols < 1 || f.rows < 1) {
    std::printf("frame size %d x %d is empty\n", f.cols, f.rows);
    return kBenchError;
  }

  // Input image and level-correction tables through the bench readers.
  f.stream.resize(static_cast<size_t>(f.cols) * f.rows);
  std::vector<uint16_t> in_img(f.stream.size());
  std::vector<uint16_t*> in_rows(f.rows);
  for (int32_t r = 0; r < f.rows; ++r) in_rows[r] = in_img.data() + static_cast<size_t>(r) * f.cols;
  p->in_img = in_rows.data();
  p->in_raw = f.stream.data();
  if (!paf_read_input_raw(p->input_raw_name, f.cols, f.rows, p)) return kBenchError;
  for (auto& table : f.lut) std::fill(std::begin(table), std::end(table), 1024u);
  if (files.size() == 3) {
    p->gpu_lut_a = reinterpret_cast<uint32_t(*)[143]>(f.lut[0]);
    p->gpu_lut_b = reinterpret_cast<uint32_t(*)[143]>(f.lut[1]);
    if (!paf_read_shading_lut2d_gpu(files[1], files[2], p)) return kBenchError;
  }
  return RunBenchStages(f, seed);
}
