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
// Bands the kernels hold.
constexpr int kBands = 3;
constexpr int kShifts = 9;
// Multi-window cells of the bench: a 4 x 3 grid.
constexpr int kCellsX = 4, kCellsY = 3, kCells = kCellsX * kCellsY;
// The engine's multi-window records in its result area.
constexpr int kPafCellFirstWord = 858, kPafCellRecord = 42;
// Section-0 feed-forward (1, c1, c2) of the engine's numerator types 0, 1, 2.
constexpr int kNumeratorType[3][2] = {{-2, 1}, {0, -1}, {-1, 0}};

using Window = sPAFParamInternal::sPAFWindow;
// The nine main windows and the multi-window cells, relative to the ROI origin.
struct Windows {
  Window main[9];
  Window cells[kCells];
};

template <typename T>
std::vector<T*> RowsOf(T* flat, int32_t stride, int32_t rows) {
  std::vector<T*> out(rows);
  for (int32_t r = 0; r < rows; ++r) out[r] = flat + static_cast<size_t>(r) * stride;
  return out;
}

// The engine record with its image buffers, set up for the frame: the MIPI
// extraction of the ROI (origin to the end of the binned area), the frame's
// level correction, and saturation flagging at the kernels' levels over the
// nine main windows, relative to the ROI origin.
struct Engine {
  std::unique_ptr<sPAFParam> p{new sPAFParam{}};
  bool ok = paf_alloc_buf(p.get()) == 1;
  ~Engine() { paf_free_buf(p.get()); }

  void Setup(const BenchFrame& f, int32_t w, int32_t h, const Windows& win) {
    sPAFParam* e = p.get();
    const int32_t rw = w - f.roi_sx, rh = h - f.roi_sy;
    e->i_col = f.cols, e->i_row = f.rows, e->i_mpd_on = 1;
    e->i_mpd_hbin = f.hbin, e->i_mpd_vbin = f.vbin, e->i_mpd_vsft = f.vsft;
    e->i_wdr_on = f.wdr;
    e->i_wdr_coef_long = f.wdr_coef_long, e->i_wdr_shft_long = f.wdr_shft_long;
    e->i_wdr_coef_short = f.wdr_coef_short, e->i_wdr_shft_short = f.wdr_shft_short;
    e->i_roi_sx = f.roi_sx, e->i_roi_sy = f.roi_sy, e->i_roi_ex = w - 1, e->i_roi_ey = h - 1;
    e->i_alc_lut_type = f.lut_type;
    e->i_alc_gap_h = f.gap_h, e->i_alc_gap_v = f.gap_v;
    e->i_alc_gap_h_inv = f.gap_h_inv, e->i_alc_gap_v_inv = f.gap_v_inv;
    e->i_crop_on = f.crop_on, e->i_crop_sx = f.crop_sx, e->i_crop_sy = f.crop_sy;
    e->roi_size_x = rw, e->roi_size_y = rh;
    e->i_pafsat_on = 1;
    e->i_sat_lv1 = kSatLevels[0], e->i_sat_lv2 = kSatLevels[1], e->i_sat_lv3 = kSatLevels[2];
    e->proc_area[0] = 1, e->proc_area[1] = 0, e->proc_area[2] = 0, e->proc_area[3] = rw, e->proc_area[4] = rh;
    for (int k = 0; k < 9; ++k) e->main_win[k] = {win.main[k].sx, win.main[k].sy, win.main[k].ex, win.main[k].ey};
    for (int k = 0; k < kCells; ++k)
      e->multi_win[k] = {win.cells[k].sx, win.cells[k].sy, win.cells[k].ex, win.cells[k].ey};
    for (int set = 0; set < 2; ++set)
      for (int t = 0; t < 2; ++t) std::memcpy(e->alc_gain[set][t], f.lut[set] + 143 * t, 143 * 4);
    // Filter and correlation: unbinned bands, no exclusion by range, one
    // image pair; filter sets 0..2 carry the kernels' coefficients.
    e->i_xcor_on = f.xcor, e->i_b2_en = f.bands > 2, e->i_g_ssd = 0, e->i_phase_range = 0;
    e->i_binning_num_b0 = e->i_binning_num_b1 = e->i_binning_num_b2 = 0;
    e->i_bin0_skip = e->i_bin1_skip = e->i_bin2_skip = 0;
    for (int b = 0; b < kBands; ++b) filters_ok = LoadKernelFilters(b) && filters_ok;
  }
  bool filters_ok = true;

