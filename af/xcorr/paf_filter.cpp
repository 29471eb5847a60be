// Band filters: horizontal binning, then a cascade of one direct-form-1 and
// two direct-form-2 recursive sections along each row. Rows in full vector
// groups (8 for section 0, 4 for sections 1 and 2) use the grouped fixed-point
// form, the rows left over the single-row form; the two differ in their
// intermediate scaling and clamps.
//
// Each section exists twice: the scalar form filters its rows one at a time
// and is the reference; the vector form filters them with one row per lane,
// the remaining rows too (in the single-row arithmetic). Both split the rows
// alike, so their outputs are identical.
#include <algorithm>
#include <cstring>

#include "xcorr_internal.h"
#include "xcorr_lanes.h"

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
// Filters rows r0..r1-1 of one section, all in one of its two forms.
using BlockFn = void (*)(int16_t** in, int16_t** out, int c0, int c1, int r0, int r1, int g, const int* k,
                         const int* b);

// How one section filters: its group size, its grouped rows and its single
// rows.
struct SectionForm {
  int group;
  BlockFn grouped;
  BlockFn single;
};

// Rows y0..y1-1 in groups of `group` from y0; full groups grouped, the rest single.
void RunRows(int16_t** in, int16_t** out, int c0, int c1, int y0, int y1, const SectionForm& f, int g, const int* k,
             const int* b) {
  const int full = y0 + (y1 - y0) / f.group * f.group;
  f.grouped(in, out, c0, c1, y0, full, g, k, b);
  f.single(in, out, c0, c1, full, y1, g, k, b);
}

template <RowFn row>
void RowsOneByOne(int16_t** in, int16_t** out, int c0, int c1, int r0, int r1, int g, const int* k, const int* b) {
  for (int r = r0; r < r1; ++r) row(in[r], out[r], c0, c1, g, k, b);
}

// ---- vector forms: one row per lane -------------------------------------------

// Runs steps along columns c0..c1-1 of `rows` rows from r, one row per lane,
// in N (1 or 2) tiles of eight lanes (lanes past `rows` repeat its rows and
// are not stored): tile k starts from steps[k] and each step takes the
// samples of one column. Blocks of eight columns are transposed in and out;
// two tiles give two independent chains per column. The steps are held in
// locals so that the filter state stays in registers.
template <int N, class Step>
[[gnu::always_inline]] inline void StepBlock(xcl::I16x8* t0, xcl::I16x8* t1, int n, Step& s0, Step& s1) {
  xcl::transpose8(t0);
  if constexpr (N == 2) xcl::transpose8(t1);
  for (int j = 0; j < n; ++j) {
    t0[j] = s0(t0[j]);
    if constexpr (N == 2) t1[j] = s1(t1[j]);
  }
  xcl::transpose8(t0);
  if constexpr (N == 2) xcl::transpose8(t1);
}

template <int N, class Step>
[[gnu::always_inline]] inline void LaneRows(int16_t** in, int16_t** out, int r, int rows, int c0, int c1,
                                            const Step* steps) {
  int16_t* src[8 * N];
  int16_t* dst[8 * N];
  for (int i = 0; i < 8 * N; ++i) src[i] = in[r + i % rows], dst[i] = out[r + i % rows];
  Step s0 = steps[0], s1 = steps[N - 1];
  xcl::I16x8 t[8 * N];
  int c = c0;
  for (; c + 8 <= c1; c += 8) {
    for (int i = 0; i < 8 * N; ++i) t[i] = xcl::load(src[i] + c);
    StepBlock<N>(t, t + 8 * (N - 1), 8, s0, s1);
    for (int i = 0; i < rows; ++i) xcl::store(dst[i] + c, t[i]);
  }
  if (c < c1) {
    const int n = c1 - c;
    alignas(16) int16_t part[8 * N][8] = {};
    for (int i = 0; i < 8 * N; ++i) {
      std::memcpy(part[i], src[i] + c, size_t(n) * sizeof(int16_t));
      t[i] = xcl::load(part[i]);
    }
    StepBlock<N>(t, t + 8 * (N - 1), n, s0, s1);
    for (int i = 0; i < rows; ++i) {
      xcl::store(part[i], t[i]);
      std::memcpy(dst[i] + c, part[i], size_t(n) * sizeof(int16_t));
    }
  }
}

// Column c0 of rows r.. (as LaneRows lays them out), for the input history of
// section 0.
xcl::I16x8 FirstColumn(int16_t** in, int r, int rows, int c0) {
  alignas(16) int16_t v[8];
  for (int i = 0; i < 8; ++i) v[i] = in[r + i % rows][c0];
  return xcl::load(v);
}

