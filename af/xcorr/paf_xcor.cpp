// SSD correlation of the filtered phase images at nine displacements, the
// minimum search with its 16-bit normalisation, and the statistics write.
// The plane and window-sum steps exist as the scalar reference and as the
// vector form (eight plane columns, sixteen window values per step), with
// identical results.
#include <algorithm>
#include <cstring>

#include "xcorr_internal.h"
#include "xcorr_lanes.h"

namespace {
// Plane s pairs A[j + 2 - ceil(s/2)] with B[j - 2 + floor(s/2)]; one plane
// row at a time, so the columns run contiguously.
inline void SsdRow(const int16_t* a, const int16_t* b, int s, int j0, int j1, int32_t* out) {
  // The index in A minus the index in B is 4 - s: plane 0 pairs A[j + 2] with B[j - 2], plane 4
  // equal columns, plane 8 A[j - 2] with B[j + 2]. Callers must keep j two columns away from both
  // row ends.
  const int16_t* pa = a + 2 - (s + 1) / 2;
  const int16_t* pb = b - 2 + s / 2;
  for (int j = j0; j <= j1; ++j) {
    const int32_t d = int32_t{pa[j]} - pb[j];
    // Stores twice the squared difference: 100 against 97 gives 18. Unsigned arithmetic makes
    // large products wrap in a defined way, where signed overflow would be undefined.
    out[j] = static_cast<int32_t>(2u * static_cast<uint32_t>(d) * static_cast<uint32_t>(d));
  }
}

// The same plane row, eight columns per step: |A - B| fits 16 bits unsigned,
// so its square is one widening 16 x 16 multiply; the rest singly.
inline void SsdRowVec(const int16_t* a, const int16_t* b, int s, int j0, int j1, int32_t* out) {
  const int16_t* pa = a + 2 - (s + 1) / 2;
  const int16_t* pb = b - 2 + s / 2;
  int j = j0;
  // j1 is inclusive, so a full step needs j + 7 to be within it.
  for (; j + 7 <= j1; j += 8) {
    const xcl::U16x8 d = xcl::abs_diff(xcl::load(pa + j), xcl::load(pb + j));
    xcl::I32x4 lo, hi;
    xcl::mul_wide(d, d, lo, hi);
    // Adding the square to itself supplies the factor two of the scalar form, with the same 32-bit
    // wrap.
    xcl::store(out + j, xcl::add(lo, lo));
    xcl::store(out + j + 4, xcl::add(hi, hi));
  }
  SsdRow(a, b, s, j, j1, out);
}

using SsdRowFn = void (*)(const int16_t*, const int16_t*, int, int, int, int32_t*);

// The nine planes lie back to back: plane s, row r, column j is at s * w * h + r * w + j. Columns
// 2..w - 3 are written, because the pairing reaches two columns to either side.
void SsdWhole(int16_t** a, int16_t** b, int w, int h, int32_t* planes, SsdRowFn row) {
  // Negative sizes are raised to zero first, since converting them to size_t would give a huge
  // stride.
  const size_t stride = size_t(std::max(w, 0)) * std::max(h, 0);
  for (int s = 0; s < 9; ++s)
    for (int r = 0; r < h; ++r) row(a[r], b[r], s, 2, w - 3, planes + s * stride + size_t(r) * w);
}

void SsdArea(int16_t** a, int16_t** b, int x0, int x1, int y0, int y1, int w, int h, int32_t* planes, SsdRowFn row) {
  // Just whole groups of eight columns count, so fewer than eight give zero and nothing is
  // written. For x0 = 0, x1 = 400 and w = 400: len = 400, groups = 405 / 8 = 50, and columns
  // 2..min(401, 397) are computed.
  const int len = (x1 - x0 + 1) / 8 * 8;
  if (y0 > y1 || len <= 2) return;
  // Must be the stride WindowSums uses, or it would read from the wrong plane.
  const size_t stride = size_t(w) * h;
  // groups of eight columns from x0 + 2 while 2 + 8k < len, none past W - 3
  const int groups = (len - 2 + 7) / 8;
  const int j0 = x0 + 2;
  const int j1 = std::min(x0 + 2 + 8 * groups - 1, w - 3);
  for (int s = 0; s < 9; ++s)
    for (int r = y0; r <= y1; ++r) row(a[r], b[r], s, j0, j1, planes + s * stride + size_t(r) * w);
}

// Sum of one window row of a plane: values as signed 32-bit, summed in 64 bits.
int64_t RowSum(const int32_t* row, int c0, int c1) {
  int64_t sum = 0;
  for (int c = c0; c < c1; ++c) sum += row[c];
  return sum;
}
int64_t RowSumVec(const int32_t* row, int c0, int c1) {
  // Integer addition gives the same total in any order, so splitting it over two accumulators
  // leaves the result equal to RowSum.
  xcl::I64x2 acc[2] = {xcl::zero_i64(), xcl::zero_i64()};
  int c = c0;
  // Forty columns take two full steps; the other eight go to RowSum.
  for (; c + 16 <= c1; c += 16) {
    acc[0] = xcl::pairwise_add_wide(acc[0], xcl::load(row + c));
    acc[1] = xcl::pairwise_add_wide(acc[1], xcl::load(row + c + 4));
    acc[0] = xcl::pairwise_add_wide(acc[0], xcl::load(row + c + 8));
    acc[1] = xcl::pairwise_add_wide(acc[1], xcl::load(row + c + 12));
  }
  return xcl::sum(acc[0]) + xcl::sum(acc[1]) + RowSum(row, c, c1);
}

using RowSumFn = int64_t (*)(const int32_t*, int, int);

void WindowSums(int sx, int sy, int ex, int ey, int num, const int32_t* planes, uint32_t* sums, int w, int h,
                RowSumFn row_sum) {
  // An empty window gives nine equal sums, which paf_xcor_min resolves to index 4, no
  // displacement.
  if (sy > ey) {
    std::fill(sums, sums + 9, 0u);
    return;
  }
  // Columns are binned but rows are not: sx = 10, ex = 29, num = 1 reads columns 5..14 of every
  // row from sy to ey.
  const int c0 = sx >> num;
  const int n = (ex - sx + 1) >> num;
  const size_t stride = size_t(w) * h;
  for (int s = 0; s < 9; ++s) {
    int64_t sum = 0;
    for (int r = sy; r <= ey; ++r) sum += row_sum(planes + s * stride + size_t(r) * w, c0, c0 + n);
    // Capped rather than wrapped, so that a very large sum cannot pass for a small one in the
    // minimum search.
    sums[s] = static_cast<uint32_t>(std::min<int64_t>(sum, 0xFFFFFFFFll));
  }
}

// Number of bits needed for m, from 1 (also for zero) to 32; 1000 gives 10. Stopping at 32 avoids
// an undefined shift by the full width.
int BitLength(uint32_t m) {
  int l = 1;
  while (l < 32 && (m >> l) != 0) ++l;
  return l;
}
}  // namespace