  // Filter set b = band b of the kernels' build options.
  bool LoadKernelFilters(int b) {
    const int(*t)[7] = clPAF::kFilterTable[b];
    int32_t* v = &p->i_i0_g0 + 17 * b;  // g0 k01 k02 ftype0 g1 k11 k12 c11 c12 g2 k21 k22 c21 c22 by0 by1 by2
    v[3] = -1;
    for (int n = 0; n < 3; ++n)
      if (kNumeratorType[n][0] == t[0][4] && kNumeratorType[n][1] == t[0][5]) v[3] = n;
    v[0] = t[0][6], v[1] = t[0][1], v[2] = t[0][2];
    for (int f = 1; f <= 2; ++f) {
      int32_t* sec = v + 4 + 5 * (f - 1);
      sec[0] = t[f][6], sec[1] = t[f][1], sec[2] = t[f][2], sec[3] = t[f][4], sec[4] = t[f][5];
    }
    for (int f = 0; f < 3; ++f) v[14 + f] = clPAF::kFilterBypass[b][f];
    return v[3] >= 0;
  }
  // The scalar stages, the engine's reference, or the vector forms its
  // frame runs (the same results).
  const PafStages* stages = &kPafScalarStages;
  void Extract(const uint16_t* stream) { stages->mpd(p.get(), stream); }
  // The main windows' counters; then each cell's from the flag map, with
  // the engine's one-window counter.
  uint16_t cell_sat[kCells][6] = {};
  void Saturation() {
    stages->satu(p.get());
    const auto unit = stages == &kPafVectorStages ? paf_satu_unit1_vec : paf_satu_unit1;
    for (int k = 0; k < kCells; ++k) {
      const sPAFWindow& c = p->multi_win[k];
      unit(p->pd_img[2], c.sx, c.sy, c.ex, c.ey, cell_sat[k]);
    }
  }
  void LevelCorrection() { stages->alc(p.get()); }
  // Band b: filter, then correlation over whole images (columns 2 .. W - 3
  // of every row); the processing area's column groups and its inclusive
  // last row would leave columns out and read a row past the ROI.
  // The cells' records come from the engine's separate operations on the
  // band's planes: window sums, the five values centred on the minimum, the
  // multi-window record.
  void Band(int b) {
    stages->filter(p.get(), b);
    p->proc_area[0] = 0;
    stages->xcor(p.get(), b);
    p->proc_area[0] = 1;
    const auto roi = stages == &kPafVectorStages ? paf_xcor_roi_vec : paf_xcor_roi;
    for (int k = 0; k < kCells; ++k) {
      const sPAFWindow& c = p->multi_win[k];
      uint32_t sums[9];
      uint16_t values[9], word;
      roi(c.sx, c.sy, c.ex, c.ey, 0, p->ssd_buf, sums, p->bin_size_x[b], p->roi_size_y);
      paf_xcor_min(sums, p->i_phase_range, 1, values, &word);
      paf_xcor_update(p.get(), 2, k, 1, b, values, word);
    }
  }
};

// The multi-window program's launcher with every buffer slot over memory of
// its own; the window table holds the nine main windows and the cells in
// plane coordinates (relative to the ROI origin plus that origin), as the
// driver writes it.
struct Device {
  std::unique_ptr<clPAF> cl;
  std::vector<uint8_t> mem[16];
  int32_t stride;

