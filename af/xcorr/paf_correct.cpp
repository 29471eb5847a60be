// Per-pixel corrections of the phase images: level correction from the
// calibration gain grid, saturation flags and counts, knee curve and defect
// pixel decision. The level correction and the saturation stage exist as the
// scalar reference and as the vector form, with identical results.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "xcorr_internal.h"
#include "xcorr_lanes.h"

namespace {
// Bilinear gain of one table at grid position (X, Y); unsigned 32-bit
// arithmetic, a zero gap gives quotient 0.
struct GridPos {
  uint32_t i0, i1, r;
};
GridPos Locate(uint32_t coord, uint32_t gap, uint32_t last) {
  const uint32_t q = gap ? coord / gap : 0;
  GridPos g;
  g.r = coord - q * gap;
  g.i0 = std::min(q, last);
  g.i1 = g.i0 >= last - 1 ? last : q + 1;
  return g;
}
// Gain of grid column ix, interpolated between the pixel's two grid rows.
uint32_t GridLine(const uint32_t* t, const GridPos& y, uint32_t ix, uint32_t gv, uint32_t iv) {
  return ((t[y.i0 * 13 + ix] * (gv - y.r) + t[y.i1 * 13 + ix] * y.r) * iv + 32768u) >> 16;
}
uint32_t Gain(const uint32_t* t, const GridPos& y, const GridPos& x, uint32_t gv, uint32_t gh, uint32_t iv,
              uint32_t ih) {
  const uint32_t left = GridLine(t, y, x.i0, gv, iv);
  const uint32_t right = GridLine(t, y, x.i1, gv, iv);
  return ((left * (gh - x.r) + right * x.r) * ih + 32768u) >> 16;
}
uint16_t ApplyGain(uint16_t pixel, uint32_t gain) {
  const uint16_t v = static_cast<uint16_t>(rndsft(static_cast<int32_t>(gain * pixel), 10));
  return std::min<uint16_t>(v, 1023);
}

// What every row of the level correction shares: gaps, tables, rows and the
// grid positions of the columns, which are the same on every row.
struct AlcFrame {
  uint32_t gh, gv, ih, iv, yoff;
  const uint32_t* t[2];  // af1, af2
  int r0, r1, width;
  GridPos cols[kPafImgCols];
  bool next[kPafImgCols];  // same grid cell as the column before, one step further
};

void AlcPrepare(const sPAFParam* p, AlcFrame& f) {
  f.gh = static_cast<uint32_t>(p->i_alc_gap_h), f.gv = static_cast<uint32_t>(p->i_alc_gap_v);
  if (p->i_mpd_on != 0) {
    f.gh >>= std::min(p->i_mpd_hbin, 4);
    f.gv >>= std::min(p->i_mpd_vbin, 4);
  }
  f.ih = static_cast<uint32_t>(p->i_alc_gap_h_inv), f.iv = static_cast<uint32_t>(p->i_alc_gap_v_inv);
  const uint32_t xoff = static_cast<uint32_t>(p->i_roi_sx + (p->i_crop_on ? p->i_crop_sx : 0));
  f.yoff = static_cast<uint32_t>(p->i_roi_sy + (p->i_crop_on ? p->i_crop_sy : 0));
  const int set = p->i_alc_lut_type ? 1 : 0;
  f.t[0] = p->alc_gain[set][0];
  f.t[1] = p->alc_gain[set][1];
  f.r0 = 0, f.r1 = p->roi_size_y;
  if (p->proc_area[0]) {
    f.r0 = p->proc_area[2];
    f.r1 = p->proc_area[4];
  }
  f.width = std::min(p->roi_size_x, kPafImgCols);
  for (int c = 0; c < f.width; ++c) {
    f.cols[c] = Locate(xoff + static_cast<uint32_t>(c), f.gh, 12);
    f.next[c] = c > 0 && f.cols[c].i0 == f.cols[c - 1].i0 && f.cols[c].i1 == f.cols[c - 1].i1 &&
                f.cols[c].r == f.cols[c - 1].r + 1;
  }
}

void AlcRow(const sPAFParam* p, const AlcFrame& f, int r) {
  const GridPos y = Locate(f.yoff + static_cast<uint32_t>(r), f.gv, 10);
  for (int i = 0; i < 2; ++i) {
    uint16_t* row = p->pd_img[i][r];
    for (int c = 0; c < f.width; ++c) row[c] = ApplyGain(row[c], Gain(f.t[i], y, f.cols[c], f.gv, f.gh, f.iv, f.ih));
  }
}

// Rows r..r+rows-1 (rows 1..4) of both images, one row per 32-bit lane
// (lanes past `rows` repeat its rows and are not stored). Each lane's grid
// rows give the 13 column gains of its row; along a grid cell the product
// (left x (gH - rx) + right x rx) x iH grows by (right - left) x iH per
// column (modulo 2^32, as the scalar form wraps), so it is stepped instead
// of recomputed.
void AlcRows(const sPAFParam* p, const AlcFrame& f, int r, int rows) {
  using namespace xcl;
  I32x4 line[2][13];
  GridPos y[4];
  for (int i = 0; i < 4; ++i) y[i] = Locate(f.yoff + static_cast<uint32_t>(r + i % rows), f.gv, 10);
  for (int img = 0; img < 2; ++img) {
    for (uint32_t ix = 0; ix < 13; ++ix) {
      int32_t v[4];
      for (int i = 0; i < 4; ++i) v[i] = static_cast<int32_t>(GridLine(f.t[img], y[i], ix, f.gv, f.iv));
      line[img][ix] = set4(v[0], v[1], v[2], v[3]);
    }
  }
  const I32x4 ih = splat_i32(static_cast<int32_t>(f.ih)), half = splat_i32(32768);
  const U16x8 top = splat_u16(1023);
  I32x4 t[2] = {splat_i32(0), splat_i32(0)}, step[2] = {t[0], t[0]};
  for (int c = 0; c < f.width; c += 8) {
    const int n = std::min(8, f.width - c);
    I32x4 gain[2][8];
    for (int j = 0; j < 8; ++j) {
      if (j >= n) {
        gain[0][j] = gain[1][j] = splat_i32(0);
        continue;
      }
      const GridPos& x = f.cols[c + j];
      if (!f.next[c + j]) {
        const I32x4 a = splat_i32(static_cast<int32_t>(f.gh - x.r)), b = splat_i32(static_cast<int32_t>(x.r));
        for (int img = 0; img < 2; ++img) {
          const I32x4 left = line[img][x.i0], right = line[img][x.i1];
          t[img] = mul(add(mul(left, a), mul(right, b)), ih);
          step[img] = mul(sub(right, left), ih);
        }
      } else {
        t[0] = add(t[0], step[0]);
        t[1] = add(t[1], step[1]);
      }
      // the gain is the high half of t + 32768: shifted arithmetically it
      // fits 16 bits signed and keeps those bits
      gain[0][j] = sar<16>(add(t[0], half));
      gain[1][j] = sar<16>(add(t[1], half));
    }
    for (int img = 0; img < 2; ++img) {
      I16x8 g[4];
      transpose_cols4(gain[img], g);
      for (int i = 0; i < rows; ++i) {
        uint16_t* row = p->pd_img[img][r + i] + c;
        alignas(16) uint16_t part[8] = {};
        uint16_t* at = n == 8 ? row : part;
        if (n < 8) std::memcpy(part, row, size_t(n) * sizeof(uint16_t));
        I32x4 lo, hi;
        mul_wide(load(at), as_u16(g[i]), lo, hi);
        // gain x pixel as a signed 32-bit value, rounded, its low 16 bits capped
        const I16x8 v = narrow(rndsft<10>(lo), rndsft<10>(hi));
        store(at, min(as_u16(v), top));
        if (n < 8) std::memcpy(row, part, size_t(n) * sizeof(uint16_t));
      }
    }
  }
}
}  // namespace