// The unnamed parameters are not used. They keep the signature equal to the vector form's, so that
// either fits the pointer in XcorForm.
void paf_xcor_frame_ssd(int16_t** a, int16_t** b, int w, int h, int, int, int, int, int32_t* planes) {
  SsdWhole(a, b, w, h, planes, SsdRow);
}
void paf_xcor_frame_ssd_vec(int16_t** a, int16_t** b, int w, int h, int, int, int, int, int32_t* planes) {
  SsdWhole(a, b, w, h, planes, SsdRowVec);
}

void paf_xcor_frame_ssd_1(int16_t** a, int16_t** b, int x0, int x1, int y0, int y1, int w, int h, int, int, int,
                          int, int32_t* planes) {
  SsdArea(a, b, x0, x1, y0, y1, w, h, planes, SsdRow);
}
void paf_xcor_frame_ssd_1_vec(int16_t** a, int16_t** b, int x0, int x1, int y0, int y1, int w, int h, int, int,
                              int, int, int32_t* planes) {
  SsdArea(a, b, x0, x1, y0, y1, w, h, planes, SsdRowVec);
}

void paf_xcor_roi(int sx, int sy, int ex, int ey, int num, const int32_t* planes, uint32_t* sums, int w, int h) {
  WindowSums(sx, sy, ex, ey, num, planes, sums, w, h, RowSum);
}
void paf_xcor_roi_vec(int sx, int sy, int ex, int ey, int num, const int32_t* planes, uint32_t* sums, int w,
                      int h) {
  WindowSums(sx, sy, ex, ey, num, planes, sums, w, h, RowSumVec);
}

