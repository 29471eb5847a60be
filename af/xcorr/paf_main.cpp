// One frame of the correlation pipeline: windows, processing area, raw PD
// extraction, then the correction, filter and correlation stages. The frame
// runs the vector forms of the stages; the scalar forms are their reference.
#include <sys/time.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "xcorr_internal.h"
#include "xcorr_lanes.h"

namespace {
timeval tv_start, tv_end, tv_all_start, tv_all_end;
int64_t ps_time, ps_all_time;

// Seconds are widened to 64 bits before subtracting. The microsecond part may be negative and is
// made good by the seconds: from 1.9 s to 2.1 s gives 1000000 + (100000 - 900000) = 200000.
int64_t Micros(const timeval& a, const timeval& b) {
  return (int64_t{b.tv_sec} - a.tv_sec) * 1000000 + (int64_t{b.tv_usec} - a.tv_usec);
}

// Tests a window, relative to the ROI and with inclusive ends, against the binned plane. c0 and n
// are computed exactly as in WindowSums, so the two must change together. With num = 1, columns
// 10..19 become c0 = 5, n = 5 and need a width of at least 10.
bool WindowFits(const sPAFWindow& w, int num, int width, int height) {
  if (w.sy > w.ey) return true;  // empty: nothing is read
  if (w.sx < 0 || w.sy < 0 || w.ex >= kPafImgCols || w.ey >= kPafImgRows || w.ey >= height) return false;
  const int c0 = w.sx >> num;
  const int n = (w.ex - w.sx + 1) >> num;
  return n <= 0 || c0 + n <= width;
}

// One image line of the raw extraction, eight columns per step from x0 while
// below x1: max(v, ob) - ob.
void DafLine(const uint16_t* s, uint16_t* d, int x0, int x1, uint16_t ob) {
  // Whole blocks of eight are written even when x1 is not a multiple of eight: x1 = 498 still
  // fills columns 496..503. paf_config_fits therefore checks the rounded-up end.
  for (int x = x0; x < x1; x += 8)
    for (int j = x; j < x + 8; ++j) d[j] = static_cast<uint16_t>(std::max(s[j], ob) - ob);
}
// A subtraction that stops at zero equals max(v, ob) - ob: with ob = 64, a sample of 60 gives 0
// and one of 100 gives 36.
void DafLineVec(const uint16_t* s, uint16_t* d, int x0, int x1, uint16_t ob) {
  const xcl::U16x8 level = xcl::splat_u16(ob);
  for (int x = x0; x < x1; x += 8) xcl::store(d + x, xcl::sub_sat(xcl::load(s + x), level));
}

using DafLineFn = void (*)(const uint16_t*, uint16_t*, int, int, uint16_t);

// With another layout or a null stream the images keep what they held, but the ROI size is still
// set for the later stages.
void RawExtraction(sPAFParam* p, const uint16_t* stream, DafLineFn line) {
  if (p->i_af_layout == 2 && stream) {
    const uint16_t ob = static_cast<uint16_t>(p->i_ob_value);
    const size_t pitch = static_cast<size_t>(p->i_col);
    int g0, g1, x0, x1;
    if (p->proc_area[0] == 1) {
      g0 = p->proc_area[2] / 4;
      g1 = p->proc_area[4] / 4;
      x0 = p->proc_area[1];
      x1 = p->proc_area[3];
    } else {
      g0 = 0;
      g1 = p->i_row / 4;
      x0 = 0;
      x1 = p->i_col;
    }
    // image line 4g + i: af1 from stream line 8g + kAf1[i], af2 from 8g + kAf2[i]
    static constexpr int kAf1[4] = {0, 3, 5, 6};
    static constexpr int kAf2[4] = {1, 2, 4, 7};
    for (int g = g0; g < g1; ++g) {
      for (int i = 0; i < 4; ++i) {
        line(stream + (size_t{8} * g + kAf1[i]) * pitch, p->pd_img[0][4 * g + i], x0, x1, ob);
        line(stream + (size_t{8} * g + kAf2[i]) * pitch, p->pd_img[1][4 * g + i], x0, x1, ob);
      }
    }
  }
  // The ROI end is exclusive on this path, unlike in MipiExtraction, which adds one.
  // paf_config_fits repeats both formulas.
  p->roi_size_x = p->i_roi_ex - p->i_roi_sx;
  p->roi_size_y = p->i_roi_ey - p->i_roi_sy;
}
}  // namespace