void paf_alc2dNeon(sPAFParam* p) {
  EmptyPrintfXc("[xcaf] %s (line %d) %d\n", __func__, __LINE__, p->i_alc_on);
  AlcFrame f;
  AlcPrepare(p, f);
  for (int r = f.r0; r < f.r1; ++r) AlcRow(p, f, r);
}

// Rows four at a time while the fourth is before the end row; the last one
// to three rows share one more step (the per-pixel rule does not depend on
// how rows are grouped).
void paf_alc2dNeon_vec(sPAFParam* p) {
  EmptyPrintfXc("[xcaf] %s (line %d) %d\n", __func__, __LINE__, p->i_alc_on);
  AlcFrame f;
  AlcPrepare(p, f);
  int r = f.r0;
  for (; r < f.r1; r += 4) AlcRows(p, f, r, std::min(4, f.r1 - r));
}

void paf_alc2d(sPAFParam* p) {
  uint32_t gh = static_cast<uint32_t>(p->i_alc_gap_h), gv = static_cast<uint32_t>(p->i_alc_gap_v);
  if (p->i_mpd_on != 0) {
    gh >>= std::min(p->i_mpd_hbin, 4);
    gv >>= std::min(p->i_mpd_vbin, 4);
  }
  const uint32_t ih = static_cast<uint32_t>(p->i_alc_gap_h_inv), iv = static_cast<uint32_t>(p->i_alc_gap_v_inv);
  const uint32_t xoff = static_cast<uint32_t>(p->i_roi_sx + (p->i_crop_on ? p->i_crop_sx : 0));
  const uint32_t yoff = static_cast<uint32_t>(p->i_roi_sy + (p->i_crop_on ? p->i_crop_sy : 0));
  EmptyPrintfXc("[xcaf] GapLvcH %d paf->i_alc_gap_h %d \n", int(gh), p->i_alc_gap_h);
  const int set = p->i_alc_lut_type ? 1 : 0;
  for (int img = 0; img < 2; ++img) {
    const uint32_t* t = p->alc_gain[set][img + (p->i_alc_m2s_on ? 2 : 0)];
    for (int r = 0; r < p->roi_size_y; ++r) {
      const GridPos y = Locate(yoff + static_cast<uint32_t>(r), gv, 10);
      uint16_t* row = p->pd_img[img][r];
      for (int c = 0; c < p->roi_size_x; ++c) {
        if (p->i_alc_on) {
          const GridPos x = Locate(xoff + static_cast<uint32_t>(c), gh, 12);
          row[c] = ApplyGain(row[c], Gain(t, y, x, gv, gh, iv, ih));
        }
        if (p->i_sat_lv) row[c] = static_cast<uint16_t>(std::min<int32_t>(row[c], p->i_sat_lv));
      }
    }
  }
}