// Finds the best displacement and scales the sums to 16 bits. The caller's sums are changed: range
// takes one or two entries at each end out of the search by raising them to the maximum. values
// must hold nine entries in both modes.
void paf_xcor_min(uint32_t* sums, int range, int mode, uint16_t* values, uint16_t* word) {
  if (range >= 1) sums[0] = sums[8] = 0xFFFFFFFFu;
  if (range >= 2) sums[1] = sums[7] = 0xFFFFFFFFu;
  // Equal sums go to the displacement nearer the centre, and at equal distance to the lower index:
  // a tie between 3 and 5 yields 3.
  auto dist = [](int i) { return i < 4 ? 4 - i : i - 4; };
  int m = 0;
  for (int i = 1; i < 9; ++i)
    if (sums[i] < sums[m] || (sums[i] == sums[m] && dist(i) < dist(m))) m = i;
  int lo, hi;
  if (mode == 0) {
    lo = range;
    hi = 8 - range;
  } else {
    // Five entries around the minimum, moved as a block to stay inside the allowed range. With m =
    // 1 and range = 0, -1..3 becomes 0..4; with m = 3 and range = 2, 1..5 becomes 2..6.
    lo = m - 2;
    hi = m + 2;
    if (lo < range) {
      hi += range - lo;
      lo = range;
    }
    if (hi > 8 - range) {
      lo -= hi - (8 - range);
      hi = 8 - range;
    }
  }
  uint32_t mx = 0;
  for (int i = std::max(lo, 0); i <= std::min(hi, 8); ++i) mx = std::max(mx, sums[i]);
  const int l = BitLength(mx);
  // Shift that brings the largest sum to 16 bits. A maximum of 1000 has l = 10 and is shifted left
  // by 6 to 64000; 1000000 has l = 20 and is shifted right by 4 to 62500. The low byte of word
  // holds this shift in two's complement, so -4 is stored as 252, and the high byte holds m: with
  // m = 4 the word is 1276.
  const int e = 16 - l;
  for (int s = 0; s < 9; ++s) {
    const uint32_t v = e >= 0 ? sums[s] << e : sums[s] >> -e;
    // Sums above the chosen maximum, such as the excluded entries, are held at 65535.
    values[s] = static_cast<uint16_t>(std::min<uint32_t>(v, 65535));
  }
  if (mode != 0) {
    // The five entries move to the front of the same array, so they pass through a copy; memcpy
    // must not be given overlapping ranges.
    uint16_t five[5];
    for (int i = 0; i < 5; ++i) five[i] = values[std::clamp(lo + i, 0, 8)];
    std::memcpy(values, five, sizeof five);
  } else if (range == 2) {
    values[0] = values[1] = values[7] = values[8] = 65535;
  } else if (range == 1) {
    values[0] = values[8] = 65535;
  }
  *word = static_cast<uint16_t>((m << 8) + (l > 16 ? 272 - l : 16 - l));
}

// Places one set of values and its word in the result table. A kind, band or index outside the
// accepted ranges leaves the table unchanged.
void paf_xcor_update(sPAFParam* p, int kind, int index, int first_pair, int band, const uint16_t* values,
                     uint16_t word) {
  uint16_t* at = nullptr;
  int count = 9;
  const bool band_ok = band >= 0 && band <= 2;
  if (kind == 0 && band_ok && index >= 0 && index < 9) {
    // A band takes ten entries, nine values and the word, and the second pair starts 30 further
    // on: band 2 of the second pair begins at offset 50 of its window's record.
    at = &p->result[kPafWinRecord * index + (first_pair ? 0 : 30) + 10 * band];
  } else if (kind == 1 && band_ok && index >= 0 && index < 4) {
    at = &p->result[594 + kPafWinRecord * index + (first_pair ? 0 : 30) + 10 * band];
  } else if (kind == 2 && band_ok && index >= 0 && index < kPafMultiWinCapacity) {
    // Five values and a word make six entries per band, 18 per pair. Index 2, second pair, band 1
    // starts at 858 + 84 + 18 + 6 = 966.
    at = &p->result[858 + 42 * index + (first_pair ? 0 : 18) + 6 * band];
    count = 5;
  } else if (kind == 3) {
    // index and first_pair have no effect here; band just selects one of two ten-entry records.
    at = &p->result[band == 0 ? 9636 : 9646];
  }
  if (!at) return;
  std::memcpy(at, values, count * sizeof(uint16_t));
  at[count] = word;
}