// Converts the configured windows from absolute to ROI-relative coordinates. It has to run before
// paf_config_fits, which checks the resulting main_win entries.
void paf_window(sPAFParam* p) {
  const int32_t ox = p->i_roi_sx, oy = p->i_roi_sy;
  if (p->i_sroi != 0) {
    p->sroi_num = p->i_sroi < 4 ? p->i_sroi : 4;
    // The sixteen coordinates are read as one array starting at i_s1sx, so these fields must stay
    // adjacent in the structure, in the order sx, sy, ex, ey for each window.
    const int32_t* s = &p->i_s1sx;
    for (int k = 0; k < 4; ++k)
      p->sub_roi[k] = {s[4 * k] - ox, s[4 * k + 1] - oy, s[4 * k + 2] - ox, s[4 * k + 3] - oy};
  }
  // The eight entries other than 4 become a single pixel at the main window's start. Once num is 1
  // or more such a window covers 1 >> num = 0 binned columns, and its sums are zero.
  const sPAFWindow corner = {p->i_mwm_sx - ox, p->i_mwm_sy - oy, p->i_mwm_sx - ox, p->i_mwm_sy - oy};
  for (int k = 0; k < 9; ++k) p->main_win[k] = corner;
  p->main_win[4] = {p->i_mwm_sx - ox, p->i_mwm_sy - oy, p->i_mwm_ex - ox, p->i_mwm_ey - oy};
  if (p->i_mws_on == 1) {
    p->mws_on = 1;
    const int32_t grid[8] = {p->i_mws_sx,    p->i_mws_sy,    p->i_mws_size_x, p->i_mws_size_y,
                             p->i_mws_gap_x, p->i_mws_gap_y, p->i_mws_no_x,   p->i_mws_no_y};
    std::memcpy(p->mws_grid, grid, sizeof grid);
    for (int r = 0; r < p->i_mws_no_y; ++r) {
      for (int c = 0; c < p->i_mws_no_x; ++c) {
        // Cells are numbered row by row: with 16 cells per row, row 2, column 3 is cell 35. The
        // product is formed in 64 bits so that large counts cannot wrap past the capacity test.
        const int64_t cell = int64_t{r} * p->i_mws_no_x + c;
        if (cell >= kPafMultiWinCapacity) continue;  // cells past the table are not kept
        sPAFWindow& w = p->multi_win[cell];
        // The step between cells is size plus gap. With start 100, size 32, gap 8 and ox = 20,
        // column 2 runs from 100 + 80 - 20 = 160 to 191 inclusive.
        w.sx = p->i_mws_sx + c * (p->i_mws_size_x + p->i_mws_gap_x) - ox;
        w.sy = p->i_mws_sy + r * (p->i_mws_size_y + p->i_mws_gap_y) - oy;
        w.ex = w.sx + p->i_mws_size_x - 1;
        w.ey = w.sy + p->i_mws_size_y - 1;
      }
    }
  }
}

// Stores a flag, then x start, y start, x end, y end. The flag makes RawExtraction and Correlate
// take their area branches, so this must precede the extraction. Columns start at 0, not at the
// ROI start.
void paf_check_roi(sPAFParam* p) {
  p->proc_area[0] = 1;
  p->proc_area[1] = 0;
  p->proc_area[2] = p->i_mwm_sy;
  p->proc_area[3] = p->i_roi_ex;
  p->proc_area[4] = p->i_mwm_ey;
  EmptyPrintfXc("[xcaf] %s (line %d)sx ex sy ey %d %d %d %d\n", __func__, __LINE__, p->i_mwm_sx, p->i_mwm_ex,
                p->i_mwm_sy, p->i_mwm_ey);
}