void paf_alc(sPAFParam* p) {
  if (p->i_alc_on == 0) return;
  // built from the engine's 33-sample lines by the first call, then kept
  static uint16_t lines[2][256];
  static bool built = false;
  if (!built) {
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 8; ++j)
          lines[k][8 * i + j] =
              static_cast<uint16_t>((p->alc_line[k][i] * (8 - j) + p->alc_line[k][i + 1] * j + 4) >> 3);
    built = true;
  }
  const int base = (p->i_crop_on ? p->i_crop_sx : 0) + p->i_roi_sx + ((251 - p->i_roi_ex) >> 1);
  for (int img = 0; img < 2; ++img) {
    for (int r = 0; r < p->proc_area[4]; ++r) {
      uint16_t* row = p->pd_img[img][r];
      for (int c = 0; c < p->roi_size_x; ++c) {
        const uint32_t entry = lines[img][clampi(c + base, 0, 255)];  // an index off the line takes its end
        uint32_t v = std::min<uint32_t>((row[c] * entry + 512) >> 10, 1023);
        if (p->i_sat_lv) v = std::min<uint32_t>(v, static_cast<uint32_t>(p->i_sat_lv));
        row[c] = static_cast<uint16_t>(v);
      }
    }
  }
}

namespace {
// Six flag-bit counts of rows y0..y1, columns x0..x1 (inclusive); the vector
// form takes eight flags per step while the group ends before x1, the rest
// singly.
void CountRowSingly(const uint16_t* row, int x0, int x1, uint32_t* count) {
  for (int x = x0; x <= x1; ++x)
    for (int b = 0; b < 6; ++b) count[b] += (row[x] >> b) & 1u;
}

void CountRowLanes(const uint16_t* row, int x0, int x1, uint32_t* count) {
  using namespace xcl;
  const U16x8 one = splat_u16(1);
  U16x8 acc[6];
  for (U16x8& a : acc) a = splat_u16(0);
  int x = x0;
  for (; x + 7 <= x1 - 1; x += 8) {
    const U16x8 f = load(row + x);
    acc[0] = add(acc[0], band(f, one));
    acc[1] = add(acc[1], band(shr<1>(f), one));
    acc[2] = add(acc[2], band(shr<2>(f), one));
    acc[3] = add(acc[3], band(shr<3>(f), one));
    acc[4] = add(acc[4], band(shr<4>(f), one));
    acc[5] = add(acc[5], band(shr<5>(f), one));
  }
  for (int b = 0; b < 6; ++b) {
    alignas(16) int32_t lanes[4];
    store(lanes, pairwise_add_wide(acc[b]));
    count[b] += uint32_t(lanes[0]) + uint32_t(lanes[1]) + uint32_t(lanes[2]) + uint32_t(lanes[3]);
  }
  CountRowSingly(row, x, x1, count);
}

using CountRowFn = void (*)(const uint16_t*, int, int, uint32_t*);

void CountWindow(uint16_t** map, int x0, int y0, int x1, int y1, uint16_t* out, CountRowFn row) {
  uint32_t count[6] = {0, 0, 0, 0, 0, 0};
  for (int y = y0; y <= y1; ++y) row(map[y], x0, x1, count);
  for (int b = 0; b < 6; ++b) out[b] = static_cast<uint16_t>(std::min<uint32_t>(count[b], 65535));
}

// The six flag bits of one row, eight pixels per step from x0 while the
// step starts below x1: bits 0, 2, 4 from af1 against the three levels,
// bits 1, 3, 5 from af2.
void FlagsSingly(const uint16_t* a1, const uint16_t* a2, uint16_t* f, int x0, int x1, const uint16_t* lv) {
  for (int x = x0; x < x1; x += 8) {
    for (int c = x; c < x + 8; ++c) {
      f[c] = static_cast<uint16_t>((a1[c] >= lv[0]) | (a2[c] >= lv[0]) << 1 | (a1[c] >= lv[1]) << 2 |
                                   (a2[c] >= lv[1]) << 3 | (a1[c] >= lv[2]) << 4 | (a2[c] >= lv[2]) << 5);
    }
  }
}

void FlagsLanes(const uint16_t* a1, const uint16_t* a2, uint16_t* f, int x0, int x1, const uint16_t* lv) {
  using namespace xcl;
  const U16x8 l1 = splat_u16(lv[0]), l2 = splat_u16(lv[1]), l3 = splat_u16(lv[2]);
  const U16x8 bit[6] = {splat_u16(1), splat_u16(2), splat_u16(4), splat_u16(8), splat_u16(16), splat_u16(32)};
  for (int x = x0; x < x1; x += 8) {
    const U16x8 p1 = load(a1 + x), p2 = load(a2 + x);
    const U16x8 lo = bor(band(ge(p1, l1), bit[0]), band(ge(p2, l1), bit[1]));
    const U16x8 mid = bor(band(ge(p1, l2), bit[2]), band(ge(p2, l2), bit[3]));
    const U16x8 hi = bor(band(ge(p1, l3), bit[4]), band(ge(p2, l3), bit[5]));
    store(f + x, bor(bor(lo, mid), hi));
  }
}

using FlagsFn = void (*)(const uint16_t*, const uint16_t*, uint16_t*, int, int, const uint16_t*);

void Saturation(sPAFParam* p, FlagsFn flags, CountRowFn count) {
  if (p->i_pafsat_on == 0) return;
  const uint16_t lv[3] = {static_cast<uint16_t>(p->i_sat_lv1), static_cast<uint16_t>(p->i_sat_lv2),
                          static_cast<uint16_t>(p->i_sat_lv3)};
  const int x0 = p->proc_area[1], y0 = p->proc_area[2], x1 = p->proc_area[3], y1 = p->proc_area[4];
  for (int r = y0; r < y1; ++r) flags(p->pd_img[0][r], p->pd_img[1][r], p->pd_img[2][r], x0, x1, lv);
  for (int k = 0; k < 9; ++k) {
    const sPAFWindow& w = p->main_win[k];
    CountWindow(p->pd_img[2], w.sx, w.sy, w.ex, w.ey, &p->result[kPafWinRecord * k + 60], count);
  }
}
}  // namespace