// Reduces the block from the start of window 0 to the end of window 8 to two profiles of the first
// filtered image: column sums in lmv_prof[1] and row sums in lmv_prof[3].
void paf_lmv(sPAFParam* p) {
  const sPAFWindow& a = p->main_win[0];
  const sPAFWindow& b = p->main_win[8];
  const int num = p->i_binning_num_lmv, shift = p->i_lmv_shift;
  const int x0 = a.sx >> num;
  int len0 = (b.ex - a.sx + 1) >> num;
  int len1 = b.ey - a.sy + 1;
  // a block outside the filter image or the profile lines gives empty profiles
  if (x0 < 0 || a.sy < 0 || x0 + std::max(len0, 0) > kPafImgCols || b.ey >= kPafImgRows ||
      std::max(len1, 0) > kPafImgCols)
    len0 = len1 = 0;
  // Correlate reads these lengths for band 3, so this function has to run before that call.
  p->lmv_len[0] = len0;
  p->lmv_len[1] = len1;
  int16_t** img = p->fil_img[0];
  for (int i = 0; i < len0; ++i) {
    int32_t sum = 0;
    for (int r = a.sy; r <= b.ey; ++r) sum = wadd(sum, img[r][x0 + i]);
    // The sum is scaled first and then limited: 5000 with a shift of 2 is 1250 and is stored as
    // 1023.
    p->lmv_prof[1][i] = static_cast<int16_t>(len1 > 0 ? clampi(sum >> shift, -1024, 1023) : 0);
  }
  for (int i = 0; i < len1; ++i) {
    int32_t sum = 0;
    for (int c = x0; c < x0 + len0; ++c) sum = wadd(sum, img[a.sy + i][c]);
    p->lmv_prof[3][i] = static_cast<int16_t>(len0 > 0 ? clampi(sum >> shift, -1024, 1023) : 0);
  }
  // Without an earlier profile to compare with, the reference profiles are zeroed over the current
  // lengths. A negative length is raised to zero, as std::fill needs a valid range.
  if (p->lmv_prev_read == 0) {
    std::fill(p->lmv_prof[0], p->lmv_prof[0] + std::max(len0, 0), int16_t{0});
    std::fill(p->lmv_prof[2], p->lmv_prof[2] + std::max(len1, 0), int16_t{0});
  }
}

namespace {
// One-dimensional counterpart of SsdRow and WindowSums, with the same index pairing and planes of
// len values. Below five samples the inner loop does not run and all sums stay zero.
void LmvProfile(sPAFParam* p, const int16_t* a, const int16_t* b, int len, int record) {
  uint32_t sums[9] = {};
  for (int s = 0; s < 9; ++s) {
    for (int j = 2; j <= len - 3; ++j) {
      const int32_t d = int32_t{a[j + 2 - (s + 1) / 2]} - b[j - 2 + s / 2];
      const uint32_t v = 2u * static_cast<uint32_t>(d) * static_cast<uint32_t>(d);
      p->ssd_buf[s * len + j] = static_cast<int32_t>(v);
      // With both profiles in -1024..1023 a term is at most 2 * 2047 * 2047 = 8380418, so even 500
      // terms, 4190209000, fit in 32 bits.
      sums[s] += v;
    }
  }
  uint16_t values[9], word;
  paf_xcor_min(sums, p->i_phase_range, 0, values, &word);
  paf_xcor_update(p, 3, 0, 1, record, values, word);
}
}  // namespace

