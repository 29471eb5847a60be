// Stage runner of the bench: kernels and software engine on one stream.
#include "bench_stages.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "cl_paf.h"
#include "paf_bench.h"
#include "xcorr_internal.h"

namespace {

// The kernels' fixed saturation levels (see the kernel contract).
constexpr int kSatLevels[3] = {1023, 960, 896};

template <typename T>
std::vector<T*> RowsOf(T* flat, int32_t stride, int32_t rows) {
  std::vector<T*> out(rows);
  for (int32_t r = 0; r < rows; ++r) out[r] = flat + static_cast<size_t>(r) * stride;
  return out;
}

// The engine record with its image buffers, set up for the frame: the MIPI
// extraction over the whole binned area, the frame's level correction, and
// saturation flagging at the kernels' levels over the nine main windows.
struct Engine {
  std::unique_ptr<sPAFParam> p{new sPAFParam{}};
  bool ok = paf_alloc_buf(p.get()) == 1;
  ~Engine() { paf_free_buf(p.get()); }

  void Setup(const BenchFrame& f, int32_t w, int32_t h, const sPAFParamInternal::sPAFWindow (&win)[9]) {
    sPAFParam* e = p.get();
    e->i_col = f.cols, e->i_row = f.rows, e->i_mpd_on = 1;
    e->i_mpd_hbin = f.hbin, e->i_mpd_vbin = f.vbin, e->i_mpd_vsft = f.vsft;
    e->i_wdr_on = f.wdr;
    e->i_wdr_coef_long = f.wdr_coef_long, e->i_wdr_shft_long = f.wdr_shft_long;
    e->i_wdr_coef_short = f.wdr_coef_short, e->i_wdr_shft_short = f.wdr_shft_short;
    e->i_roi_sx = 0, e->i_roi_sy = 0, e->i_roi_ex = w - 1, e->i_roi_ey = h - 1;
    e->i_alc_lut_type = f.lut_type;
    e->i_alc_gap_h = f.gap_h, e->i_alc_gap_v = f.gap_v;
    e->i_alc_gap_h_inv = f.gap_h_inv, e->i_alc_gap_v_inv = f.gap_v_inv;
    e->i_crop_on = f.crop_on, e->i_crop_sx = f.crop_sx, e->i_crop_sy = f.crop_sy;
    e->roi_size_x = w, e->roi_size_y = h;
    e->i_pafsat_on = 1;
    e->i_sat_lv1 = kSatLevels[0], e->i_sat_lv2 = kSatLevels[1], e->i_sat_lv3 = kSatLevels[2];
    e->proc_area[0] = 1, e->proc_area[1] = 0, e->proc_area[2] = 0, e->proc_area[3] = w, e->proc_area[4] = h;
    for (int k = 0; k < 9; ++k) e->main_win[k] = {win[k].sx, win[k].sy, win[k].ex, win[k].ey};
    for (int set = 0; set < 2; ++set)
      for (int t = 0; t < 2; ++t) std::memcpy(e->alc_gain[set][t], f.lut[set] + 143 * t, 143 * 4);
  }
  void Extract(const uint16_t* stream) { paf_mpd(p.get(), stream); }
  void Saturation() { paf_satu1(p.get()); }
  void LevelCorrection() { paf_alc2dNeon(p.get()); }
};

// The multi-window program's launcher with every buffer slot over memory of
// its own; the window table holds the nine main windows.
struct Device {
  std::unique_ptr<clPAF> cl;
  std::vector<uint8_t> mem[16];
  int32_t stride;

  Device(const BenchFrame& f, int32_t w, int32_t h, const sPAFParamInternal::sPAFWindow (&win)[9]) : stride(w) {
    cl = std::make_unique<clPAF>(nullptr, paf_cl_src_multi_data, nullptr, nullptr, 0, CL_DEVICE_TYPE_GPU);
    const size_t plane = static_cast<size_t>(w) * h;
    for (int slot = 0; slot < 16; ++slot) {
      const size_t size = slot == clPAF::kSlotSrc    ? f.stream.size() * 2
                          : slot <= 8                ? plane * 2
                          : slot <= 11               ? plane * 36
                          : slot == clPAF::kSlotRoi  ? sizeof(sROI)
                          : slot == clPAF::kSlotStat ? sizeof(sSTAT)
                                                     : kPafLutBytes;
      mem[slot].assign(size, 0);
    }
    std::memcpy(mem[clPAF::kSlotSrc].data(), f.stream.data(), f.stream.size() * 2);
    for (int t = 0; t < 2; ++t) std::memcpy(mem[clPAF::kSlotLutA + t].data(), f.lut[t], kPafLutBytes);
    auto* roi = reinterpret_cast<sROI*>(mem[clPAF::kSlotRoi].data());
    for (int k = 0; k < 9; ++k) {
      int32_t* word = roi->words + sROI::kMainFirstWord + 4 * k;
      word[0] = win[k].sx, word[1] = win[k].sy, word[2] = win[k].ex, word[3] = win[k].ey;
    }
    ok = cl->kernels_ready();
    for (int slot = 0; ok && slot < 16; ++slot) ok = cl->buffer_create(slot, mem[slot].size(), mem[slot].data());
  }
  bool ok = false;