void paf_satu_unit1(uint16_t** map, int x0, int y0, int x1, int y1, uint16_t* out) {
  CountWindow(map, x0, y0, x1, y1, out, CountRowSingly);
}
void paf_satu_unit1_vec(uint16_t** map, int x0, int y0, int x1, int y1, uint16_t* out) {
  CountWindow(map, x0, y0, x1, y1, out, CountRowLanes);
}

void paf_satu1(sPAFParam* p) {
  EmptyPrintfXc("[xcaf] %s (line %d) %d\n", __func__, __LINE__, p->i_pafsat_on);
  Saturation(p, FlagsSingly, CountRowSingly);
}
void paf_satu1_vec(sPAFParam* p) {
  EmptyPrintfXc("[xcaf] %s (line %d) %d\n", __func__, __LINE__, p->i_pafsat_on);
  Saturation(p, FlagsLanes, CountRowLanes);
}

int paf_satu_unit(uint16_t** img, int x0, int y0, int x1, int y1, int level) {
  if (y0 > y1 || x0 > x1) return 0;
  uint32_t n = 0;
  const uint16_t lv = static_cast<uint16_t>(level);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += img[y][x] >= lv;
  return static_cast<int>(std::min<uint32_t>(n, 65535));
}

void paf_knee(sPAFParam* p) {
  EmptyPrintfXc("[xcaf] %s (line %d) %d\n", __func__, __LINE__, p->i_knee_on);
  if (p->i_knee_on == 0) return;
  const int32_t* inc = &p->i_kn_inc0;
  int32_t offset[8] = {0};
  std::memcpy(offset + 1, &p->i_kn_offset1, 7 * sizeof(int32_t));
  for (int i = 0; i < 2; ++i) {
    for (int r = 0; r < p->roi_size_y; ++r) {
      uint16_t* row = p->pd_img[i][r];
      for (int c = 0; c < p->roi_size_x; ++c) {
        const int v = std::min<int>(row[c], 1023);
        int k = 0;
        while (k < 7 && v >= (8 << k)) ++k;
        const int out = offset[k] + ((inc[k] * v + 128) >> 8);
        row[c] = static_cast<uint16_t>(clampi(out, 0, 1023));
      }
    }
  }
}