// Second-order feedback state of one 4-lane half: the last two outputs.
struct State2 {
  xcl::I32x4 y1, y2;
  [[gnu::always_inline]] void push(xcl::I32x4 y) { y2 = y1, y1 = y; }
};

// rndsft(k1 y[n-1] + k2 y[n-2], 8) of one half.
[[gnu::always_inline]] inline xcl::I32x4 Feedback(xcl::I32x4 k1, xcl::I32x4 k2, const State2& s) {
  return xcl::rndsft<8>(xcl::add(xcl::mul(k1, s.y1), xcl::mul(k2, s.y2)));
}

// Section 0, grouped form: 16-bit feed-forward, 32-bit feedback lanes.
struct Df1Grouped {
  xcl::I16x8 b1, b2, x1, x2;
  xcl::I32x4 g, k1, k2, lo, hi;
  State2 a, b;  // lanes 0..3, 4..7
  [[gnu::always_inline]] xcl::I32x4 Half(xcl::I32x4 u, State2& s) const {
    using namespace xcl;
    const I32x4 y = clamp(sub(mul(g, u), Feedback(k1, k2, s)), lo, hi);
    s.push(y);
    return rndsft<8>(y);
  }
  [[gnu::always_inline]] xcl::I16x8 operator()(xcl::I16x8 x) {
    using namespace xcl;
    const I16x8 u = add(add(x, mul(b1, x1)), mul(b2, x2));
    x2 = x1, x1 = x;
    const I32x4 oa = Half(widen_lo(u), a), ob = Half(widen_hi(u), b);
    return narrow_sat(oa, ob);  // |y| <= 1048575, so each output fits 16 bits
  }
};

// Section 0, single-row form, one remaining row per lane.
struct Df1Single {
  xcl::I32x4 g, b1, b2, k1, k2, lo, hi, olo, ohi;
  State2 va, vb, a, b;  // input history v and outputs y of lanes 0..3, 4..7
  [[gnu::always_inline]] xcl::I32x4 Half(xcl::I32x4 x, State2& v, State2& s) const {
    using namespace xcl;
    const I32x4 vn = rndsft<5>(mul(g, x));
    const I32x4 y = clamp(sub(add(add(vn, mul(b1, v.y1)), mul(b2, v.y2)), Feedback(k1, k2, s)), lo, hi);
    v.push(vn);
    s.push(y);
    return clamp(rndsft<3>(y), olo, ohi);
  }
  [[gnu::always_inline]] xcl::I16x8 operator()(xcl::I16x8 x) {
    const xcl::I32x4 oa = Half(xcl::widen_lo(x), va, a), ob = Half(xcl::widen_hi(x), vb, b);
    return xcl::narrow_sat(oa, ob);
  }
};

// Sections 1 and 2, grouped form (input 16 x) or single-row form (input
// rndsft(g x, 5)).
template <bool grouped>
struct Df2Step {
  xcl::I32x4 g, k1, k2, c1, c2, lo, hi, olo, ohi;
  State2 a, b;
  [[gnu::always_inline]] xcl::I32x4 Half(xcl::I32x4 x, State2& s) const {
    using namespace xcl;
    const I32x4 in = grouped ? shl<4>(x) : rndsft<5>(mul(g, x));
    const I32x4 sn = clamp(sub(in, Feedback(k1, k2, s)), lo, hi);
    const I32x4 acc = add(add(sn, rndsft<2>(mul(c1, s.y1))), mul(c2, s.y2));
    s.push(sn);
    return grouped ? rndsft<12>(mul(g, acc)) : clamp(rndsft<3>(acc), olo, ohi);
  }
  [[gnu::always_inline]] xcl::I16x8 operator()(xcl::I16x8 x) {
    const xcl::I32x4 oa = Half(xcl::widen_lo(x), a), ob = Half(xcl::widen_hi(x), b);
    // the grouped form keeps the low 16 bits; single-row outputs are clamped
    return grouped ? xcl::narrow(oa, ob) : xcl::narrow_sat(oa, ob);
  }
};

