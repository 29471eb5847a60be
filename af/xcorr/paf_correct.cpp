// Per-pixel corrections of the phase images: level correction from the
// calibration gain grid, saturation flags and counts, knee curve and defect
// pixel decision.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "xcorr_internal.h"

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
uint32_t Gain(const uint32_t* t, const GridPos& y, const GridPos& x, uint32_t gv, uint32_t gh, uint32_t iv,
              uint32_t ih) {
  const uint32_t left = ((t[y.i0 * 13 + x.i0] * (gv - y.r) + t[y.i1 * 13 + x.i0] * y.r) * iv + 32768u) >> 16;
  const uint32_t right = ((t[y.i0 * 13 + x.i1] * (gv - y.r) + t[y.i1 * 13 + x.i1] * y.r) * iv + 32768u) >> 16;
  return ((left * (gh - x.r) + right * x.r) * ih + 32768u) >> 16;
}
uint16_t ApplyGain(uint16_t pixel, uint32_t gain) {
  const uint16_t v = static_cast<uint16_t>(rndsft(static_cast<int32_t>(gain * pixel), 10));
  return std::min<uint16_t>(v, 1023);
}
}  // namespace

void paf_alc2dNeon(sPAFParam* p) {
  EmptyPrintfXc("[xcaf] %s (line %d) %d\n", __func__, __LINE__, p->i_alc_on);
  uint32_t gh = static_cast<uint32_t>(p->i_alc_gap_h), gv = static_cast<uint32_t>(p->i_alc_gap_v);
  if (p->i_mpd_on != 0) {
    gh >>= std::min(p->i_mpd_hbin, 4);
    gv >>= std::min(p->i_mpd_vbin, 4);
  }
  const uint32_t ih = static_cast<uint32_t>(p->i_alc_gap_h_inv), iv = static_cast<uint32_t>(p->i_alc_gap_v_inv);
  const uint32_t xoff = static_cast<uint32_t>(p->i_roi_sx + (p->i_crop_on ? p->i_crop_sx : 0));
  const uint32_t yoff = static_cast<uint32_t>(p->i_roi_sy + (p->i_crop_on ? p->i_crop_sy : 0));
  const int set = p->i_alc_lut_type ? 1 : 0;
  const uint32_t* t1 = p->alc_gain[set][0];
  const uint32_t* t2 = p->alc_gain[set][1];
  int r0 = 0, r1 = p->roi_size_y;
  if (p->proc_area[0]) {
    r0 = p->proc_area[2];
    r1 = p->proc_area[4];
  }
  // The vector form takes four rows per step and the scalar form the rest;
  // both compute this same per-pixel rule. Column grid positions are the same
  // on every row, so they are located once.
  GridPos cols[kPafImgCols];
  const int width = std::min(p->roi_size_x, kPafImgCols);
  for (int c = 0; c < width; ++c) cols[c] = Locate(xoff + static_cast<uint32_t>(c), gh, 12);
  for (int r = r0; r < r1; ++r) {
    const GridPos y = Locate(yoff + static_cast<uint32_t>(r), gv, 10);
    uint16_t* a1 = p->pd_img[0][r];
    uint16_t* a2 = p->pd_img[1][r];
    for (int c = 0; c < width; ++c) {
      a1[c] = ApplyGain(a1[c], Gain(t1, y, cols[c], gv, gh, iv, ih));
      a2[c] = ApplyGain(a2[c], Gain(t2, y, cols[c], gv, gh, iv, ih));
    }
  }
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

void paf_satu_unit1(uint16_t** map, int x0, int y0, int x1, int y1, uint16_t* out) {
  uint32_t count[6] = {0, 0, 0, 0, 0, 0};
  if (y0 <= y1) {
    for (int y = y0; y <= y1; ++y) {
      const uint16_t* row = map[y];
      for (int x = x0; x <= x1; ++x)
        for (int b = 0; b < 6; ++b) count[b] += (row[x] >> b) & 1u;
    }
  }
  for (int b = 0; b < 6; ++b) out[b] = static_cast<uint16_t>(std::min<uint32_t>(count[b], 65535));
}

void paf_satu1(sPAFParam* p) {
  EmptyPrintfXc("[xcaf] %s (line %d) %d\n", __func__, __LINE__, p->i_pafsat_on);
  if (p->i_pafsat_on == 0) return;
  const uint16_t l1 = static_cast<uint16_t>(p->i_sat_lv1), l2 = static_cast<uint16_t>(p->i_sat_lv2),
                 l3 = static_cast<uint16_t>(p->i_sat_lv3);
  const int x0 = p->proc_area[1], y0 = p->proc_area[2], x1 = p->proc_area[3], y1 = p->proc_area[4];
  for (int r = y0; r < y1; ++r) {
    const uint16_t* a1 = p->pd_img[0][r];
    const uint16_t* a2 = p->pd_img[1][r];
    uint16_t* f = p->pd_img[2][r];
    for (int x = x0; x < x1; x += 8) {
      for (int c = x; c < x + 8; ++c) {
        f[c] = static_cast<uint16_t>((a1[c] >= l1) | (a2[c] >= l1) << 1 | (a1[c] >= l2) << 2 | (a2[c] >= l2) << 3 |
                                     (a1[c] >= l3) << 4 | (a2[c] >= l3) << 5);
      }
    }
  }
  for (int k = 0; k < 9; ++k) {
    const sPAFWindow& w = p->main_win[k];
    paf_satu_unit1(p->pd_img[2], w.sx, w.sy, w.ex, w.ey, &p->result[kPafWinRecord * k + 60]);
  }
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
