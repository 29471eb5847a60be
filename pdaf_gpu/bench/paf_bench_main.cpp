// Bench program: runs the correlation stages of the GPU library's kernels on
// a frame read from files, and the software correlation engine's stages on
// the same frame, writes the kernels' stage dumps into "./output/" and the
// engine's as the reference dumps ("./output_ori" + name), and compares them.
//
//   paf_bench <configuration text> [level-correction table A] [table B]
//             [--seed-difference]
//
// The configuration text names the input image (input_raw_name, i_col x
// i_row samples) and the stage settings. The tables are 143-line hexadecimal
// files; without them every gain is 1.0. --seed-difference changes one
// sample of the engine's left phase image before its dump. Exit status: 0
// when every stage matches, 1 on a difference or a file error, 77 without an
// OpenCL device.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cl_paf.h"
#include "paf_bench.h"
#include "paf_cfg.h"
#include "xcorr_internal.h"

namespace {

constexpr int kSkip = 77;

// A row array over a flat buffer.
template <typename T>
std::vector<T*> RowsOf(T* flat, int32_t stride, int32_t rows) {
  std::vector<T*> out(rows);
  for (int32_t r = 0; r < rows; ++r) out[r] = flat + static_cast<size_t>(r) * stride;
  return out;
}

struct EngineSide {
  std::unique_ptr<sPAFParam> p{new sPAFParam{}};
  bool ok = paf_alloc_buf(p.get()) == 1;
  ~EngineSide() { paf_free_buf(p.get()); }
};

// The kernel launcher of the multi-window program with every buffer slot
// over bench-owned memory.
struct Device {
  std::unique_ptr<clPAF> cl;
  std::vector<uint8_t> mem[16];
  int32_t stride, height;

  Device(int32_t w, int32_t h, const uint16_t* src, size_t src_samples) : stride(w), height(h) {
    cl = std::make_unique<clPAF>(nullptr, paf_cl_src_multi_data, nullptr, nullptr, 0, CL_DEVICE_TYPE_GPU);
    const size_t plane = static_cast<size_t>(w) * h;
    for (int slot = 0; slot < 16; ++slot) {
      const size_t size = slot == 0    ? src_samples * 2
                          : slot <= 8  ? plane * 2
                          : slot <= 11 ? plane * 36
                          : slot == 12 ? sizeof(sROI)
                          : slot == 13 ? sizeof(sSTAT)
                                       : kPafLutBytes;
      mem[slot].assign(size, 0);
    }
    std::memcpy(mem[0].data(), src, src_samples * 2);
  }
  bool Create() {
    if (!cl->kernels_ready()) return false;
    for (int slot = 0; slot < 16; ++slot)
      if (!cl->buffer_create(slot, mem[slot].size(), mem[slot].data())) return false;
    return true;
  }
  uint32_t* Lut(int table) { return reinterpret_cast<uint32_t*>(mem[clPAF::kSlotLutA + table].data()); }
  std::vector<uint16_t> Plane(int slot) {
    std::vector<uint16_t> out(mem[slot].size() / 2);
    cl->buffer_read(slot, out.data(), static_cast<int>(mem[slot].size()), 0, 0, true);
    return out;
  }
};

struct Bench {
  sPAFParamInternal* p;
  int failures = 0;

  void Compare(const char* name, const char* label, int32_t cols, int32_t rows) {
    const std::string dump = std::string("./output/") + name;
    const std::string ref = std::strcmp(name, "00_ibayer.raw") == 0 ? "./output_oriin.raw"
                                                                     : std::string("./output_ori") + name;
    failures += cmp_file_img(dump.c_str(), ref.c_str(), cols, rows, 0, label) ? 0 : 1;
  }
  // One stage image of each side: the kernels' plane into ./output/, the
  // engine's image as its reference.
  void Dump(const char* name, std::vector<uint16_t*> gpu_rows, uint16_t** engine_rows, int32_t cols, int32_t rows) {
    const std::string ref = std::string("output_ori") + (std::strcmp(name, "00_ibayer.raw") == 0 ? "in.raw" : name);
    if (!paf_write_raw_16("./output", name, gpu_rows.data(), cols, rows) ||
        !paf_write_raw_16(".", ref.c_str(), engine_rows, cols, rows))
      ++failures;
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<const char*> files;
  bool seed = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seed-difference") == 0)
      seed = true;
    else
      files.push_back(argv[i]);
  }
  if (files.empty() || files.size() == 2 || files.size() > 3) {
    std::printf("usage: %s <configuration> [table A table B] [--seed-difference]\n", argv[0]);
    return 1;
  }
  auto param = std::make_unique<sPAFParamInternal>();
  sPAFParamInternal* p = param.get();
  if (!paf_read_cfg(files[0], p)) return 1;
  const int32_t cols = p->i_col, rows = p->i_row;
  const int32_t w = (cols / 4) >> p->i_mpd_hbin, h = rows >> p->i_mpd_vbin;
  if (cols < 4 || rows < 1 || w < 1 || h < 1 || w > kPafImgCols || h > kPafImgRows) {
    std::printf("frame %d x %d (phase images %d x %d) is outside the bench's %d x %d\n", cols, rows, w, h,
                kPafImgCols, kPafImgRows);
    return 1;
  }

  // Input image.
  std::vector<uint16_t> in_raw(static_cast<size_t>(cols) * rows);
  std::vector<uint16_t> in_img(in_raw.size());
  std::vector<uint16_t*> in_rows = RowsOf(in_img.data(), cols, rows);
  p->in_img = in_rows.data();
  p->in_raw = in_raw.data();
  if (!paf_read_input_raw(p->input_raw_name, cols, rows, p)) return 1;
  p->roi_size_x = p->mpd_size_x = w;
  p->roi_size_y = p->mpd_size_y = h;