void paf_daf(sPAFParam* p, const uint16_t* stream) { RawExtraction(p, stream, DafLine); }
void paf_daf_vec(sPAFParam* p, const uint16_t* stream) { RawExtraction(p, stream, DafLineVec); }

namespace {
// MIPI decode: one stream line of groups s0..s3 into sample q of both planes,
// groups q0..qn-1.
struct WdrMerge {
  int on;
  int32_t cl, cs;
  int sl, ss;
  // (min((cl s_long) >> sl, 1023) + min((cs s_short) >> ss, 1023)) >> 1, the
  // products and the sum wrapping in 32 bits
  int32_t operator()(int32_t lng, int32_t sht) const {
    // Each exposure is capped before the mean, which keeps the result within ten bits. With cl =
    // 16, sl = 2 and a long sample of 200 the first term is 800; cs = 64, ss = 2 and a short
    // sample of 100 give 1600, capped to 1023; the result is 1823 >> 1 = 911.
    return wadd(std::min(wmul(cl, lng) >> sl, 1023), std::min(wmul(cs, sht) >> ss, 1023)) >> 1;
  }
};

// Samples 0 and 2 of a group feed the first plane, 1 and 3 the second. The start q0 lets
// DecodeLineVec hand over its remaining groups.
void DecodeLine(const uint16_t* line, uint16_t* w0, uint16_t* w1, int q0, int qn, const WdrMerge& m) {
  for (int q = q0; q < qn; ++q) {
    const int32_t s0 = line[4 * q], s1 = line[4 * q + 1], s2 = line[4 * q + 2], s3 = line[4 * q + 3];
    w0[q] = static_cast<uint16_t>(m.on ? m(s0, s2) : (s0 + s2) >> 1);
    w1[q] = static_cast<uint16_t>(m.on ? m(s1, s3) : (s1 + s3) >> 1);
  }
}

// Eight groups per step, the rest singly.
void DecodeLineVec(const uint16_t* line, uint16_t* w0, uint16_t* w1, int q0, int qn, const WdrMerge& m) {
  using namespace xcl;
  const I32x4 cl = splat_i32(m.cl), cs = splat_i32(m.cs), top = splat_i32(1023);
  auto merge = [&](U16x8 lng, U16x8 sht) {
    auto half = [&](I32x4 l, I32x4 s) {
      // The products need 32 bits, so eight samples are handled as two halves of four and narrowed
      // again afterwards.
      return sar<1>(add(min(sar(mul(cl, l), m.sl), top), min(sar(mul(cs, s), m.ss), top)));
    };
    return as_u16(narrow(half(widen_lo(lng), widen_lo(sht)), half(widen_hi(lng), widen_hi(sht))));
  };
  // floor((a + b) / 2) without leaving 16 bits
  auto mean = [](U16x8 a, U16x8 b) { return add(band(a, b), shr<1>(bxor(a, b))); };
  int q = q0;
  for (; q + 8 <= qn; q += 8) {
    U16x8 s[4];
    load_groups4(line + 4 * q, s);
    store(w0 + q, m.on ? merge(s[0], s[2]) : mean(s[0], s[2]));
    store(w1 + q, m.on ? merge(s[1], s[3]) : mean(s[1], s[3]));
  }
  // q stands at the first group not yet decoded: for 126 groups the loop stops at 120 and six are
  // left for the scalar form.
  DecodeLine(line, w0, w1, q, qn, m);
}

// MIPI vertical binning of one output line: the 16-bit sum of `n` plane lines
// from `first` (line pitch `pitch`), columns j0..w-1, into the plane's line
// `sum_line` and, shifted by vs and capped at 1023, into the phase image line.
void VerticalBin(uint16_t* plane, size_t pitch, int first, int n, int sum_line, int j0, int w, int vs, uint16_t* out) {
  for (int j = j0; j < w; ++j) {
    uint16_t sum = 0;
    for (int i = 0; i < n; ++i) sum = static_cast<uint16_t>(sum + plane[size_t(first + i) * pitch + j]);
    plane[size_t(sum_line) * pitch + j] = sum;
    out[j] = static_cast<uint16_t>(std::min(sum >> vs, 1023));
  }
}

// Eight columns per step, the rest singly.
void VerticalBinVec(uint16_t* plane, size_t pitch, int first, int n, int sum_line, int j0, int w, int vs,
                    uint16_t* out) {
  using namespace xcl;
  const U16x8 top = splat_u16(1023);
  int j = j0;
  for (; j + 8 <= w; j += 8) {
    U16x8 sum = splat_u16(0);
    // Lanes wrap at 16 bits just as the cast in the scalar loop does, which keeps both forms
    // identical.
    for (int i = 0; i < n; ++i) sum = add(sum, load(plane + size_t(first + i) * pitch + j));
    store(plane + size_t(sum_line) * pitch + j, sum);
    store(out + j, min(shr(sum, vs), top));
  }
  VerticalBin(plane, pitch, first, n, sum_line, j, w, vs, out);
}

using DecodeFn = void (*)(const uint16_t*, uint16_t*, uint16_t*, int, int, const WdrMerge&);
using VerticalBinFn = void (*)(uint16_t*, size_t, int, int, int, int, int, int, uint16_t*);

void MipiExtraction(sPAFParam* p, const uint16_t* stream, DecodeFn decode, VerticalBinFn vbin) {
  const int rows = p->i_row, cols = p->i_col;
  // Four stream values make one sample in each plane, so the stream's line pitch is cols while the
  // planes' is qn.
  const int qn = cols >> 2;
  uint16_t* w0 = p->wdr_buf[0];
  uint16_t* w1 = p->wdr_buf[1];
  if (stream) {
    const WdrMerge m = {p->i_wdr_on, p->i_wdr_coef_long, p->i_wdr_coef_short, p->i_wdr_shft_long,
                        p->i_wdr_shft_short};
    for (int r = 0; r < rows; ++r)
      decode(stream + size_t(r) * cols, w0 + size_t(r) * qn, w1 + size_t(r) * qn, 0, qn, m);
  }
  p->mpd_size_x = qn;
  p->mpd_size_y = rows;
  const int h = p->i_mpd_hbin, v = p->i_mpd_vbin, vs = p->i_mpd_vsft;
  const int w = qn >> h;
  uint16_t* planes[2] = {w0, w1};
  for (uint16_t* plane : planes) {
    for (int r = 0; r < rows; ++r) {
      uint16_t* line = plane + size_t(r) * qn;
      // Horizontal binning averages 1 << h samples in place; writing at j never overtakes reading
      // at j << h. With h = 1, samples 10 and 13 give 23 >> 1 = 11. The line pitch stays qn
      // although just w samples now count.
      for (int j = 0; j < w; ++j) {
        uint16_t sum = 0;
        for (int i = 0; i < (1 << h); ++i) sum = static_cast<uint16_t>(sum + line[(j << h) + i]);
        line[j] = static_cast<uint16_t>(sum >> h);
      }
    }
  }
  // Lines left over when rows is not a multiple of 1 << v are dropped. The result is an average
  // when vs equals v, and a scaled sum otherwise.
  for (int k = 0; k < 2; ++k)
    for (int r = 0; r < (rows >> v); ++r) vbin(planes[k], size_t(qn), r << v, 1 << v, r, 0, w, vs, p->pd_img[k][r]);
  // Moves the ROI to the image origin in place. The ROI start is not negative, so going upwards
  // through rows and columns reads a sample before its place is overwritten.
  if (p->i_roi_ey >= p->i_roi_sy && p->i_roi_ex >= p->i_roi_sx) {
    for (int k = 0; k < 2; ++k)
      for (int r = 0; r <= p->i_roi_ey - p->i_roi_sy; ++r)
        for (int c = 0; c <= p->i_roi_ex - p->i_roi_sx; ++c)
          p->pd_img[k][r][c] = p->pd_img[k][p->i_roi_sy + r][p->i_roi_sx + c];
  }
  p->roi_size_x = p->i_roi_ex - p->i_roi_sx + 1;
  p->roi_size_y = p->i_roi_ey - p->i_roi_sy + 1;
}
}  // namespace