int is_dpclogic(const int* a, const int* d, int n, int th) {
  if (!(std::abs(a[n - 2]) > th && std::abs(a[n - 1]) > th)) return 0;
  if (wmul(a[n - 2], a[n - 1]) >= 0) return 0;
  const int h = th / 2;
  for (int i = 0; i < 8; ++i) {
    for (int j = i + 1; j <= i + 2 && j < 8; ++j) {
      if (std::abs(d[i]) > h && std::abs(d[j]) > h && wmul(d[i], d[j]) < 0) return 0;
    }
  }
  return 1;
}

void paf_mdpc(sPAFParam* p, int width, int height, const uint16_t* in1, const uint16_t* in2, uint16_t* out1,
              uint16_t* out2) {
  if (width > 0 && height > 0) {
    std::memcpy(out1, in1, size_t(width) * height * sizeof(uint16_t));
    std::memcpy(out2, in2, size_t(width) * height * sizeof(uint16_t));
  }
  if (height < 1 || p->i_mpd_dp == 0 || width < 9) return;
  for (int y = 0; y < height; ++y) {
    const uint16_t* r1 = in1 + size_t(y) * width;
    const uint16_t* r2 = in2 + size_t(y) * width;
    for (int x = 0; x <= width - 9; ++x) {
      int d1[8], d2[8];
      for (int k = 0; k < 8; ++k) {
        d1[k] = r1[x + k] - r1[x + k + 1];
        d2[k] = r2[x + k] - r2[x + k + 1];
      }
      const int c = x + 4;
      if (is_dpclogic(d1, d2, 5, p->i_mpd_dp_th)) out1[size_t(y) * width + c] = (r1[c - 1] + r1[c + 1]) >> 1;
      if (is_dpclogic(d2, d1, 5, p->i_mpd_dp_th)) out2[size_t(y) * width + c] = (r2[c - 1] + r2[c + 1]) >> 1;
    }
  }
}

// Copies vector lanes into a plain image: the eight lanes of the vector at an
// element index go to the eight elements from that index; in a row's last,
// partial group, element i takes lane (i - group start) of the vector at i.
void paf_mdpc_neon(sPAFParam*, int width, int height, const xcl::U16x8* in1, const xcl::U16x8* in2, uint16_t* out1,
                   uint16_t* out2) {
  if (width < 1 || height < 1) return;
  const xcl::U16x8* in[2] = {in1, in2};
  uint16_t* out[2] = {out1, out2};
  for (int k = 0; k < 2; ++k) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; x += 8) {
        const size_t at = size_t(y) * width + x;
        if (x + 8 <= width) {
          xcl::store(out[k] + at, in[k][at]);
          continue;
        }
        for (int j = 0; j < width - x; ++j) {
          alignas(16) uint16_t lanes[8];
          xcl::store(lanes, in[k][at + j]);
          out[k][at + j] = lanes[j];
        }
      }
    }
  }
}
