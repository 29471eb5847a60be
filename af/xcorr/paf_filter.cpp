// Band filters: horizontal binning, then a cascade of one direct-form-1 and
// two direct-form-2 recursive sections along each row. Rows in full vector
// groups (8 for section 0, 4 for sections 1 and 2) use the grouped fixed-point
// form, the rows left over the single-row form; the two differ in their
// intermediate scaling and clamps.
#include <algorithm>
#include <cstring>

#include "xcorr_internal.h"

namespace {
constexpr int kNumerator[3][2] = {{-2, 1}, {0, -1}, {-1, 0}};

struct FilterSet {
  int g[3];
  int k[3][3];
  int b[3];  // section 0 feed-forward (b[0] implicit)
  int c[2][3];
  int by[3];
};

FilterSet LoadSet(const sPAFParam* p, int set) {
  FilterSet f{};
  if (set < 0 || set > 3) return f;  // every coefficient 0
  const int32_t* v = &p->i_i0_g0 + 17 * set;
  // g0 k01 k02 ftype0 g1 k11 k12 c11 c12 g2 k21 k22 c21 c22 by0 by1 by2
  f.g[0] = v[0];
  f.k[0][0] = 256, f.k[0][1] = v[1], f.k[0][2] = v[2];
  f.b[0] = 1;
  if (v[3] >= 0 && v[3] <= 2) {
    f.b[1] = kNumerator[v[3]][0];
    f.b[2] = kNumerator[v[3]][1];
  }
  f.g[1] = v[4];
  f.k[1][0] = 256, f.k[1][1] = v[5], f.k[1][2] = v[6];
  f.c[0][0] = 1, f.c[0][1] = v[7], f.c[0][2] = v[8];
  f.g[2] = v[9];
  f.k[2][0] = 256, f.k[2][1] = v[10], f.k[2][2] = v[11];
  f.c[1][0] = 1, f.c[1][1] = v[12], f.c[1][2] = v[13];
  f.by[0] = v[14], f.by[1] = v[15], f.by[2] = v[16];
  return f;
}

int32_t Feedback(const int* k, int32_t y1, int32_t y2) { return rndsft(wadd(wmul(k[1], y1), wmul(k[2], y2)), 8); }

void CopyImage(int16_t** in, int16_t** out, int w, int h) {
  if (in == out || w < 1) return;
  for (int r = 0; r < h; ++r) std::memmove(out[r], in[r], size_t(w) * sizeof(int16_t));
}

using RowFn = void (*)(const int16_t*, int16_t*, int, int, int, const int*, const int*);

// Rows y0..y1-1 in groups of `group` from y0; full groups grouped, the rest single.
void RunRows(int16_t** in, int16_t** out, int c0, int c1, int y0, int y1, int group, RowFn grouped, RowFn single,
             int g, const int* k, const int* b) {
  int r = y0;
  for (; r + group - 1 < y1; r += group)
    for (int i = r; i < r + group; ++i) grouped(in[i], out[i], c0, c1, g, k, b);
  for (; r < y1; ++r) single(in[r], out[r], c0, c1, g, k, b);
}
}  // namespace

void paf_df1_row_grouped(const int16_t* in, int16_t* out, int c0, int c1, int g, const int* k, const int* b) {
  if (c0 >= c1) return;
  int32_t x1 = in[c0], x2 = in[c0], y1 = 0, y2 = 0;
  for (int n = c0; n < c1; ++n) {
    const int32_t x = in[n];
    const int16_t u = static_cast<int16_t>(wadd(wadd(x, wmul(b[1], x1)), wmul(b[2], x2)));
    const int32_t y = clampi(wadd(wmul(g, u), -Feedback(k, y1, y2)), -1048575, 1048575);
    out[n] = static_cast<int16_t>(rndsft(y, 8));
    x2 = x1, x1 = x, y2 = y1, y1 = y;
  }
}