void paf_mpd(sPAFParam* p, const uint16_t* stream) { MipiExtraction(p, stream, DecodeLine, VerticalBin); }
void paf_mpd_vec(sPAFParam* p, const uint16_t* stream) {
  MipiExtraction(p, stream, DecodeLineVec, VerticalBinVec);
}

// Averages a phase pair into ready_img, rounding halves up: 10 and 11 give 11. The second pair is
// taken when it exists, i_g_ssd is set and the MIPI path is off.
void paf_ready(sPAFParam* p, int mode) {
  if (mode != 3 || p->i_lmv_on == 0 || !p->ready_img) return;
  const bool second = p->i_mpd_on == 0 && p->i_g_ssd != 0 && p->pd_img[3];
  uint16_t** a = second ? p->pd_img[2] : p->pd_img[0];
  uint16_t** b = second ? p->pd_img[3] : p->pd_img[1];
  for (int r = 0; r < p->roi_size_y; ++r)
    for (int c = 0; c < p->roi_size_x; ++c) p->ready_img[r][c] = static_cast<uint16_t>((a[r][c] + b[r][c] + 1) >> 1);
}

// The stages read and write without bounds checks; a configuration whose
// extents leave the 372 x 504 images, the stream or the work buffer is
// refused before any stage runs.
int paf_config_fits(const sPAFParam* p) {
  // pd_img[3], fil_img[2] and fil_img[3] are not required here; the code that uses them tests for
  // them.
  if (!p->pd_img[0] || !p->pd_img[1] || !p->pd_img[2] || !p->fil_img[0] || !p->fil_img[1] || !p->ssd_buf)
    return 0;
  const bool mipi = p->i_mpd_on == 1;
  if (p->i_roi_sx < 0 || p->i_roi_sy < 0 || p->i_roi_ex > kPafImgCols || p->i_roi_ey > kPafImgRows) return 0;
  if (mipi) {
    // decoded planes of i_row lines of i_col / 4 samples; the crop copies inclusive ends
    if (!p->wdr_buf[0] || !p->wdr_buf[1]) return 0;
    if (p->i_row < 1 || p->i_row > kPafImgRows || p->i_col < 4 || (p->i_col >> 2) > kPafImgCols) return 0;
    if (p->i_mpd_hbin < 0 || p->i_mpd_hbin > 15 || p->i_mpd_vbin < 0 || p->i_mpd_vbin > 15) return 0;
    // Shifting a 32-bit value by a negative count or by 32 or more is undefined in C++, hence the
    // limits.
    if (p->i_mpd_vsft < 0 || p->i_mpd_vsft > 15 || p->i_wdr_shft_long < 0 || p->i_wdr_shft_long > 31 ||
        p->i_wdr_shft_short < 0 || p->i_wdr_shft_short > 31)
      return 0;
    // Stricter than the general ROI test, because the crop reads the end row and column
    // themselves.
    if (p->i_roi_ex >= kPafImgCols || p->i_roi_ey >= kPafImgRows) return 0;
  }
  const int rsx = p->i_roi_ex - p->i_roi_sx + (mipi ? 1 : 0);
  const int rsy = p->i_roi_ey - p->i_roi_sy + (mipi ? 1 : 0);
  if (rsx < 1 || rsy < 1) return 0;
  // processing area: extraction groups, whole 8-column steps, inclusive last row
  const int y0 = p->i_mwm_sy, y1 = p->i_mwm_ey, x1 = p->i_roi_ex;
  // y1 must lie below the ROI height as well, since SsdArea writes row y1 into planes of that
  // height.
  if (y0 < 0 || y1 < y0 || y1 >= kPafImgRows || y1 >= rsy) return 0;
  const int x1_steps = (x1 + 7) / 8 * 8;
  if (x1_steps > kPafImgCols) return 0;
  if (!mipi && p->i_af_layout == 2 && (x1_steps > p->i_col || (y1 / 4) * 4 > p->i_row)) return 0;
  const int num = p->i_binning_num_b0, skip = p->i_bin0_skip;
  if (num < 0 || num > 31 || skip < 0 || skip >= kPafImgCols) return 0;
  // Binned width of band 0, the band the frame correlates, made even: 406 columns with no skip and
  // num = 1 give 203, then 204.
  int w = (rsx - skip) >> num;
  if (w & 1) ++w;
  if (w < 1 || w > kPafImgCols) return 0;
  // The nine planes are packed at w * rsy values each, so this product is held to one plane's
  // share of the buffer.
  if (static_cast<int64_t>(w) * rsy > int64_t{kPafSsdCols} * kPafImgRows) return 0;
  for (const sPAFWindow& win : p->main_win)
    if (!WindowFits(win, num, w, rsy)) return 0;
  return 1;
}