  template <typename T>
  std::vector<T> Read(int slot) {
    std::vector<T> out(mem[slot].size() / sizeof(T));
    if (!cl->buffer_read(slot, out.data(), static_cast<int>(mem[slot].size()), 0, 0, true)) out.clear();
    return out;
  }
  bool Binning(const BenchFrame& f) {
    return cl->binning_multi(f.cols, f.rows, f.cols, f.cols / 4, f.rows, f.cols / 4, 1 << f.hbin, f.hbin,
                             1 << f.vbin, f.vbin, f.vsft, f.wdr, f.wdr_coef_long, f.wdr_shft_long,
                             f.wdr_coef_short, f.wdr_shft_short, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, stride,
                             clPAF::kSlotSrc);
  }
  bool Saturation() { return cl->satu_multi(0, stride); }
  bool LevelCorrection(const BenchFrame& f, int32_t w, int32_t h) {
    return cl->alc_multi(w, h, f.lut_type, f.gap_h, f.gap_v, f.gap_h_inv, f.gap_v_inv, f.crop_on, f.crop_sx,
                         f.crop_sy, f.hbin, f.vbin, 1, stride);
  }
  bool Finish() { return cl->kernel_finish(0) == CL_SUCCESS; }
};

// The nine main windows tile the phase image 3 x 3.
void TileWindows(int32_t w, int32_t h, sPAFParamInternal::sPAFWindow (&win)[9]) {
  for (int k = 0; k < 9; ++k) {
    const int32_t cx = k % 3, cy = k / 3;
    win[k] = {cx * w / 3, cy * h / 3, (cx + 1) * w / 3 - 1, (cy + 1) * h / 3 - 1};
    if (win[k].ex < win[k].sx) win[k].ex = win[k].sx;
    if (win[k].ey < win[k].sy) win[k].ey = win[k].sy;
  }
}

std::string RefName(const char* name) {
  return std::strcmp(name, "00_ibayer.raw") == 0 ? "output_oriin.raw" : std::string("output_ori") + name;
}

struct Dumps {
  int errors = 0, differences = 0;

  void Image(const char* name, const char* label, uint16_t** gpu, uint16_t** engine, int32_t cols, int32_t rows) {
    if (!paf_write_raw_16("./output", name, gpu, cols, rows) ||
        !paf_write_raw_16(".", RefName(name).c_str(), engine, cols, rows)) {
      ++errors;
      return;
    }
    const std::string dump = std::string("./output/") + name, ref = "./" + RefName(name);
    differences += cmp_file_img(dump.c_str(), ref.c_str(), cols, rows, 0, label) ? 0 : 1;
  }
  // The saturation counters of the nine main windows ("10_sat_mm.bin").
  void Saturation(const sSTAT& gpu, const uint16_t* engine_result) {
    auto ref = std::make_unique<sSTAT>();
    for (int k = 0; k < 9; ++k) std::memcpy(&ref->stat0[k][60], engine_result + kPafWinRecord * k + 60, 12);
    make_data_dir("./output_engine");
    if (!paf_write_for_dbg_satu_gpu("./output", &gpu) || !paf_write_for_dbg_satu_gpu("./output_engine", ref.get()) ||
        std::rename("./output_engine/10_sat_mm.bin", "./output_ori10_sat_mm.bin") != 0) {
      ++errors;
      return;
    }
    differences += cmp_file_bin("./output/10_sat_mm.bin", "./output_ori10_sat_mm.bin", "SAT MM") ? 0 : 1;
  }
};

}  // namespace

bool BenchPlaneSize(const BenchFrame& f, int32_t* w, int32_t* h) {
  if (f.cols < 4 || f.rows < 1 || f.hbin < 0 || f.vbin < 0 || f.hbin > 8 || f.vbin > 8) return false;
  if (f.stream.size() != static_cast<size_t>(f.cols) * f.rows) return false;
  // The engine decodes the whole stream into planes of its image size.
  if (f.rows > kPafImgRows || f.cols / 4 > kPafImgCols) return false;
  *w = (f.cols / 4) >> f.hbin;
  *h = f.rows >> f.vbin;
  return *w >= 3 && *h >= 3 && *w <= kPafImgCols && *h <= kPafImgRows;
}