XCL_SSE41_CLONES
void Df1GroupedLanes(int16_t** in, int16_t** out, int c0, int c1, int r0, int r1, int g, const int* k,
                     const int* b) {
  if (c0 >= c1) return;
  using namespace xcl;
  const State2 zero = {splat_i32(0), splat_i32(0)};
  auto start = [&](int r) {
    const I16x8 first = FirstColumn(in, r, 8, c0);
    return Df1Grouped{splat_i16(static_cast<int16_t>(b[1])),
                      splat_i16(static_cast<int16_t>(b[2])),
                      first,
                      first,
                      splat_i32(g),
                      splat_i32(k[1]),
                      splat_i32(k[2]),
                      splat_i32(-1048575),
                      splat_i32(1048575),
                      zero,
                      zero};
  };
  int r = r0;
  for (; r + 16 <= r1; r += 16) {
    const Df1Grouped steps[2] = {start(r), start(r + 8)};
    LaneRows<2>(in, out, r, 16, c0, c1, steps);
  }
  if (r < r1) {
    const Df1Grouped step = start(r);
    LaneRows<1>(in, out, r, 8, c0, c1, &step);
  }
}

XCL_SSE41_CLONES
void Df1SingleLanes(int16_t** in, int16_t** out, int c0, int c1, int r0, int r1, int g, const int* k,
                    const int* b) {
  if (c0 >= c1 || r0 >= r1) return;
  using namespace xcl;
  const int rows = r1 - r0;  // fewer than one group
  const I16x8 first = FirstColumn(in, r0, rows, c0);
  const I32x4 v0a = rndsft<5>(mul(splat_i32(g), widen_lo(first))),
              v0b = rndsft<5>(mul(splat_i32(g), widen_hi(first)));
  const State2 zero = {splat_i32(0), splat_i32(0)};
  const Df1Single step{splat_i32(g),       splat_i32(b[1]),   splat_i32(b[2]),  splat_i32(k[1]),
                       splat_i32(k[2]),    splat_i32(-262143), splat_i32(262143), splat_i32(-1023),
                       splat_i32(1023),    {v0a, v0a},        {v0b, v0b},       zero,
                       zero};
  LaneRows<1>(in, out, r0, rows, c0, c1, &step);
}

// Sections 1 and 2 in either form, up to sixteen rows per step (in the
// grouped form: two or four of its four-row groups).
template <bool grouped>
[[gnu::always_inline]] inline void Df2Lanes(int16_t** in, int16_t** out, int c0, int c1, int r0, int r1, int g,
                                            const int* k, const int* c) {
  using namespace xcl;
  const int lim = grouped ? 4194303 : 262143;
  const State2 zero = {splat_i32(0), splat_i32(0)};
  const Df2Step<grouped> step{splat_i32(g),    splat_i32(k[1]), splat_i32(k[2]),  splat_i32(c[1]),
                              splat_i32(c[2]), splat_i32(-lim), splat_i32(lim),   splat_i32(-1023),
                              splat_i32(1023), zero,            zero};
  int r = r0;
  for (; r + 16 <= r1; r += 16) {
    const Df2Step<grouped> steps[2] = {step, step};
    LaneRows<2>(in, out, r, 16, c0, c1, steps);
  }
  for (; r < r1; r += 8) LaneRows<1>(in, out, r, std::min(8, r1 - r), c0, c1, &step);
}

XCL_SSE41_CLONES
void Df2GroupedLanes(int16_t** in, int16_t** out, int c0, int c1, int r0, int r1, int g, const int* k,
                     const int* c) {
  Df2Lanes<true>(in, out, c0, c1, r0, r1, g, k, c);
}
XCL_SSE41_CLONES
void Df2SingleLanes(int16_t** in, int16_t** out, int c0, int c1, int r0, int r1, int g, const int* k,
                    const int* c) {
  Df2Lanes<false>(in, out, c0, c1, r0, r1, g, k, c);
}

constexpr SectionForm kDf1Scalar = {8, RowsOneByOne<paf_df1_row_grouped>, RowsOneByOne<paf_df1_row_single>};
constexpr SectionForm kDf2Scalar = {4, RowsOneByOne<paf_df2_row_grouped>, RowsOneByOne<paf_df2_row_single>};
constexpr SectionForm kDf1Vector = {8, Df1GroupedLanes, Df1SingleLanes};
constexpr SectionForm kDf2Vector = {4, Df2GroupedLanes, Df2SingleLanes};