void paf_df1_row_single(const int16_t* in, int16_t* out, int c0, int c1, int g, const int* k, const int* b) {
  if (c0 >= c1) return;
  const int32_t v0 = rndsft(wmul(g, in[c0]), 5);
  int32_t v1 = v0, v2 = v0, y1 = 0, y2 = 0;
  for (int n = c0; n < c1; ++n) {
    const int32_t v = rndsft(wmul(g, in[n]), 5);
    const int32_t sum = wadd(wadd(wadd(v, wmul(b[1], v1)), wmul(b[2], v2)), -Feedback(k, y1, y2));
    const int32_t y = clampi(sum, -262143, 262143);
    out[n] = static_cast<int16_t>(clampi(rndsft(y, 3), -1023, 1023));
    v2 = v1, v1 = v, y2 = y1, y1 = y;
  }
}

void paf_df2_row_grouped(const int16_t* in, int16_t* out, int c0, int c1, int g, const int* k, const int* c) {
  int32_t s1 = 0, s2 = 0;
  for (int n = c0; n < c1; ++n) {
    const int32_t s = clampi(wadd(wmul(16, in[n]), -Feedback(k, s1, s2)), -4194303, 4194303);
    const int32_t acc = wadd(wadd(s, rndsft(wmul(c[1], s1), 2)), wmul(c[2], s2));
    out[n] = static_cast<int16_t>(rndsft(wmul(g, acc), 12));
    s2 = s1, s1 = s;
  }
}

void paf_df2_row_single(const int16_t* in, int16_t* out, int c0, int c1, int g, const int* k, const int* c) {
  int32_t s1 = 0, s2 = 0;
  for (int n = c0; n < c1; ++n) {
    const int32_t s = clampi(wadd(rndsft(wmul(g, in[n]), 5), -Feedback(k, s1, s2)), -262143, 262143);
    const int32_t acc = wadd(wadd(s, rndsft(wmul(c[1], s1), 2)), wmul(c[2], s2));
    out[n] = static_cast<int16_t>(clampi(rndsft(acc, 3), -1023, 1023));
    s2 = s1, s1 = s;
  }
}

void paf_fil_df1_new2(int16_t** in, int16_t** out, int w, int h, int g, const int* k, const int* b, int bypass) {
  if (h < 1) return;
  if (bypass == 1) return CopyImage(in, out, w, h);
  RunRows(in, out, 0, w, 0, h, 8, paf_df1_row_grouped, paf_df1_row_single, g, k, b);
}

void paf_fil_df1_new2_1(int16_t** in, int16_t** out, int x0, int x1, int y0, int y1, int w, int h, int g,
                        const int* k, const int* b, int bypass) {
  if (bypass == 1) return CopyImage(in, out, w, h);
  if (y0 >= y1) return;
  RunRows(in, out, x0, x1, y0, y1, 8, paf_df1_row_grouped, paf_df1_row_single, g, k, b);
}

void paf_fil_df2_new1(int16_t** in, int16_t** out, int w, int h, int g, const int* k, const int* c, int bypass) {
  if (h < 1) return;
  if (bypass == 1) return CopyImage(in, out, w, h);
  RunRows(in, out, 0, w, 0, h, 4, paf_df2_row_grouped, paf_df2_row_single, g, k, c);
}

void paf_fil_df2_new1_1(int16_t** in, int16_t** out, int x0, int x1, int y0, int y1, int, int, int g,
                        const int* k, const int* c, int bypass) {
  if (bypass == 1 || y0 >= y1) return;
  RunRows(in, out, x0, x1, y0, y1, 4, paf_df2_row_grouped, paf_df2_row_single, g, k, c);
}