BenchResult RunBenchStages(const BenchFrame& f, bool seed) {
  int32_t w, h;
  if (!BenchPlaneSize(f, &w, &h)) {
    std::printf("frame %d x %d is outside the bench's images (at most %d x %d groups, phase images at least 3 x 3)\n",
                f.cols, f.rows, kPafImgCols, kPafImgRows);
    return kBenchError;
  }
  sPAFParamInternal::sPAFWindow win[9];
  TileWindows(w, h, win);
  Device dev(f, w, h, win);
  if (!dev.ok) {
    std::printf("no OpenCL device runs the kernels\n");
    return kBenchNoDevice;
  }
  Engine engine;
  if (!engine.ok) return kBenchError;
  engine.Setup(f, w, h, win);
  make_data_dir("./output");
  Dumps d;

  std::vector<uint16_t> input = dev.Read<uint16_t>(clPAF::kSlotSrc);
  std::vector<uint16_t> engine_input = f.stream;
  d.Image("00_ibayer.raw", "Input Raw", RowsOf(input.data(), f.cols, f.rows).data(),
          RowsOf(engine_input.data(), f.cols, f.rows).data(), f.cols, f.rows);

  bool ran = dev.Binning(f) && dev.Finish();
  engine.Extract(f.stream.data());
  std::vector<uint16_t> left = dev.Read<uint16_t>(clPAF::kSlotMpdL), right = dev.Read<uint16_t>(clPAF::kSlotMpdR);
  uint16_t** el = engine.p->pd_img[0];
  if (seed) el[1][1] ^= 1;
  d.Image("03_mpd_lmpd.raw", "MPD L_MPD", RowsOf(left.data(), w, h).data(), el, w, h);
  d.Image("03_mpd_rmpd.raw", "MPD R_MPD", RowsOf(right.data(), w, h).data(), engine.p->pd_img[1], w, h);
  if (seed) el[1][1] ^= 1;

  ran = ran && dev.Saturation() && dev.Finish();
  engine.Saturation();
  std::vector<uint8_t> stat = dev.Read<uint8_t>(clPAF::kSlotStat);
  if (stat.size() == sizeof(sSTAT)) {
    auto gpu_stat = std::make_unique<sSTAT>();
    std::memcpy(gpu_stat.get(), stat.data(), sizeof(sSTAT));
    d.Saturation(*gpu_stat, engine.p->result);
  } else {
    ++d.errors;
  }

  ran = ran && dev.LevelCorrection(f, w, h) && dev.Finish();
  engine.LevelCorrection();
  left = dev.Read<uint16_t>(clPAF::kSlotMpdL), right = dev.Read<uint16_t>(clPAF::kSlotMpdR);
  d.Image("05_alc_af1.raw", "ALC af1", RowsOf(left.data(), w, h).data(), engine.p->pd_img[0], w, h);
  d.Image("05_alc_af2.raw", "ALC af2", RowsOf(right.data(), w, h).data(), engine.p->pd_img[1], w, h);

  if (!ran) std::printf("a kernel stage did not run\n");
  if (!ran || d.errors) return kBenchError;
  return d.differences ? kBenchDiffer : kBenchMatch;
}

struct BenchTimer::State {
  BenchFrame frame;
  int32_t w = 0, h = 0;
  sPAFParamInternal::sPAFWindow win[9];
  std::unique_ptr<Device> dev;
  Engine engine;
};

BenchTimer::BenchTimer(const BenchFrame& f) : s_(new State) {
  s_->frame = f;
  if (!BenchPlaneSize(f, &s_->w, &s_->h)) return;
  TileWindows(s_->w, s_->h, s_->win);
  s_->dev = std::make_unique<Device>(f, s_->w, s_->h, s_->win);
  if (s_->engine.ok) s_->engine.Setup(f, s_->w, s_->h, s_->win);
}

BenchTimer::~BenchTimer() { delete s_; }

bool BenchTimer::ready() const { return s_->dev && s_->dev->ok && s_->engine.ok; }

bool BenchTimer::GpuFrame() {
  Device& d = *s_->dev;
  return d.Binning(s_->frame) && d.Saturation() && d.LevelCorrection(s_->frame, s_->w, s_->h) && d.Finish();
}

void BenchTimer::EngineFrame() {
  s_->engine.Extract(s_->frame.stream.data());
  s_->engine.Saturation();
  s_->engine.LevelCorrection();
}