  Device(const BenchFrame& f, int32_t w, int32_t h, const Windows& win) : stride(w) {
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
    for (int k = 0; k < 9 + kCells; ++k) {
      const Window& v = k < 9 ? win.main[k] : win.cells[k - 9];
      int32_t* word = roi->words + (k < 9 ? sROI::kMainFirstWord + 4 * k : sROI::kMultiFirstWord + 4 * (k - 9));
      word[0] = v.sx + f.roi_sx, word[1] = v.sy + f.roi_sy;
      word[2] = v.ex + f.roi_sx, word[3] = v.ey + f.roi_sy;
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
  // The statistics record; null when it cannot be read.
  std::unique_ptr<sSTAT> Stat() {
    auto st = std::make_unique<sSTAT>();
    if (!cl->buffer_read(clPAF::kSlotStat, st.get(), static_cast<int>(sizeof(sSTAT)), 0, 0, true)) st.reset();
    return st;
  }
  bool Binning(const BenchFrame& f) {
    return cl->binning_multi(f.cols, f.rows, f.cols, f.cols / 4, f.rows, f.cols / 4, 1 << f.hbin, f.hbin,
                             1 << f.vbin, f.vbin, f.vsft, f.wdr, f.wdr_coef_long, f.wdr_shft_long,
                             f.wdr_coef_short, f.wdr_shft_short, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, stride,
                             clPAF::kSlotSrc);
  }
  bool Saturation() { return cl->satu_multi(kCells, stride); }
  bool LevelCorrection(const BenchFrame& f, int32_t w, int32_t h) {
    return cl->alc_multi(w, h, f.lut_type, f.gap_h, f.gap_v, f.gap_h_inv, f.gap_v_inv, f.crop_on, f.crop_sx,
                         f.crop_sy, f.hbin, f.vbin, 1, stride);
  }
  bool Filter(const BenchFrame& f, int32_t w, int32_t h) { return cl->filter_multi(w, h, f.bands, stride); }
  bool Correlation(const BenchFrame& f, int32_t w, int32_t h) {
    return cl->xcor_multi(w, h, f.bands, stride) && cl->acc_multi(w, h, f.bands, kCells, stride);
  }
  bool Finish() { return cl->kernel_finish(0) == CL_SUCCESS; }
};

// The nine main windows tile the phase image 3 x 3, the cells 4 x 3, all
// between columns 2 and w - 3, the columns the engine's correlation planes
// hold.
void Tile(int32_t w, int32_t h, int nx, int ny, Window* out) {
  const int32_t inner = w - 4;
  for (int k = 0; k < nx * ny; ++k) {
    const int32_t cx = k % nx, cy = k / nx;
    Window& v = out[k];
    v = {2 + cx * inner / nx, cy * h / ny, 2 + (cx + 1) * inner / nx - 1, (cy + 1) * h / ny - 1};
    if (v.ex < v.sx) v.ex = v.sx;
    if (v.ey < v.sy) v.ey = v.sy;
  }
}
void TileWindows(int32_t w, int32_t h, Windows* win) {
  Tile(w, h, 3, 3, win->main);
  Tile(w, h, kCellsX, kCellsY, win->cells);
}

std::string RefName(const char* name) {
  return std::strcmp(name, "00_ibayer.raw") == 0 ? "output_oriin.raw" : std::string("output_ori") + name;
}

// The nine correlation planes of a band as row arrays of `cols` x `rows`
// values, from plane column 2 on: the columns the engine's planes hold.
struct NinePlanes {
  std::vector<uint32_t> values;
  std::vector<uint32_t*> rows[kShifts];
  uint32_t** at[kShifts] = {};

  // The kernels' frame: value s of cell (r, c) at (r x stride + c) x 9 + s.
  NinePlanes(const uint32_t* frame, int32_t stride, int32_t cols, int32_t nrows) {
    const size_t plane = static_cast<size_t>(cols) * nrows;
    values.resize(plane * kShifts);
    for (int s = 0; s < kShifts; ++s)
      for (int32_t r = 0; r < nrows; ++r)
        for (int32_t c = 0; c < cols; ++c)
          values[s * plane + static_cast<size_t>(r) * cols + c] =
              frame[(static_cast<size_t>(r) * stride + c + 2) * kShifts + s];
    for (int s = 0; s < kShifts; ++s) Point(s, values.data() + s * plane, cols, nrows);
  }
  // The engine's planes: plane s at s x W x H, row r at r x W.
  NinePlanes(int32_t* ssd, int32_t w, int32_t h, int32_t nrows) {
    for (int s = 0; s < kShifts; ++s)
      Point(s, reinterpret_cast<uint32_t*>(ssd) + static_cast<size_t>(s) * w * h + 2, w, nrows);
  }
  void Point(int s, uint32_t* first, int32_t pitch, int32_t nrows) {
    rows[s] = RowsOf(first, pitch, nrows);
    at[s] = rows[s].data();
  }
};

// The engine's results in the statistics record's layout: its main-window
// records are laid out as the record's main windows (three bands, the second
// pair, the saturation counts), its multi-window records as the cells' band
// words, followed by the cells' saturation counts.
std::unique_ptr<sSTAT> EngineStat(const Engine& e) {
  auto st = std::make_unique<sSTAT>();
  for (int k = 0; k < 9; ++k) std::memcpy(st->stat0[k], &e.p->result[kPafWinRecord * k], sizeof st->stat0[k]);
  for (int k = 0; k < kCells; ++k) {
    std::memcpy(st->stat1[k], &e.p->result[kPafCellFirstWord + kPafCellRecord * k], 36 * sizeof(uint16_t));
    std::memcpy(&st->stat1[k][36], e.cell_sat[k], sizeof e.cell_sat[k]);
  }
  return st;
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
  // The saturation counters of the main windows and the cells
  // ("10_sat_mm.bin", "10_sat_ms.bin").
  void Saturation(const sSTAT& gpu, const sSTAT& engine) {
    make_data_dir("./output_engine");
    if (!paf_write_for_dbg_satu_gpu("./output", &gpu) || !paf_write_for_dbg_satu_gpu("./output_engine", &engine) ||
        std::rename("./output_engine/10_sat_mm.bin", "./output_ori10_sat_mm.bin") != 0 ||
        std::rename("./output_engine/10_sat_ms.bin", "./output_ori10_sat_ms.bin") != 0) {
      ++errors;
      return;
    }
    differences += cmp_file_bin("./output/10_sat_mm.bin", "./output_ori10_sat_mm.bin", "SAT MM") ? 0 : 1;
    differences += cmp_file_bin("./output/10_sat_ms.bin", "./output_ori10_sat_ms.bin", "SAT MS") ? 0 : 1;
  }
  // Correlation planes: per element the nine values of displacement 0..8.
  void Planes(const char* name, const char* label, const NinePlanes& gpu, const NinePlanes& engine, int32_t cols,
              int32_t rows) {
    const std::string dump = std::string("./output/") + name, ref = "./" + RefName(name);
    if (!paf_write_data_for_corr(dump.c_str(), cols, rows, gpu.at) ||
        !paf_write_data_for_corr(ref.c_str(), cols, rows, engine.at)) {
      std::printf("can't write %s\n", name);
      ++errors;
      return;
    }
    differences += cmp_file_bin(dump.c_str(), ref.c_str(), label) ? 0 : 1;
  }
  // The band records of a window set: `count` records of `size` values.
  void Records(const char* name, const char* label, const uint16_t* gpu, const uint16_t* engine, int32_t size,
               int32_t count) {
    if (!paf_write_raw_1d_16("./output", name, gpu, size, count) ||
        !paf_write_raw_1d_16(".", RefName(name).c_str(), engine, size, count)) {
      ++errors;
      return;
    }
    const std::string dump = std::string("./output/") + name, ref = "./" + RefName(name);
    differences += cmp_file_bin(dump.c_str(), ref.c_str(), label) ? 0 : 1;
  }
  // The statistics record's text dumps ("stat0.txt", "stat1.txt").
  void Stat(const sSTAT& gpu, const sSTAT& engine) {
    make_data_dir("./output_engine");
    if (!paf_write_stat("./output", &gpu) || !paf_write_stat("./output_engine", &engine) ||
        std::rename("./output_engine/stat0.txt", "./output_oristat0.txt") != 0 ||
        std::rename("./output_engine/stat1.txt", "./output_oristat1.txt") != 0) {
      ++errors;
      return;
    }
    differences += cmp_file_txt("./output/stat0.txt", "./output_oristat0.txt", "STAT0 Mem") ? 0 : 1;
    differences += cmp_file_txt("./output/stat1.txt", "./output_oristat1.txt", "STAT1 Mem") ? 0 : 1;
  }
};

}  // namespace

bool BenchPlaneSize(const BenchFrame& f, int32_t* w, int32_t* h) {
  if (f.cols < 4 || f.rows < 1 || f.hbin < 0 || f.vbin < 0 || f.hbin > 8 || f.vbin > 8) return false;
  if (f.bands < 1 || f.bands > kBands) return false;
  if (f.stream.size() != static_cast<size_t>(f.cols) * f.rows) return false;
  // The engine's stage functions shift by these without a check (its frame
  // entry refuses them): a vertical shift of 0 to 15, WDR shifts of 0 to 31.
  if (f.vsft < 0 || f.vsft > 15 || f.wdr_shft_long < 0 || f.wdr_shft_long > 31 || f.wdr_shft_short < 0 ||
      f.wdr_shft_short > 31)
    return false;
  // The engine decodes the whole stream into planes of its image size.
  if (f.rows > kPafImgRows || f.cols / 4 > kPafImgCols) return false;
  *w = (f.cols / 4) >> f.hbin;
  *h = f.rows >> f.vbin;
  return f.roi_sx >= 0 && f.roi_sy >= 0 && *w - f.roi_sx >= 7 && *h - f.roi_sy >= 3 && *w <= kPafImgCols &&
         *h <= kPafImgRows;
}

BenchResult RunBenchStages(const BenchFrame& f, bool seed) {
  int32_t w, h;
  if (!BenchPlaneSize(f, &w, &h)) {
    std::printf(
        "frame %d x %d is outside the bench's images (at most %d x %d groups, phase images at least 7 x 3) or its "
        "shifts outside the engine's (vertical 0 to 15, WDR 0 to 31)\n",
        f.cols, f.rows, kPafImgCols, kPafImgRows);
    return kBenchError;
  }
  // The engine's phase images hold the ROI; the kernels' planes the whole
  // binned area, the ROI from plane cell (roi_sy, roi_sx).
  const int32_t rw = w - f.roi_sx, rh = h - f.roi_sy;
  const size_t at_roi = static_cast<size_t>(f.roi_sy) * w + f.roi_sx;
  Windows win;
  TileWindows(rw, rh, &win);
  Device dev(f, w, h, win);
  if (!dev.ok) {
    std::printf("no OpenCL device runs the kernels\n");
    return kBenchNoDevice;
  }
  Engine engine;
  if (!engine.ok || !engine.filters_ok) return kBenchError;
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
  d.Image("03_mpd_lmpd.raw", "MPD L_MPD", RowsOf(left.data() + at_roi, w, rh).data(), el, rw, rh);
  d.Image("03_mpd_rmpd.raw", "MPD R_MPD", RowsOf(right.data() + at_roi, w, rh).data(), engine.p->pd_img[1], rw, rh);
  if (seed) el[1][1] ^= 1;

  ran = ran && dev.Saturation() && dev.Finish();
  engine.Saturation();
  std::unique_ptr<sSTAT> stat = dev.Stat();
  if (stat)
    d.Saturation(*stat, *EngineStat(engine));
  else
    ++d.errors;

  ran = ran && dev.LevelCorrection(f, w, h) && dev.Finish();
  engine.LevelCorrection();
  left = dev.Read<uint16_t>(clPAF::kSlotMpdL), right = dev.Read<uint16_t>(clPAF::kSlotMpdR);
  d.Image("05_alc_af1.raw", "ALC af1", RowsOf(left.data() + at_roi, w, rh).data(), engine.p->pd_img[0], rw, rh);
  d.Image("05_alc_af2.raw", "ALC af2", RowsOf(right.data() + at_roi, w, rh).data(), engine.p->pd_img[1], rw, rh);

  if (f.xcor && (f.roi_sx != 0 || f.roi_sy != 0)) {
    // The kernels filter plane rows from plane column 0 and group the rows
    // from plane row 0; the engine filters its images from the ROI origin.
    std::printf("filter, correlation and accumulation not compared: ROI origin (%d, %d)\n", f.roi_sx, f.roi_sy);
  } else if (f.xcor) {
    ran = ran && dev.Filter(f, w, h) && dev.Correlation(f, w, h) && dev.Finish();
    std::vector<uint32_t> frames[kBands];
    std::vector<uint16_t> filtered[2 * kBands];
    for (int b = 0; b < f.bands; ++b) {
      frames[b] = dev.Read<uint32_t>(clPAF::kSlotCorrFirst + b);
      for (int i = 0; i < 2; ++i) filtered[2 * b + i] = dev.Read<uint16_t>(clPAF::kSlotDfFirst + 2 * b + i);
    }
    stat = dev.Stat();
    const sSTAT* gpu_stat = stat.get();
    const int32_t inner = w - 4;
    for (int b = 0; b < f.bands; ++b) {
      engine.Band(b);
      const std::string n = std::to_string(b);
      const std::string fil[2] = {"08_fil_af1_b" + n + ".raw", "08_fil_af2_b" + n + ".raw"};
      const std::string fil_label[2] = {"FILTER AF1 Band " + n, "FILTER AF2 Band " + n};
      for (int i = 0; i < 2; ++i) {
        if (filtered[2 * b + i].size() != static_cast<size_t>(w) * h) {
          ++d.errors;
          continue;
        }
        d.Image(fil[i].c_str(), fil_label[i].c_str(), RowsOf(filtered[2 * b + i].data(), w, h).data(),
                reinterpret_cast<uint16_t**>(engine.p->fil_img[i]), w, h);
      }
      if (frames[b].size() != static_cast<size_t>(w) * h * kShifts || !gpu_stat) {
        ++d.errors;
        continue;
      }
      const NinePlanes gpu_planes(frames[b].data(), w, inner, h);
      const NinePlanes engine_planes(engine.p->ssd_buf, engine.p->bin_size_x[b], h, h);
      d.Planes(("11_cor_afb" + n + ".raw").c_str(), ("XCOR AF B" + n).c_str(), gpu_planes, engine_planes, inner, h);
      uint16_t gpu_records[9][10], engine_records[9][10];
      for (int k = 0; k < 9; ++k) {
        std::memcpy(gpu_records[k], &gpu_stat->stat0[k][10 * b], sizeof gpu_records[k]);
        std::memcpy(engine_records[k], &engine.p->result[kPafWinRecord * k + 10 * b], sizeof engine_records[k]);
      }
      d.Records(("11_phase0" + n + ".bin").c_str(), ("XCOR ACC MM_B" + n).c_str(), &gpu_records[0][0],
                &engine_records[0][0], 10, 9);
      uint16_t gpu_cells[kCells][6], engine_cells[kCells][6];
      for (int k = 0; k < kCells; ++k) {
        std::memcpy(gpu_cells[k], &gpu_stat->stat1[k][6 * b], sizeof gpu_cells[k]);
        std::memcpy(engine_cells[k], &engine.p->result[kPafCellFirstWord + kPafCellRecord * k + 6 * b],
                    sizeof engine_cells[k]);
      }
      d.Records(("11_phase2" + n + ".bin").c_str(), ("XCOR ACC MS_B" + n).c_str(), &gpu_cells[0][0],
                &engine_cells[0][0], 6, kCells);
    }
  }
  // The statistics record.
  if (stat)
    d.Stat(*stat, *EngineStat(engine));
  else
    ++d.errors;

  if (!ran) std::printf("a kernel stage did not run\n");
  if (!ran || d.errors) return kBenchError;
  return d.differences ? kBenchDiffer : kBenchMatch;
}

struct BenchTimer::State {
  BenchFrame frame;
  int32_t w = 0, h = 0;
  Windows win;
  std::unique_ptr<Device> dev;
  Engine engine;
};

BenchTimer::BenchTimer(const BenchFrame& f) : s_(new State) {
  s_->frame = f;
  if (!BenchPlaneSize(f, &s_->w, &s_->h)) return;
  TileWindows(s_->w - f.roi_sx, s_->h - f.roi_sy, &s_->win);
  s_->dev = std::make_unique<Device>(f, s_->w, s_->h, s_->win);
  if (s_->engine.ok) s_->engine.Setup(f, s_->w, s_->h, s_->win);
}

BenchTimer::~BenchTimer() { delete s_; }

bool BenchTimer::ready() const { return s_->dev && s_->dev->ok && s_->engine.ok && s_->engine.filters_ok; }

bool BenchTimer::GpuFrame() {
  Device& d = *s_->dev;
  return d.Binning(s_->frame) && d.Saturation() && d.LevelCorrection(s_->frame, s_->w, s_->h) &&
         d.Filter(s_->frame, s_->w, s_->h) && d.Correlation(s_->frame, s_->w, s_->h) && d.Finish();
}

void BenchTimer::EngineFrame(bool vector_stages) {
  s_->engine.stages = vector_stages ? &kPafVectorStages : &kPafScalarStages;
  s_->engine.Extract(s_->frame.stream.data());
  s_->engine.Saturation();
  s_->engine.LevelCorrection();
  for (int b = 0; b < s_->frame.bands; ++b) s_->engine.Band(b);
}