int paf_filter_bin(int16_t** src, int16_t** dst, int w, int h, int num, int skip) {
  if (skip == 0) {
    for (int r = 0; r < h; ++r)
      if (src[r] != dst[r]) std::memmove(dst[r], src[r], size_t(std::max(w, 0)) * sizeof(int16_t));
    return w;
  }
  const int n = (w - skip) >> num;
  for (int r = 0; r < h; ++r) {
    const int16_t* s = src[r];
    int16_t* d = dst[r];
    if (num == 0) {
      // samples past the end of the engine's rows are not read
      for (int x = 0; x < w; ++x) d[x] = skip + x < kPafImgCols ? s[skip + x] : 0;
    } else if (num < 31) {
      const int bin = 1 << num;
      for (int x = 0; x < w; x += bin) {
        int32_t sum = 0;
        if (skip + x + bin <= kPafImgCols) {
          for (int i = 0; i < bin; ++i) sum += s[skip + x + i];
        }
        d[x >> num] = static_cast<int16_t>(sum >> num);
      }
    } else if (w > 0) {
      d[0] = 0;
    }
    if (n > 0 && (n & 1)) d[n] = 0;
  }
  return (n & 1) ? n + 1 : n;
}

void paf_filter_fil(sPAFParam* p, int16_t** in, int16_t** out, int w, int h, int set) {
  const FilterSet f = LoadSet(p, set);
  if (p->proc_area[0] == 1) {
    const int x0 = p->proc_area[1], x1 = p->proc_area[3], y0 = p->proc_area[2], y1 = p->proc_area[4];
    paf_fil_df1_new2_1(in, out, x0, x1, y0, y1, w, h, f.g[0], f.k[0], f.b, f.by[0]);
    paf_fil_df2_new1_1(out, in, x0, x1, y0, y1, w, h, f.g[1], f.k[1], f.c[0], f.by[1]);
    paf_fil_df2_new1_1(in, out, x0, x1, y0, y1, w, h, f.g[2], f.k[2], f.c[1], f.by[2]);
  } else {
    paf_fil_df1_new2(in, out, w, h, f.g[0], f.k[0], f.b, f.by[0]);
    paf_fil_df2_new1(out, in, w, h, f.g[1], f.k[1], f.c[0], f.by[1]);
    paf_fil_df2_new1(in, out, w, h, f.g[2], f.k[2], f.c[1], f.by[2]);
  }
}

void paf_filter(sPAFParam* p, int band) {
  EmptyPrintfXc("[xcaf] %s (line %d) %d\n", __func__, __LINE__, band);
  if (band < 0 || band > 3) return;
  const int nums[4] = {p->i_binning_num_b0, p->i_binning_num_b1, p->i_binning_num_b2, p->i_binning_num_lmv};
  const int skips[4] = {p->i_bin0_skip, p->i_bin1_skip, p->i_bin2_skip, p->i_binl_skip};
  const int num = nums[band], skip = skips[band];
  int bw = (p->roi_size_x - skip) >> num;
  if (bw & 1) ++bw;
  p->bin_size_x[band] = bw;
  if (band == 3) {
    if (!p->ready_img || !p->fil_img[0]) return;  // the LMV input image is not built by this engine
    auto** src = reinterpret_cast<int16_t**>(p->ready_img);
    const int w = paf_filter_bin(src, p->fil_img[0], p->roi_size_x, p->roi_size_y, num, skip);
    paf_filter_fil(p, p->fil_img[0], p->fil_img[0], w, p->roi_size_y, 3);
    return;
  }
  const int images = p->i_g_ssd ? 4 : 2;
  for (int i = 0; i < images; ++i) {
    if (!p->pd_img[i] || !p->fil_img[i]) continue;  // second pair not allocated
    auto** src = reinterpret_cast<int16_t**>(p->pd_img[i]);
    const int w = paf_filter_bin(src, p->fil_img[i], p->roi_size_x, p->roi_size_y, num, skip);
    paf_filter_fil(p, p->fil_img[i], p->fil_img[i], w, p->roi_size_y, band);
  }
}
