// CPU reference of the PDAF kernel stages over planes with a row pitch of
// `stride` samples: the same arithmetic written plainly, and the software
// correlation engine's own stage functions where the kernels follow them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "xcorr_internal.h"

namespace pafref {

constexpr int kShifts = 9;
constexpr int kMainWindows = 9;
constexpr int kSatLv1 = 1023, kSatLv2 = 960, kSatLv3 = 896;

// Rounds to nearest with halves going away from zero: Rndsft(512, 10) is 1024 >> 10 = 1, and the
// extra -1 for negative x makes Rndsft(-512, 10) equal -1 >> 10 = -1. n must be at least 1.
inline int Rndsft(int x, int n) {
  uint32_t biased = static_cast<uint32_t>(x) + (x < 0 ? 0xffffffffu : 0u) + (1u << (n - 1));
  return static_cast<int32_t>(biased) >> n;
}

// Statistics record views over a 21,360-byte buffer.
struct Stat {
  // One row per multi window: Acc writes five values and a word for each band from column 6 *
  // band, and Satu its six counts at columns 36 to 41. In stat0 the step is 10 and the counts
  // start at column 60.
  uint16_t stat1[209][42];
  uint16_t stat0[9][66];
  uint8_t unused[568];
  uint32_t histo4[256];
  uint32_t histo16[256];
};
static_assert(sizeof(Stat) == 21360);

struct Planes {
  int stride = 0, height = 0;
  std::vector<uint16_t> L, R;
  std::vector<int16_t> df[6];  // L_B0, R_B0, L_B1, R_B1, L_B2, R_B2
  // Interleaved: the nine shifts of one sample lie side by side, as Xcor writes them and Acc reads
  // them.
  std::vector<uint32_t> corr[3];
  Planes(int w, int h) : stride(w), height(h), L(w * h), R(w * h) {
    for (auto& d : df) d.assign(w * h, 0);
    for (auto& c : corr) c.assign(static_cast<size_t>(w) * h * kShifts, 0);
  }
};

struct BinArgs {
  int src_w, src_h, dst_w, dst_h, hbin, vbin, vsft, wdr, coef_l, shft_l, coef_s, shft_s;
  int crop_on, crop_sx, crop_sy, cross;
};

inline void Bin(const uint16_t* src, const BinArgs& a, Planes& p) {
  const int hbn = 1 << a.hbin, vbn = 1 << a.vbin;
  // Four source samples hold left, right, left, right. With wdr 0 the two samples of a side are
  // averaged; otherwise each is first scaled by its own coefficient and shift and limited to 1023.
  auto decode = [&](int row, int q, int right) -> uint32_t {
    const uint16_t* s = src + row * a.src_w + 4 * q;
    uint32_t x0 = s[right], x2 = s[2 + right];
    if (a.wdr == 0) return static_cast<uint16_t>((x0 + x2) >> 1);
    int l = std::min(static_cast<int32_t>(static_cast<uint32_t>(a.coef_l) * x0) >> (a.shft_l & 31), 1023);
    int h = std::min(static_cast<int32_t>(static_cast<uint32_t>(a.coef_s) * x2) >> (a.shft_s & 31), 1023);
    return static_cast<uint16_t>((l + h) >> 1);
  };
  // The crop does not move the planes: binned column j, row r is cell (r, j).
  for (int row = 0; (row + 1) * vbn <= a.dst_h && (row + 1) * vbn <= a.src_h; ++row) {
    // Only whole blocks are binned. With hbin 1 a column takes 8 source samples, so src_w 20 gives
    // two columns at most.
    for (int j = 0; (j + 1) * hbn <= a.dst_w && 4 * (j + 1) * hbn <= a.src_w; ++j) {
      const int oc = j, orow = row;
      if (oc >= p.stride) continue;
      for (int right = 0; right < 2; ++right) {
        uint32_t v = 0;
        for (int dv = 0; dv < vbn; ++dv) {
          uint32_t hs = 0;
          for (int dh = 0; dh < hbn; ++dh) hs += decode(row * vbn + dv, j * hbn + dh, right);
          // Columns are averaged but rows are summed, and only vsft reduces that sum: four cells
          // of 300 with hbin 1 and vbin 1 give 600 at vsft 0 and 300 at vsft 1.
          v += (hs & 0xffffu) >> a.hbin;
        }
        const uint16_t out = static_cast<uint16_t>(std::min((v & 0xffffu) >> a.vsft, 1023u));
        const bool to_left = (right == 0) != (a.cross != 0);
        (to_left ? p.L : p.R)[orow * p.stride + oc] = out;
      }
    }
  }
}

inline const int32_t* Window(const int32_t* roi, int k) {
  return roi + (k < kMainWindows ? 1 + 4 * k : 62 + 4 * (k - kMainWindows));
}

inline void Hist(const Planes& p, const int32_t* roi, int w, int h, Stat& st) {
  for (int gy = 0; gy < h; ++gy)
    for (int gx = 0; gx < w; ++gx) {
      // Words 1 and 2 are the top left corner of main window 0. Cells left of, right of or above
      // the plane are skipped, so the bins can add up to less than w * h.
      int x = roi[1] + gx, y = roi[2] + gy;
      if (x < 0 || y < 0 || x >= p.stride) continue;
      uint32_t v = p.L[y * p.stride + x];
      ++st.histo4[std::min(v >> 2, 255u)];
      ++st.histo16[std::min(v >> 4, 255u)];
    }
}

inline void Satu(const Planes& p, const int32_t* roi, int ms, Stat& st) {
  for (int k = 0; k < kMainWindows + ms; ++k) {
    const int32_t* w = Window(roi, k);
    uint32_t c[6] = {};
    // Window corners are inclusive, so a window of four zero words still covers cell (0, 0).
    for (int y = std::max(w[1], 0); y <= w[3]; ++y)
      for (int x = std::max(w[0], 0); x <= std::min(w[2], p.stride - 1); ++x) {
        uint32_t l = p.L[y * p.stride + x], r = p.R[y * p.stride + x];
        // The levels nest, so a sample counts at each one it reaches: l = 1000 and r = 900 add one
        // to c[2], c[4] and c[5].
        c[0] += l >= kSatLv1, c[1] += r >= kSatLv1, c[2] += l >= kSatLv2;
        c[3] += r >= kSatLv2, c[4] += l >= kSatLv3, c[5] += r >= kSatLv3;
      }
    uint16_t* out = k < kMainWindows ? &st.stat0[k][60] : &st.stat1[k - kMainWindows][36];
    for (int b = 0; b < 6; ++b) out[b] = static_cast<uint16_t>(std::min(c[b], 65535u));
  }
}

struct AlcArgs {
  int lut_type, gap_h, gap_v, gap_h_inv, gap_v_inv, crop_on, crop_sx, crop_sy, hbin, vbin, on;
};

// Bilinear gain from a table of 11 rows by 13 columns. The weights gv - ry and ry add up to gv, so
// multiplying by iv and dropping 16 bits divides by gv when iv is about 65536 / gv. For y = 130
// and gv = 64, row 2 weighs 62 and row 3 weighs 2.
inline uint32_t AlcGain(const uint32_t* t, uint32_t x, uint32_t y, uint32_t gh, uint32_t gv,
                        uint32_t ih, uint32_t iv) {
  uint32_t qy = gv ? y / gv : 0, ry = y - qy * gv, qx = gh ? x / gh : 0, rx = x - qx * gh;
  // From the last row on both indices are 10, which holds the edge gain whatever the remainder is.
  uint32_t iy0 = std::min(qy, 10u), iy1 = iy0 >= 9 ? 10 : qy + 1;
  uint32_t ix0 = std::min(qx, 12u), ix1 = ix0 >= 11 ? 12 : qx + 1;
  uint32_t left = ((t[iy0 * 13 + ix0] * (gv - ry) + t[iy1 * 13 + ix0] * ry) * iv + 32768u) >> 16;
  uint32_t right = ((t[iy0 * 13 + ix1] * (gv - ry) + t[iy1 * 13 + ix1] * ry) * iv + 32768u) >> 16;
  return ((left * (gh - rx) + right * rx) * ih + 32768u) >> 16;
}

// Corrects rows y0..y1-1 and columns 0..x_end-1 of both planes.
inline void Alc(Planes& p, const uint32_t* lut_a, const uint32_t* lut_b, const AlcArgs& a, int x_end,
                int y0, int y1) {
  if (a.on != 1) return;
  // A binned cell spans 2^hbin unbinned ones, so the node spacing shrinks by that factor.
  const uint32_t gh = static_cast<uint32_t>(a.gap_h) >> std::min(a.hbin, 4);
  const uint32_t gv = static_cast<uint32_t>(a.gap_v) >> std::min(a.vbin, 4);
  for (int right = 0; right < 2; ++right) {
    const uint32_t* t = (a.lut_type ? lut_b : lut_a) + (right ? 143 : 0);
    auto& plane = right ? p.R : p.L;
    for (int y = std::max(y0, 0); y < y1; ++y)
      for (int x = 0; x < std::min(x_end, p.stride); ++x) {
        uint32_t gain = AlcGain(t, x + (a.crop_on ? a.crop_sx : 0), y + (a.crop_on ? a.crop_sy : 0),
                                gh, gv, a.gap_h_inv, a.gap_v_inv);
        uint16_t& px = plane[y * p.stride + x];
        // Gain 1024 leaves a sample unchanged; gain 1536 turns 501 into 751.5, which rounds to
        // 752.
        int v = Rndsft(static_cast<int32_t>(gain * px), 10) & 0xffff;
        px = static_cast<uint16_t>(std::min(v, 1023));
      }
  }
}

struct Section {
  int g, k1, k2, c1, c2, by;
};
// The band filter coefficients of the build options.
inline const Section kBands[3][3] = {
    {{220, -426, 185, -2, 1, 0}, {36, -375, 172, 2, 1, 0}, {0, 0, 0, 0, 0, 1}},
    {{70, -442, 195, 0, -1, 0}, {115, -352, 145, 0, -1, 0}, {120, 0, 0, -1, 1, 1}},
    {{175, -308, 125, -2, 1, 0}, {104, -74, 86, 7, 1, 0}, {0, 0, 0, 0, 0, 1}},
};

// The band filters are the software correlation engine's own row forms:
// row r of a range of h rows takes the grouped form while it lies in a full
// group (eight rows for section 0, four for sections 1 and 2).
inline void FilterRow(const int16_t* in, int16_t* out, int n, int band, int r, int h) {
  const Section* s = kBands[band];
  // The sections run in place on this copy, each on the result of the one before, so the input
  // plane stays intact for the next band.
  std::vector<int16_t> x(in, in + n);
  const int b0[3] = {1, s[0].c1, s[0].c2}, k0[3] = {256, s[0].k1, s[0].k2};
  // With h = 20, rows 0 to 15 take the grouped form here and rows 16 to 19 the single form, while
  // sections 1 and 2 use the grouped form for all 20.
  if (s[0].by != 1) (r < h / 8 * 8 ? paf_df1_row_grouped : paf_df1_row_single)(x.data(), x.data(), 0, n, s[0].g, k0, b0);
  for (int k = 1; k <= 2; ++k) {
    if (s[k].by == 1) continue;
    const int c[3] = {1, s[k].c1, s[k].c2}, kk[3] = {256, s[k].k1, s[k].k2};
    (r < h / 4 * 4 ? paf_df2_row_grouped : paf_df2_row_single)(x.data(), x.data(), 0, n, s[k].g, kk, c);
  }
  std::copy(x.begin(), x.end(), out);
}

// Filters rows y0..y1-1 over columns 0..n-1 for bands 0..bands-1.
inline void Filter(Planes& p, int bands, int n, int y0, int y1) {
  n = std::min(n, p.stride);
  for (int b = 0; b < bands; ++b)
    for (int y = y0; y < y1; ++y) {
      const int16_t* l = reinterpret_cast<const int16_t*>(p.L.data()) + y * p.stride;
      const int16_t* r = reinterpret_cast<const int16_t*>(p.R.data()) + y * p.stride;
      // Rows count from y0, so splitting a range over several calls can change which form a row
      // takes.
      FilterRow(l, p.df[2 * b].data() + y * p.stride, n, b, y - y0, y1 - y0);
      FilterRow(r, p.df[2 * b + 1].data() + y * p.stride, n, b, y - y0, y1 - y0);
    }
}

// Correlation frames of columns x0..x1-1 and rows y0..y1-1; samples outside
// 0..width-1 give 0.
inline void Xcor(Planes& p, int bands, int x0, int x1, int y0, int y1, int width) {
  for (int b = 0; b < bands; ++b)
    for (int y = y0; y < y1; ++y)
      for (int j = x0; j < std::min(x1, width); ++j)
        for (int s = 0; s < kShifts; ++s) {
          // The two columns move in turn so that ia - ib = 4 - s: shift 0 compares j + 2 with j -
          // 2, shift 4 compares j with itself, and shift 8 compares j - 2 with j + 2.
          int ia = j + 2 - (s + 1) / 2, ib = j - 2 + s / 2;
          uint32_t v = 0;
          if (ia >= 0 && ia < width && ib >= 0 && ib < width) {
            int d = p.df[2 * b][y * p.stride + ia] - p.df[2 * b + 1][y * p.stride + ib];
            v = 2u * static_cast<uint32_t>(d * d);
          }
          p.corr[b][(static_cast<size_t>(y) * p.stride + j) * kShifts + s] = v;
        }
}

// Best displacement and normalised record: nine values (or the five around
// the best one) and the word.
inline void XcorMin(const uint32_t* s, bool five, uint16_t* out) {
  int m = 0;
  // Ties go to the shift nearest 4, which is zero displacement, and then to the lower index.
  for (int i = 1; i < kShifts; ++i)
    if (s[i] < s[m] || (s[i] == s[m] && std::abs(i - 4) < std::abs(m - 4))) m = i;
  int start = five ? std::clamp(m - 2, 0, 4) : 0, end = five ? start + 4 : 8;
  uint32_t top = 0;
  for (int i = start; i <= end; ++i) top = std::max(top, s[i]);
  int len = 1;
  while (len < 32 && (top >> len) != 0) ++len;
  // Scales the largest value to fill 16 bits: 1000 has 10 bits, so e = 6 and it becomes 64000;
  // 100000 has 17, so e = -1 and it becomes 50000. If the values are all 0, e is 15.
  const int e = 16 - len;
  for (int i = start; i <= end; ++i)
    out[i - start] = static_cast<uint16_t>(e >= 0 ? std::min(s[i] << e, 65535u)
                                                  : std::min(s[i] >> -e, 65535u));
  // The low byte holds e in two's complement: m = 5 with e = -1 gives 0x05ff.
  out[end - start + 1] = static_cast<uint16_t>((m << 8) | (e & 0xff));
}

// Window sums of windows 0..windows-1 (main first), limited to the given
// width and height.
inline void Acc(const Planes& p, const int32_t* roi, int bands, int windows, int width, int height,
                Stat& st) {
  for (int b = 0; b < bands; ++b)
    for (int k = 0; k < windows; ++k) {
      const int32_t* w = Window(roi, k);
      uint32_t sums[kShifts];
      for (int s = 0; s < kShifts; ++s) {
        // The 64-bit sum can be limited to 32 bits instead of wrapping. A window wholly outside
        // the frame sums to 0 at each shift, which XcorMin records as shift 4 with e = 15, or
        // 0x040f.
        uint64_t sum = 0;
        for (int y = std::max(w[1], 0); y <= std::min(w[3], height - 1); ++y)
          for (int x = std::max(w[0], 0); x <= std::min(w[2], width - 1); ++x)
            sum += p.corr[b][(static_cast<size_t>(y) * p.stride + x) * kShifts + s];
        sums[s] = static_cast<uint32_t>(std::min<uint64_t>(sum, 0xffffffffu));
      }
      if (k < kMainWindows)
        XcorMin(sums, false, &st.stat0[k][10 * b]);
      else
        XcorMin(sums, true, &st.stat1[k - kMainWindows][6 * b]);
    }
}

}  // namespace pafref