const PafStages kPafScalarStages = {paf_daf, paf_mpd, paf_alc2dNeon, paf_satu1, paf_filter, paf_xcor};
// Entries are matched by position, so both tables must follow the member order of PafStages.
const PafStages kPafVectorStages = {paf_daf_vec,   paf_mpd_vec,    paf_alc2dNeon_vec,
                                    paf_satu1_vec, paf_filter_vec, paf_xcor_vec};

int paf_main(sPAFParam* p, const uint16_t* stream, _sTeleMWCorrSTAT* result) {
  return paf_run_frame(p, stream, result, kPafVectorStages);
}

// Returns 1 when there is no parameter block or the engine is off, 2 when the configuration is
// refused, and 0 after a completed frame.
int paf_run_frame(sPAFParam* p, const uint16_t* stream, _sTeleMWCorrSTAT* result, const PafStages& stages) {
  if (!p || p->i_paf_on == 0) return 1;
  paf_window(p);
  if (!paf_config_fits(p)) {
    EmptyPrintfXc("[xcaf] %s (line %d) configuration outside the engine images\n", __func__, __LINE__);
    return 2;
  }
  gettimeofday(&tv_start, nullptr);
  tv_all_start = tv_start;
  // Records that no stage writes in this frame read 65535 instead of values from the frame before.
  std::fill(std::begin(p->result), std::end(p->result), uint16_t{0xFFFF});
  paf_check_roi(p);
  if (p->i_mpd_on == 1) {
    stages.mpd(p, stream);
  } else {
    stages.daf(p, stream);
  }
  if (p->i_af_cross != 0) {
    // Only the row tables change places. The next extraction writes through the same indices
    // again, so the exchange has the same effect in each frame and does not alternate.
    std::swap(p->pd_img[0], p->pd_img[1]);
  }
  gettimeofday(&tv_end, nullptr);
  ps_time = Micros(tv_start, tv_end);
  EmptyPrintfXc("[xcaf] %s - ProcessTime corr start %6lld us\n", __func__, static_cast<long long>(ps_time));
  tv_start = tv_end;
  if (p->i_alc_on == 1) stages.alc(p);
  if (p->i_sat_src == 1) stages.satu(p);
  if (p->i_lmv_on != 0) paf_ready(p, 3);
  gettimeofday(&tv_end, nullptr);
  ps_time = Micros(tv_start, tv_end);
  EmptyPrintfXc("[xcaf] %s - ProcessTime corr middle %6lld us\n", __func__, static_cast<long long>(ps_time));
  tv_start = tv_end;
  if (p->i_xcor_on != 0) {
    stages.filter(p, 0);
    // The filter stage receives p as writable, so the switch is read again before correlating.
    if (p->i_xcor_on != 0) stages.xcor(p, 0);
  }
  gettimeofday(&tv_end, nullptr);
  tv_all_end = tv_end;
  ps_time = Micros(tv_start, tv_end);
  ps_all_time = Micros(tv_all_start, tv_all_end);
  EmptyPrintfXc("[xcaf] %s - ProcessTime corr end %6lld us\n", __func__, static_cast<long long>(ps_time));
  EmptyPrintfXc("[xcaf] %s - ProcessTime full corr %6lld us\n", __func__, static_cast<long long>(ps_all_time));
  if (result) paf_write_stat01(p, result);
  return 0;
}