namespace {
struct XcorForm {
  decltype(&paf_xcor_frame_ssd) ssd;
  decltype(&paf_xcor_frame_ssd_1) ssd_area;
  decltype(&paf_xcor_roi) roi;
};

// Band 3 correlates the two profile pairs; bands 0 to 2 correlate the filtered images in the nine
// main windows. Other bands do nothing.
void Correlate(sPAFParam* p, int band, const XcorForm& form) {
  if (band == 3) {
    LmvProfile(p, p->lmv_prof[0], p->lmv_prof[1], p->lmv_len[0], 0);
    LmvProfile(p, p->lmv_prof[2], p->lmv_prof[3], p->lmv_len[1], 1);
    return;
  }
  if (band < 0 || band > 2) return;
  const int nums[3] = {p->i_binning_num_b0, p->i_binning_num_b1, p->i_binning_num_b2};
  const int w = p->bin_size_x[band], h = p->roi_size_y, num = nums[band];
  // The second pair is correlated when i_g_ssd is set and both of its filtered images exist.
  const int pairs = p->i_g_ssd && p->fil_img[2] && p->fil_img[3] ? 2 : 1;
  for (int pair = 0; pair < pairs; ++pair) {
    int16_t** a = p->fil_img[2 * pair];
    int16_t** b = p->fil_img[2 * pair + 1];
    // Both pairs use the same ssd_buf, so all windows of one pair must be summed before the next
    // pair overwrites the planes.
    if (p->proc_area[0] == 1) {
      form.ssd_area(a, b, p->proc_area[1], p->proc_area[3], p->proc_area[2], p->proc_area[4], w, h, 0, 0, 0, 0,
                    p->ssd_buf);
    } else {
      form.ssd(a, b, w, h, 0, 0, 0, 0, p->ssd_buf);
    }
    for (int k = 0; k < 9; ++k) {
      const sPAFWindow& win = p->main_win[k];
      uint32_t sums[9];
      uint16_t values[9], word;
      form.roi(win.sx, win.sy, win.ex, win.ey, num, p->ssd_buf, sums, w, h);
      // Mode 0 keeps all nine values, the count that paf_xcor_update stores for kind 0.
      paf_xcor_min(sums, p->i_phase_range, 0, values, &word);
      paf_xcor_update(p, 0, k, pair == 0, band, values, word);
    }
  }
}
}  // namespace

void paf_xcor(sPAFParam* p, int band) {
  EmptyPrintfXc("[xcaf] %s (line %d) %d\n", __func__, __LINE__, band);
  Correlate(p, band, {paf_xcor_frame_ssd, paf_xcor_frame_ssd_1, paf_xcor_roi});
}
void paf_xcor_vec(sPAFParam* p, int band) {
  EmptyPrintfXc("[xcaf] %s (line %d) %d\n", __func__, __LINE__, band);
  // The three functions are matched by position to the members of XcorForm.
  Correlate(p, band, {paf_xcor_frame_ssd_vec, paf_xcor_frame_ssd_1_vec, paf_xcor_roi_vec});
}

// Logs bands A and C of window 4, then copies the first pair's three bands and the counters at
// offset 60 for each of the nine windows. stat must not be null; paf_run_frame tests it before
// calling.
void paf_write_stat01(sPAFParam* p, _sTeleMWCorrSTAT* stat) {
  const uint16_t* w4 = &p->result[kPafWinRecord * 4];
  EmptyPrintfXc("[xcaf] band A %d %d %d %d %d %d %d %d %d -------------------------- %d\n", w4[0], w4[1], w4[2],
                w4[3], w4[4], w4[5], w4[6], w4[7], w4[8], w4[9]);
  EmptyPrintfXc("[xcaf] band C %d %d %d %d %d %d %d %d %d -------------------------- %d\n", w4[20], w4[21], w4[22],
                w4[23], w4[24], w4[25], w4[26], w4[27], w4[28], w4[29]);
  for (int k = 0; k < 9; ++k) {
    const uint16_t* r = &p->result[kPafWinRecord * k];
    _sTeleMWCorrWindow& out = stat->win[k];
    std::memcpy(out.band_a, r, sizeof out.band_a);
    std::memcpy(out.band_b, r + 10, sizeof out.band_b);
    std::memcpy(out.band_c, r + 20, sizeof out.band_c);
    std::memcpy(out.sat_cnt, r + 60, sizeof out.sat_cnt);
  }
}