void Df1Whole(int16_t** in, int16_t** out, int w, int h, int g, const int* k, const int* b, int bypass,
              const SectionForm& f) {
  if (h < 1) return;
  if (bypass == 1) return CopyImage(in, out, w, h);
  RunRows(in, out, 0, w, 0, h, f, g, k, b);
}
void Df1Area(int16_t** in, int16_t** out, int x0, int x1, int y0, int y1, int w, int h, int g, const int* k,
             const int* b, int bypass, const SectionForm& f) {
  if (bypass == 1) return CopyImage(in, out, w, h);
  if (y0 >= y1) return;
  RunRows(in, out, x0, x1, y0, y1, f, g, k, b);
}
void Df2Whole(int16_t** in, int16_t** out, int w, int h, int g, const int* k, const int* c, int bypass,
              const SectionForm& f) {
  if (h < 1) return;
  if (bypass == 1) return CopyImage(in, out, w, h);
  RunRows(in, out, 0, w, 0, h, f, g, k, c);
}
void Df2Area(int16_t** in, int16_t** out, int x0, int x1, int y0, int y1, int g, const int* k, const int* c,
             int bypass, const SectionForm& f) {
  if (bypass == 1 || y0 >= y1) return;
  RunRows(in, out, x0, x1, y0, y1, f, g, k, c);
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
  Df1Whole(in, out, w, h, g, k, b, bypass, kDf1Scalar);
}
void paf_fil_df1_new2_1(int16_t** in, int16_t** out, int x0, int x1, int y0, int y1, int w, int h, int g,
                        const int* k, const int* b, int bypass) {
  Df1Area(in, out, x0, x1, y0, y1, w, h, g, k, b, bypass, kDf1Scalar);
}
void paf_fil_df2_new1(int16_t** in, int16_t** out, int w, int h, int g, const int* k, const int* c, int bypass) {
  Df2Whole(in, out, w, h, g, k, c, bypass, kDf2Scalar);
}
void paf_fil_df2_new1_1(int16_t** in, int16_t** out, int x0, int x1, int y0, int y1, int, int, int g,
                        const int* k, const int* c, int bypass) {
  Df2Area(in, out, x0, x1, y0, y1, g, k, c, bypass, kDf2Scalar);
}

void paf_fil_df1_new2_vec(int16_t** in, int16_t** out, int w, int h, int g, const int* k, const int* b,
                          int bypass) {
  Df1Whole(in, out, w, h, g, k, b, bypass, kDf1Vector);
}
void paf_fil_df1_new2_1_vec(int16_t** in, int16_t** out, int x0, int x1, int y0, int y1, int w, int h, int g,
                            const int* k, const int* b, int bypass) {
  Df1Area(in, out, x0, x1, y0, y1, w, h, g, k, b, bypass, kDf1Vector);
}
void paf_fil_df2_new1_vec(int16_t** in, int16_t** out, int w, int h, int g, const int* k, const int* c,
                          int bypass) {
  Df2Whole(in, out, w, h, g, k, c, bypass, kDf2Vector);
}
void paf_fil_df2_new1_1_vec(int16_t** in, int16_t** out, int x0, int x1, int y0, int y1, int, int, int g,
                            const int* k, const int* c, int bypass) {
  Df2Area(in, out, x0, x1, y0, y1, g, k, c, bypass, kDf2Vector);
}

namespace {
// One row of the binning for skip != 0: bins of 2^num signed samples from
// skip + x, the sum shifted right by num (a bin past the row end gives 0).
void BinRow(const int16_t* s, int16_t* d, int x0, int w, int num, int skip) {
  if (num == 0) {
    // samples past the end of the engine's rows are not read
    for (int x = x0; x < w; ++x) d[x] = skip + x < kPafImgCols ? s[skip + x] : 0;
  } else if (num < 31) {
    const int bin = 1 << num;
    for (int x = x0; x < w; x += bin) {
      int32_t sum = 0;
      if (skip + x + bin <= kPafImgCols) {
        for (int i = 0; i < bin; ++i) sum += s[skip + x + i];
      }
      d[x >> num] = static_cast<int16_t>(sum >> num);
    }
  } else if (w > 0) {
    d[0] = 0;
  }
}

// Copies in blocks of eight samples and adds sixteen samples per step in bins
// of sixteen or more; smaller bins and the rest as BinRow.
void BinRowVec(const int16_t* s, int16_t* d, int x0, int w, int num, int skip) {
  using namespace xcl;
  if (num == 0) {
    int x = x0;
    for (; x + 8 <= w && skip + x + 8 <= kPafImgCols; x += 8) store(d + x, load(s + skip + x));
    return BinRow(s, d, x, w, num, skip);
  }
  if (num < 4 || num >= 31) return BinRow(s, d, x0, w, num, skip);
  const int bin = 1 << num;
  for (int x = x0; x < w; x += bin) {
    int32_t sum = 0;
    if (skip + x + bin <= kPafImgCols) {
      I32x4 acc = splat_i32(0);
      for (int i = 0; i < bin; i += 16) {
        const I16x8 a = load(s + skip + x + i), b = load(s + skip + x + i + 8);
        acc = add(add(acc, add(widen_lo(a), widen_hi(a))), add(widen_lo(b), widen_hi(b)));
      }
      sum = xcl::sum(acc);
    }
    d[x >> num] = static_cast<int16_t>(sum >> num);
  }
}

using BinRowFn = void (*)(const int16_t*, int16_t*, int, int, int, int);

int Bin(int16_t** src, int16_t** dst, int w, int h, int num, int skip, BinRowFn row) {
  if (skip == 0) {
    for (int r = 0; r < h; ++r)
      if (src[r] != dst[r]) std::memmove(dst[r], src[r], size_t(std::max(w, 0)) * sizeof(int16_t));
    return w;
  }
  const int n = (w - skip) >> num;
  for (int r = 0; r < h; ++r) {
    row(src[r], dst[r], 0, w, num, skip);
    if (n > 0 && (n & 1)) dst[r][n] = 0;
  }
  return (n & 1) ? n + 1 : n;
}
}  // namespace