  Device dev(w, h, in_raw.data(), in_raw.size());
  for (int t = 0; t < 2; ++t) std::fill_n(dev.Lut(t), 4 * 143, 1024u);
  if (files.size() == 3) {
    p->gpu_lut_a = reinterpret_cast<uint32_t(*)[143]>(dev.Lut(0));
    p->gpu_lut_b = reinterpret_cast<uint32_t(*)[143]>(dev.Lut(1));
    if (!paf_read_shading_lut2d_gpu(files[1], files[2], p)) return 1;
  }
  if (!dev.Create()) {
    std::printf("no OpenCL device runs the kernels\n");
    return kSkip;
  }

  EngineSide engine;
  if (!engine.ok) return 1;
  sPAFParam* e = engine.p.get();
  e->i_col = cols, e->i_row = rows, e->i_mpd_on = 1;
  e->i_mpd_hbin = p->i_mpd_hbin, e->i_mpd_vbin = p->i_mpd_vbin, e->i_mpd_vsft = p->i_mpd_vsft;
  e->i_wdr_on = p->i_wdr_on;
  e->i_wdr_coef_long = p->i_wdr_coef_long, e->i_wdr_shft_long = p->i_wdr_shft_long;
  e->i_wdr_coef_short = p->i_wdr_coef_short, e->i_wdr_shft_short = p->i_wdr_shft_short;
  e->i_roi_sx = 0, e->i_roi_sy = 0, e->i_roi_ex = w - 1, e->i_roi_ey = h - 1;
  e->i_alc_lut_type = p->i_alc_lut_type;
  e->i_alc_gap_h = p->i_alc_gap_h, e->i_alc_gap_v = p->i_alc_gap_v;
  e->i_alc_gap_h_inv = p->i_alc_gap_h_inv, e->i_alc_gap_v_inv = p->i_alc_gap_v_inv;
  e->i_crop_on = p->i_crop_on, e->i_crop_sx = p->i_crop_sx, e->i_crop_sy = p->i_crop_sy;
  e->roi_size_x = w, e->roi_size_y = h;
  for (int set = 0; set < 2; ++set)
    for (int t = 0; t < 2; ++t) std::memcpy(e->alc_gain[set][t], dev.Lut(set) + 143 * t, 143 * 4);

  make_data_dir("./output");
  Bench bench{p};
  std::vector<uint16_t*> engine_in = RowsOf(in_raw.data(), cols, rows);
  bench.Dump("00_ibayer.raw", RowsOf(reinterpret_cast<uint16_t*>(dev.Plane(0).data()), cols, rows), engine_in.data(),
             cols, rows);

  // Binning of the MIPI stream against the engine's phase extraction.
  const int32_t hbin = p->i_mpd_hbin, vbin = p->i_mpd_vbin;
  bool ran = dev.cl->binning_multi(cols, rows, cols, cols / 4, rows, cols / 4, 1 << hbin, hbin, 1 << vbin, vbin,
                                   p->i_mpd_vsft, p->i_wdr_on, p->i_wdr_coef_long, p->i_wdr_shft_long,
                                   p->i_wdr_coef_short, p->i_wdr_shft_short, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0, dev.stride, clPAF::kSlotSrc) &&
             dev.cl->kernel_finish(0) == CL_SUCCESS;
  paf_mpd(e, in_raw.data());
  std::vector<uint16_t> left = dev.Plane(clPAF::kSlotMpdL), right = dev.Plane(clPAF::kSlotMpdR);
  if (seed) e->pd_img[0][1][1] ^= 1;
  bench.Dump("03_mpd_lmpd.raw", RowsOf(left.data(), dev.stride, h), e->pd_img[0], w, h);
  bench.Dump("03_mpd_rmpd.raw", RowsOf(right.data(), dev.stride, h), e->pd_img[1], w, h);
  if (seed) e->pd_img[0][1][1] ^= 1;

  // Level correction of the binned planes against the engine's.
  ran = ran &&
        dev.cl->alc_multi(w, h, p->i_alc_lut_type, p->i_alc_gap_h, p->i_alc_gap_v, p->i_alc_gap_h_inv,
                          p->i_alc_gap_v_inv, p->i_crop_on, p->i_crop_sx, p->i_crop_sy, hbin, vbin, 1, dev.stride) &&
        dev.cl->kernel_finish(0) == CL_SUCCESS;
  paf_alc2dNeon(e);
  left = dev.Plane(clPAF::kSlotMpdL), right = dev.Plane(clPAF::kSlotMpdR);
  bench.Dump("05_alc_af1.raw", RowsOf(left.data(), dev.stride, h), e->pd_img[0], w, h);
  bench.Dump("05_alc_af2.raw", RowsOf(right.data(), dev.stride, h), e->pd_img[1], w, h);
  if (!ran) {
    std::printf("a kernel stage did not run\n");
    return 1;
  }

  bench.Compare("00_ibayer.raw", "Input Raw", cols, rows);
  bench.Compare("03_mpd_lmpd.raw", "MPD L_MPD", w, h);
  bench.Compare("03_mpd_rmpd.raw", "MPD R_MPD", w, h);
  bench.Compare("05_alc_af1.raw", "ALC af1", w, h);
  bench.Compare("05_alc_af2.raw", "ALC af2", w, h);
  return bench.failures ? 1 : 0;
}