int paf_filter_bin(int16_t** src, int16_t** dst, int w, int h, int num, int skip) {
  return Bin(src, dst, w, h, num, skip, BinRow);
}
int paf_filter_bin_vec(int16_t** src, int16_t** dst, int w, int h, int num, int skip) {
  return Bin(src, dst, w, h, num, skip, BinRowVec);
}

namespace {
struct CascadeForm {
  SectionForm df1, df2;
  decltype(&paf_filter_bin) bin;
};
constexpr CascadeForm kScalarCascade = {kDf1Scalar, kDf2Scalar, paf_filter_bin};
constexpr CascadeForm kVectorCascade = {kDf1Vector, kDf2Vector, paf_filter_bin_vec};

void Cascade(sPAFParam* p, int16_t** in, int16_t** out, int w, int h, int set, const CascadeForm& form) {
  const FilterSet f = LoadSet(p, set);
  if (p->proc_area[0] == 1) {
    const int x0 = p->proc_area[1], x1 = p->proc_area[3], y0 = p->proc_area[2], y1 = p->proc_area[4];
    Df1Area(in, out, x0, x1, y0, y1, w, h, f.g[0], f.k[0], f.b, f.by[0], form.df1);
    Df2Area(out, in, x0, x1, y0, y1, f.g[1], f.k[1], f.c[0], f.by[1], form.df2);
    Df2Area(in, out, x0, x1, y0, y1, f.g[2], f.k[2], f.c[1], f.by[2], form.df2);
  } else {
    Df1Whole(in, out, w, h, f.g[0], f.k[0], f.b, f.by[0], form.df1);
    Df2Whole(out, in, w, h, f.g[1], f.k[1], f.c[0], f.by[1], form.df2);
    Df2Whole(in, out, w, h, f.g[2], f.k[2], f.c[1], f.by[2], form.df2);
  }
}

void Band(sPAFParam* p, int band, const CascadeForm& form) {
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
    const int w = form.bin(src, p->fil_img[0], p->roi_size_x, p->roi_size_y, num, skip);
    Cascade(p, p->fil_img[0], p->fil_img[0], w, p->roi_size_y, 3, form);
    return;
  }
  const int images = p->i_g_ssd ? 4 : 2;
  for (int i = 0; i < images; ++i) {
    if (!p->pd_img[i] || !p->fil_img[i]) continue;  // second pair not allocated
    auto** src = reinterpret_cast<int16_t**>(p->pd_img[i]);
    const int w = form.bin(src, p->fil_img[i], p->roi_size_x, p->roi_size_y, num, skip);
    Cascade(p, p->fil_img[i], p->fil_img[i], w, p->roi_size_y, band, form);
  }
}
}  // namespace

void paf_filter_fil(sPAFParam* p, int16_t** in, int16_t** out, int w, int h, int set) {
  Cascade(p, in, out, w, h, set, kScalarCascade);
}
void paf_filter_fil_vec(sPAFParam* p, int16_t** in, int16_t** out, int w, int h, int set) {
  Cascade(p, in, out, w, h, set, kVectorCascade);
}

void paf_filter(sPAFParam* p, int band) {
  EmptyPrintfXc("[xcaf] %s (line %d) %d\n", __func__, __LINE__, band);
  Band(p, band, kScalarCascade);
}
void paf_filter_vec(sPAFParam* p, int band) {
  EmptyPrintfXc("[xcaf] %s (line %d) %d\n", __func__, __LINE__, band);
  Band(p, band, kVectorCascade);
}
