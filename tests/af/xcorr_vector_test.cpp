// The vector forms of the correlation engine's stages against their scalar
// reference forms: each stage on tables of fixtures (random seeds, values and
// coefficients that wrap, every column remainder of a vector step, the row
// remainders of the grouped filter forms) and whole frames of every stream
// scenario must give identical outputs. The AArch64 build runs this on NEON,
// the x86-64 builds on SSE4.1 or SSE2 as the CPU offers (and, where qemu is
// installed, once more on a CPU without SSE4.1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "xcorr_internal.h"
#include "xcorr_lanes.h"

namespace {

// Rows of T, `rows` x `cols`, as the row-pointer images the stages take.
template <class T>
struct Image {
  int cols;
  std::vector<T> data;
  std::vector<T*> rows;
  Image(int r, int c) : cols(c), data(size_t(r) * c), rows(r) {
    for (int i = 0; i < r; ++i) rows[i] = data.data() + size_t(i) * c;
  }
  Image(const Image& o) : Image(int(o.rows.size()), o.cols) { data = o.data; }
  Image& operator=(const Image&) = delete;
  T** get() { return rows.data(); }
};

// Sample values: 0 small levels, 1 any 16-bit value, 2 only the extremes.
template <class T>
void Fill(std::vector<T>& v, std::mt19937& rng, int kind) {
  std::uniform_int_distribution<int> small(0, 1023), any(0, 65535), pick(0, 3);
  const int extremes[4] = {0x8000, 0x7FFF, 0, 0xFFFF};
  for (T& x : v) x = static_cast<T>(kind == 0 ? small(rng) : kind == 1 ? any(rng) : extremes[pick(rng)]);
}

// Engine record with its own images, as the engine allocates them.
struct Engine {
  std::unique_ptr<sPAFParam> p = std::make_unique<sPAFParam>();
  Engine() { EXPECT_EQ(paf_alloc_buf(p.get()), 1); }
  ~Engine() { paf_free_buf(p.get()); }
};

// Two engines with the same configuration and the same image contents.
struct EnginePair {
  Engine s, v;  // scalar, vector
  explicit EnginePair(const sPAFConfigData& cfg) {
    sPAFConfigData c = cfg;
    c.i_change_config = 1;
    paf_read_cfg(&c, s.p.get());
    c.i_change_config = 1;
    paf_read_cfg(&c, v.p.get());
  }
  void FillImages(std::mt19937& rng, int kind) {
    for (int i = 0; i < 3; ++i)
      for (int r = 0; r < kPafImgRows; ++r) {
        std::vector<uint16_t> row(kPafImgCols);
        Fill(row, rng, kind);
        std::memcpy(s.p->pd_img[i][r], row.data(), sizeof(uint16_t) * kPafImgCols);
        std::memcpy(v.p->pd_img[i][r], row.data(), sizeof(uint16_t) * kPafImgCols);
      }
  }
  // Copies every field of the scalar engine that is not storage into the
  // vector engine.
  void SyncFields() {
    sPAFParam& a = *s.p;
    sPAFParam& b = *v.p;
    std::memcpy(&b, &a, offsetof(sPAFParam, pd_img));
    std::memcpy(b.alc_gain, a.alc_gain, sizeof a.alc_gain);
    std::memcpy(b.result, a.result, sizeof a.result);
    std::memcpy(b.proc_area, a.proc_area, sizeof a.proc_area);
  }
};

template <class T>
::testing::AssertionResult SameRows(T** a, T** b, int rows, int cols, const char* what) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      if (a[r][c] != b[r][c])
        return ::testing::AssertionFailure() << what << " differs at row " << r << " column " << c << ": scalar "
                                             << a[r][c] << ", vector " << b[r][c];
  return ::testing::AssertionSuccess();
}

template <class T>
::testing::AssertionResult SameValues(const T* a, const T* b, size_t n, const char* what) {
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i])
      return ::testing::AssertionFailure() << what << " differs at " << i << ": scalar " << a[i] << ", vector "
                                           << b[i];
  return ::testing::AssertionSuccess();
}

// The three phase images (af1, af2, flags) in their first `rows` rows.
::testing::AssertionResult SamePhaseImages(const sPAFParam& a, const sPAFParam& b, int rows = kPafImgRows) {
  for (int i = 0; i < 3; ++i) {
    auto r = SameRows(a.pd_img[i], b.pd_img[i], rows, kPafImgCols, "phase image");
    if (!r) return r << " (image " << i << ")";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameEngines(const sPAFParam& a, const sPAFParam& b) {
  if (auto r = SamePhaseImages(a, b); !r) return r;
  for (int i = 0; i < 2; ++i) {
    auto r = SameRows(a.fil_img[i], b.fil_img[i], kPafImgRows, kPafImgCols, "filter image");
    if (!r) return r << " (image " << i << ")";
  }
  if (auto r = SameValues(a.result, b.result, kPafResultWords, "result area"); !r) return r;
  if (auto r = SameValues(a.ssd_buf, b.ssd_buf, size_t{9} * kPafSsdCols * kPafImgRows, "SSD planes"); !r) return r;
  return SameValues(a.bin_size_x, b.bin_size_x, 4, "binned width");
}

// ---- band filter sections ---------------------------------------------------------

// One filter set: gain, feedback and feed-forward of a section.
struct Coeffs {
  int g;
  int k[3];
  int b[3];
};

// 0 the scenario defaults of band 0, 1 random within the configured ranges,
// 2 values whose products and sums wrap in 32 bits.
Coeffs MakeCoeffs(int kind, int section, std::mt19937& rng) {
  if (kind == 0) {
    return section == 0 ? Coeffs{260, {256, -460, 207}, {1, -2, 1}} : Coeffs{120, {256, -90, 23}, {1, 4, 0}};
  }
  if (kind == 1) {
    std::uniform_int_distribution<int> g(0, 511), k1(-512, 511), k2(-256, 255), c1(-16, 15), c2(-2, 1), t(0, 2);
    const int num[3][2] = {{-2, 1}, {0, -1}, {-1, 0}};
    const int ty = t(rng);
    return section == 0 ? Coeffs{g(rng), {256, k1(rng), k2(rng)}, {1, num[ty][0], num[ty][1]}}
                        : Coeffs{g(rng), {256, k1(rng), k2(rng)}, {1, c1(rng), c2(rng)}};
  }
  std::uniform_int_distribution<int> any(INT32_MIN, INT32_MAX);
  return Coeffs{any(rng), {256, any(rng), any(rng)}, {1, any(rng), any(rng)}};
}

struct SectionCase {
  int seed, values, coeffs;
};
class XcorrVectorSections : public ::testing::TestWithParam<SectionCase> {};

// Every section in its area and whole-image forms, scalar and vector, on the
// same input: columns of every length 0..17 (every remainder of a block of
// eight) and row areas of 0..17 rows (the single-row remainders of both group
// sizes, one and two full eight-row tiles), in place as the pipeline runs them
// and from one image into another.
TEST_P(XcorrVectorSections, AreaAndWholeFormsAgree) {
  const SectionCase& tc = GetParam();
  std::mt19937 rng(tc.seed);
  constexpr int kRows = 26, kCols = 40;
  Image<int16_t> src(kRows, kCols);
  Fill(src.data, rng, tc.values);
  using Area = void (*)(int16_t**, int16_t**, int, int, int, int, int, int, int, const int*, const int*, int);
  using Whole = void (*)(int16_t**, int16_t**, int, int, int, const int*, const int*, int);
  struct Section {
    const char* name;
    int index;
    Area area[2];
    Whole whole[2];
  };
  const Section sections[] = {
      {"df1", 0, {paf_fil_df1_new2_1, paf_fil_df1_new2_1_vec}, {paf_fil_df1_new2, paf_fil_df1_new2_vec}},
      {"df2", 1, {paf_fil_df2_new1_1, paf_fil_df2_new1_1_vec}, {paf_fil_df2_new1, paf_fil_df2_new1_vec}},
  };
  for (const Section& sec : sections) {
    const Coeffs co = MakeCoeffs(tc.coeffs, sec.index, rng);
    for (int in_place = 0; in_place < 2; ++in_place) {
      for (int x0 : {0, 3}) {
        for (int len = 0; len <= 17; ++len) {
          for (int n = 0; n <= 17; ++n) {
            Image<int16_t> in[2] = {src, src}, out[2] = {Image<int16_t>(kRows, kCols), Image<int16_t>(kRows, kCols)};
            for (int f = 0; f < 2; ++f) {
              int16_t** o = in_place ? in[f].get() : out[f].get();
              sec.area[f](in[f].get(), o, x0, x0 + len, 4, 4 + n, kCols, kRows, co.g, co.k, co.b, 0);
            }
            const std::string where = std::string(sec.name) + " x0 " + std::to_string(x0) + " len " +
                                      std::to_string(len) + " rows " + std::to_string(n) +
                                      (in_place ? " in place" : "");
            ASSERT_TRUE(SameRows(in[0].get(), in[1].get(), kRows, kCols, "input")) << where;
            ASSERT_TRUE(SameRows(out[0].get(), out[1].get(), kRows, kCols, "output")) << where;
          }
        }
      }
    }
    for (int w = 1; w <= 17; ++w) {
      for (int h : {1, 3, 4, 7, 8, 9, 12, 15, 16, 17, 25}) {
        Image<int16_t> out[2] = {Image<int16_t>(kRows, kCols), Image<int16_t>(kRows, kCols)};
        for (int f = 0; f < 2; ++f) sec.whole[f](src.get(), out[f].get(), w, h, co.g, co.k, co.b, 0);
        ASSERT_TRUE(SameRows(out[0].get(), out[1].get(), kRows, kCols, "output"))
            << sec.name << " whole image " << w << " x " << h;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XcorrVectorSections,
                         ::testing::Values(SectionCase{1, 0, 0}, SectionCase{2, 1, 0}, SectionCase{3, 0, 1},
                                           SectionCase{4, 1, 1}, SectionCase{5, 2, 1}, SectionCase{6, 1, 2},
                                           SectionCase{7, 2, 2}),
                         [](const auto& info) {
                           const SectionCase& c = info.param;
                           return "seed" + std::to_string(c.seed) + "_values" + std::to_string(c.values) +
                                  "_coeffs" + std::to_string(c.coeffs);
                         });

// Binning of every exponent 0..6 (sums of 16 samples per step from bins of
// 16, blocks of eight in the copy), skips that put bins past the row end, odd
// and even results, in place and into another image.
TEST(XcorrVectorBinning, BothFormsBinAlike) {
  std::mt19937 rng(8);
  Image<int16_t> src(3, kPafImgCols);
  Fill(src.data, rng, 1);
  for (int num = 0; num <= 6; ++num) {
    for (int skip : {0, 1, 2, 7, 9, 200}) {
      for (int w : {0, 5, 16, 33, 250, 497, 504}) {
        for (int in_place = 0; in_place < 2; ++in_place) {
          Image<int16_t> img[2] = {src, src}, out[2] = {Image<int16_t>(3, kPafImgCols), Image<int16_t>(3, kPafImgCols)};
          int width[2];
          width[0] = paf_filter_bin(img[0].get(), in_place ? img[0].get() : out[0].get(), w, 3, num, skip);
          width[1] = paf_filter_bin_vec(img[1].get(), in_place ? img[1].get() : out[1].get(), w, 3, num, skip);
          const std::string where = "num " + std::to_string(num) + " skip " + std::to_string(skip) + " w " +
                                    std::to_string(w) + (in_place ? " in place" : "");
          EXPECT_EQ(width[0], width[1]) << where;
          ASSERT_TRUE(SameRows(img[0].get(), img[1].get(), 3, kPafImgCols, "image")) << where;
          ASSERT_TRUE(SameRows(out[0].get(), out[1].get(), 3, kPafImgCols, "binned image")) << where;
        }
      }
    }
  }
}

// ---- level correction ----------------------------------------------------------------

struct AlcCase {
  const char* name;
  int seed;
  int gains;  // 0 calibration-like 12-bit, 1 any 32-bit value
  int32_t gap_h, gap_v, inv_h, inv_v, roi_sx, roi_sy, crop_on, crop_sx, crop_sy, mpd_on;
};
class XcorrVectorAlc : public ::testing::TestWithParam<AlcCase> {};

// Every width remainder of the column blocks and every row count of the
// four-row groups, with the processing area on and off; pixels of any 16-bit
// value, so products wrap and the cap at 1023 matters.
TEST_P(XcorrVectorAlc, BothFormsGiveEveryPixelTheSameGain) {
  const AlcCase& tc = GetParam();
  std::mt19937 rng(tc.seed);
  sPAFConfigData cfg{};
  BeginTeleConfigData(&cfg, TELE_PHASE_504x744, 1);
  cfg.i_alc_on = 1;
  cfg.i_alc_gap_h = tc.gap_h, cfg.i_alc_gap_v = tc.gap_v;
  cfg.i_alc_gap_h_inv = tc.inv_h, cfg.i_alc_gap_v_inv = tc.inv_v;
  cfg.i_roi_sx = tc.roi_sx, cfg.i_roi_sy = tc.roi_sy;
  cfg.i_crop_on = tc.crop_on, cfg.i_crop_sx = tc.crop_sx, cfg.i_crop_sy = tc.crop_sy;
  cfg.i_mpd_on = tc.mpd_on, cfg.i_mpd_hbin = 2, cfg.i_mpd_vbin = 7;
  EnginePair e(cfg);
  std::uniform_int_distribution<uint32_t> cal(0, 4095), any(0, 0xFFFFFFFFu);
  for (uint32_t& g : e.s.p->alc_gain[0][0]) g = tc.gains ? any(rng) : cal(rng);
  for (uint32_t& g : e.s.p->alc_gain[0][1]) g = tc.gains ? any(rng) : cal(rng);
  e.FillImages(rng, 1);
  for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 497, 498, 499, 500, 501, 502, 503, 504}) {
    for (int rows = 0; rows <= 9; ++rows) {
      for (int area = 0; area < 2; ++area) {
        sPAFParam& s = *e.s.p;
        s.roi_size_x = width;
        s.proc_area[0] = area;
        s.proc_area[2] = 150;
        s.proc_area[4] = 150 + rows;
        s.roi_size_y = rows;  // the rows when the area is off
        e.SyncFields();
        paf_alc2dNeon(e.s.p.get());
        paf_alc2dNeon_vec(e.v.p.get());
        ASSERT_TRUE(SamePhaseImages(*e.s.p, *e.v.p, 160)) << "width " << width << " rows " << rows << " area " << area;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, XcorrVectorAlc,
    ::testing::Values(AlcCase{"scenario0", 11, 0, 21, 9, 3120, 7281, 0, 0, 0, 0, 0, 0},
                      AlcCase{"crop", 12, 0, 16, 6, 4095, 10922, 7, 3, 1, 64, 136, 0},
                      AlcCase{"wrapping_gains", 13, 1, 21, 7, 3120, 9362, 0, 0, 0, 0, 0, 0},
                      AlcCase{"zero_gaps", 14, 1, 0, 0, 65535, 65535, 0, 0, 0, 0, 0, 0},
                      AlcCase{"past_the_grid", 15, 0, 1, 1, 65535, 65535, 0, 0, 0, 0, 0, 0},
                      AlcCase{"mipi_gaps", 16, 0, 37, 200, 1771, 327, 0, 0, 0, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- saturation ----------------------------------------------------------------------

// Flags over processing areas ending at every remainder of an eight-column
// step, and counts over windows of every width 1..40 (narrower and wider than
// one step), empty windows and flags with bits above the six counted ones.
TEST(XcorrVectorSaturation, FlagsAndCountsAgree) {
  std::mt19937 rng(21);
  sPAFConfigData cfg{};
  BeginTeleConfigData(&cfg, TELE_PHASE_504x744, 1);
  const int32_t level_sets[2][3] = {{800, 1000, 900}, {0, 65535, 70000}};  // the last taken as 16 bits
  for (const auto& levels : level_sets) {
    cfg.i_sat_lv1 = levels[0], cfg.i_sat_lv2 = levels[1], cfg.i_sat_lv3 = levels[2];
    EnginePair e(cfg);
    e.FillImages(rng, 0);
    for (int x1 = 480; x1 <= 496; ++x1) {
      sPAFParam& s = *e.s.p;
      paf_window(&s);
      s.proc_area[0] = 1, s.proc_area[1] = x1 % 5, s.proc_area[2] = 100, s.proc_area[3] = x1, s.proc_area[4] = 131;
      std::uniform_int_distribution<int> x(0, 460), w(1, 40), y(100, 120), h(-1, 12);
      for (sPAFWindow& win : s.main_win) {
        win.sx = x(rng), win.ex = win.sx + w(rng) - 1, win.sy = y(rng), win.ey = win.sy + h(rng);
      }
      e.SyncFields();
      paf_satu1(e.s.p.get());
      paf_satu1_vec(e.v.p.get());
      ASSERT_TRUE(SamePhaseImages(*e.s.p, *e.v.p, 140)) << "x1 " << x1;
      ASSERT_TRUE(SameValues(e.s.p->result, e.v.p->result, kPafResultWords, "result area")) << "x1 " << x1;
    }
  }
  Image<uint16_t> map(8, 64);
  Fill(map.data, rng, 1);
  for (int x0 : {0, 1, 7}) {
    for (int w = -1; w <= 40; ++w) {
      for (int h : {-1, 0, 1, 5}) {
        uint16_t out[2][6];
        paf_satu_unit1(map.get(), x0, 1, x0 + w - 1, 1 + h, out[0]);
        paf_satu_unit1_vec(map.get(), x0, 1, x0 + w - 1, 1 + h, out[1]);
        ASSERT_TRUE(SameValues(out[0], out[1], 6, "counts")) << x0 << " " << w << " " << h;
      }
    }
  }
}

// ---- SSD planes and window sums ---------------------------------------------------------

// Area planes for every area width 0..27 (the groups from x0 + 2 and their
// cut at W - 3), whole-image planes for every width 1..20, on samples whose
// differences reach 65535 so the doubled squares wrap.
TEST(XcorrVectorCorrelation, PlanesAgree) {
  std::mt19937 rng(31);
  constexpr int kRows = 6, kCols = 48;
  for (int values = 0; values < 3; ++values) {
    Image<int16_t> a(kRows, kCols), b(kRows, kCols);
    Fill(a.data, rng, values);
    Fill(b.data, rng, values);
    auto planes = [&](int w, int h, const std::function<void(int32_t*)>& run) {
      std::vector<int32_t> buf(size_t{9} * w * h, 0x5A5A5A5A);
      run(buf.data());
      return buf;
    };
    for (int x0 : {0, 5}) {
      for (int len = 0; len <= 27; ++len) {
        const int x1 = x0 + len - 1;
        for (int w : {kCols, x1 + 1, x1 - 3}) {
          if (w < 1 || w > kCols) continue;
          std::vector<int32_t> out[2];
          out[0] = planes(w, kRows, [&](int32_t* p) {
            paf_xcor_frame_ssd_1(a.get(), b.get(), x0, x1, 1, 4, w, kRows, 0, 0, 0, 0, p);
          });
          out[1] = planes(w, kRows, [&](int32_t* p) {
            paf_xcor_frame_ssd_1_vec(a.get(), b.get(), x0, x1, 1, 4, w, kRows, 0, 0, 0, 0, p);
          });
          ASSERT_TRUE(SameValues(out[0].data(), out[1].data(), out[0].size(), "plane"))
              << "x0 " << x0 << " x1 " << x1 << " w " << w;
        }
      }
    }
    for (int w = 1; w <= 20; ++w) {
      std::vector<int32_t> out[2];
      out[0] = planes(w, kRows, [&](int32_t* p) { paf_xcor_frame_ssd(a.get(), b.get(), w, kRows, 0, 0, 0, 0, p); });
      out[1] = planes(w, kRows,
                      [&](int32_t* p) { paf_xcor_frame_ssd_vec(a.get(), b.get(), w, kRows, 0, 0, 0, 0, p); });
      ASSERT_TRUE(SameValues(out[0].data(), out[1].data(), out[0].size(), "plane")) << "w " << w;
    }
  }
}

// Window sums of every width 1..40 (every remainder of sixteen values per
// step) and binning exponents 0..2, over plane values of any 32-bit pattern
// (negative as signed, sums past 2^32 - 1), and empty windows.
TEST(XcorrVectorCorrelation, WindowSumsAgree) {
  std::mt19937 rng(32);
  constexpr int kW = 96, kH = 7;
  for (uint32_t top : {0xFFFFu, 0xFFFFFFFFu}) {
    std::uniform_int_distribution<uint32_t> v(0, top);
    std::vector<int32_t> planes(size_t{9} * kW * kH);
    for (int32_t& x : planes) x = static_cast<int32_t>(v(rng));
    for (int num = 0; num <= 2; ++num) {
      for (int n = 1; n <= 40; ++n) {
        for (int ey : {0, 2, 6}) {
          const int sx = 3, ex = sx + (n << num) - 1;
          uint32_t sums[2][9];
          paf_xcor_roi(sx, 1, ex, ey, num, planes.data(), sums[0], kW, kH);
          paf_xcor_roi_vec(sx, 1, ex, ey, num, planes.data(), sums[1], kW, kH);
          ASSERT_TRUE(SameValues(sums[0], sums[1], 9, "sum")) << num << " " << n << " " << ey;
        }
      }
    }
  }
}

// ---- raw extraction and the vector unpacker ----------------------------------------------

TEST(XcorrVectorExtraction, RawExtractionAgrees) {
  std::mt19937 rng(41);
  sPAFConfigData cfg{};
  BeginTeleConfigData(&cfg, TELE_PHASE_504x744, 1);
  std::vector<uint16_t> stream(size_t{504} * 744);
  std::uniform_int_distribution<int> level(0, 200);
  for (uint16_t& s : stream) s = static_cast<uint16_t>(level(rng) * 5);  // many below the black level
  for (int x1 = 489; x1 <= 497; ++x1) {
    for (int area = 0; area < 2; ++area) {
      cfg.i_ob_value = 64 + x1;
      EnginePair e(cfg);
      sPAFParam& s = *e.s.p;
      s.proc_area[0] = area, s.proc_area[1] = x1 % 3, s.proc_area[2] = 141, s.proc_area[3] = x1, s.proc_area[4] = 199;
      e.SyncFields();
      paf_daf(e.s.p.get(), stream.data());
      paf_daf_vec(e.v.p.get(), stream.data());
      ASSERT_TRUE(SamePhaseImages(*e.s.p, *e.v.p)) << "x1 " << x1 << " area " << area;
      EXPECT_EQ(e.s.p->roi_size_x, e.v.p->roi_size_x);
    }
  }
}

struct MipiCase {
  const char* name;
  int32_t wdr_on, coef_long, coef_short, shift_long, shift_short, hbin, vbin, vsft;
  int values;
};
class XcorrVectorMipi : public ::testing::TestWithParam<MipiCase> {};

// Lines of every group count remainder 0..7 (and samples past the last whole
// group), binning exponents and WDR coefficients whose products wrap; the
// decoded planes and both phase images must agree.
TEST_P(XcorrVectorMipi, DecodeAndBinningAgree) {
  const MipiCase& tc = GetParam();
  std::mt19937 rng(61);
  sPAFConfigData cfg{};
  BeginTeleConfigData(&cfg, TELE_PHASE_504x744, 1);
  cfg.i_mpd_on = 1, cfg.i_wdr_on = tc.wdr_on;
  cfg.i_wdr_coef_long = tc.coef_long, cfg.i_wdr_coef_short = tc.coef_short;
  cfg.i_wdr_shft_long = tc.shift_long, cfg.i_wdr_shft_short = tc.shift_short;
  cfg.i_mpd_hbin = tc.hbin, cfg.i_mpd_vbin = tc.vbin, cfg.i_mpd_vsft = tc.vsft;
  cfg.i_row = 37;
  cfg.i_roi_sx = 1, cfg.i_roi_sy = 2, cfg.i_roi_ex = 20, cfg.i_roi_ey = 9;
  std::vector<uint16_t> stream(size_t{37} * 2016);
  Fill(stream, rng, tc.values);
  for (int cols : {4, 31, 32, 35, 40, 44, 48, 52, 56, 60, 64, 67, 124, 2016}) {
    cfg.i_col = cols;
    EnginePair e(cfg);
    // the stream holds exactly its lines (a read past them is a fault the
    // sanitizer build sees); the planes are compared whole, past the decoded
    // samples too, so that no step may write beyond a line's last group
    const std::vector<uint16_t> lines(stream.begin(), stream.begin() + size_t{37} * cols);
    constexpr size_t kPlane = size_t{kPafImgRows} * kPafImgCols;
    for (Engine* en : {&e.s, &e.v})
      for (uint16_t* w : en->p->wdr_buf) std::fill(w, w + kPlane, uint16_t{0x5A5A});
    paf_mpd(e.s.p.get(), lines.data());
    paf_mpd_vec(e.v.p.get(), lines.data());
    ASSERT_TRUE(SameValues(e.s.p->wdr_buf[0], e.v.p->wdr_buf[0], kPlane, "plane 0")) << "columns " << cols;
    ASSERT_TRUE(SameValues(e.s.p->wdr_buf[1], e.v.p->wdr_buf[1], kPlane, "plane 1")) << "columns " << cols;
    ASSERT_TRUE(SamePhaseImages(*e.s.p, *e.v.p, 40)) << "columns " << cols;
    EXPECT_EQ(e.s.p->roi_size_x, e.v.p->roi_size_x);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XcorrVectorMipi,
                         ::testing::Values(MipiCase{"plain", 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                           MipiCase{"plain_any_values_binned", 0, 0, 0, 0, 0, 1, 1, 1, 1},
                                           // unshifted vertical sums over the whole 16-bit range: the cap
                                           // at 1023 compares them unsigned
                                           MipiCase{"plain_full_range_vertical_sums", 0, 0, 0, 0, 0, 0, 1, 0, 1},
                                           MipiCase{"wdr", 1, 2, 1, 0, 0, 0, 0, 0, 0},
                                           MipiCase{"wdr_wrapping", 1, 0x7FFF1234, -77777, 3, 31, 2, 3, 2, 1},
                                           MipiCase{"wdr_extremes", 1, INT32_MIN, INT32_MAX, 0, 1, 0, 2, 15, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Full groups copy the vector at their first element; a row's last, partial
// group takes lane j of the vector at element j of the group.
TEST(XcorrVectorExtraction, UnpackerCopiesLanesByTheirRule) {
  std::mt19937 rng(42);
  for (int width = 1; width <= 20; ++width) {
    for (int height = 1; height <= 3; ++height) {
      const size_t n = size_t(width) * height;
      std::vector<uint16_t> lanes[2] = {std::vector<uint16_t>(8 * n), std::vector<uint16_t>(8 * n)};
      Fill(lanes[0], rng, 1);
      Fill(lanes[1], rng, 1);
      std::vector<xcl::U16x8> vec[2] = {std::vector<xcl::U16x8>(n), std::vector<xcl::U16x8>(n)};
      for (int k = 0; k < 2; ++k)
        for (size_t i = 0; i < n; ++i) vec[k][i] = xcl::load(&lanes[k][8 * i]);
      std::vector<uint16_t> out[2] = {std::vector<uint16_t>(n, 7), std::vector<uint16_t>(n, 7)};
      paf_mdpc_neon(nullptr, width, height, vec[0].data(), vec[1].data(), out[0].data(), out[1].data());
      for (int k = 0; k < 2; ++k) {
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x) {
            const int group = x / 8 * 8;
            const size_t at = size_t(y) * width + x;
            const size_t first = size_t(y) * width + group;
            const uint16_t want = group + 8 <= width ? lanes[k][8 * first + (x - group)] : lanes[k][8 * at + (x - group)];
            ASSERT_EQ(out[k][at], want) << "width " << width << " row " << y << " column " << x;
          }
        }
      }
    }
  }
  paf_mdpc_neon(nullptr, 0, 3, nullptr, nullptr, nullptr, nullptr);  // nothing to copy
}

// ---- whole frames ------------------------------------------------------------------

struct FrameCase {
  const char* name;
  _TelePhaseRatio scenario;
  int stream;  // 0 textured levels, 1 any 16-bit value, 2 extremes
  int32_t phase_range, mipi;  // mipi: 0 raw stream, 1 MIPI unbinned, 2 MIPI binned with WDR
  int32_t bin_num = 0, bin_skip = 0;  // band 0 binning
};
class XcorrVectorFrame : public ::testing::TestWithParam<FrameCase> {};

// Two frames in a row through both stage sets: every image, the SSD planes,
// the result area and the statistics record must be the same.
TEST_P(XcorrVectorFrame, ScalarAndVectorFramesAreIdentical) {
  const FrameCase& tc = GetParam();
  std::mt19937 rng(51 + tc.scenario);
  sPAFConfigData cfg{};
  BeginTeleConfigData(&cfg, tc.scenario, 1);
  cfg.i_alc_on = 1;
  cfg.i_phase_range = tc.phase_range;
  cfg.i_binning_num_b0 = tc.bin_num, cfg.i_bin0_skip = tc.bin_skip;
  size_t samples = size_t(cfg.i_col) * cfg.i_row * 2;
  if (tc.mipi) {  // 1 unbinned, 2 binned by two each way with WDR
    const int bin = tc.mipi - 1;
    cfg.i_mpd_on = 1, cfg.i_col = 2016, cfg.i_row = 372, cfg.i_wdr_on = bin;
    cfg.i_mpd_hbin = cfg.i_mpd_vbin = cfg.i_mpd_vsft = bin;
    cfg.i_roi_sx = 0, cfg.i_roi_ex = 503 >> bin, cfg.i_roi_sy = 0, cfg.i_roi_ey = 371 >> bin;
    cfg.i_mwm_sx = 40, cfg.i_mwm_ex = 200, cfg.i_mwm_sy = 20, cfg.i_mwm_ey = 150;
    samples = size_t{2016} * 372;
  }
  EnginePair e(cfg);
  std::uniform_int_distribution<uint32_t> cal(800, 2400);
  for (uint32_t& g : e.s.p->alc_gain[0][0]) g = cal(rng);
  for (uint32_t& g : e.s.p->alc_gain[0][1]) g = cal(rng);
  std::memcpy(e.v.p->alc_gain, e.s.p->alc_gain, sizeof e.s.p->alc_gain);
  std::vector<uint16_t> stream(samples);
  for (int frame = 0; frame < 2; ++frame) {
    if (tc.stream == 0) {
      std::uniform_int_distribution<int> noise(0, 60);
      for (size_t i = 0; i < samples; ++i)
        stream[i] = static_cast<uint16_t>(300 + (i * 37 + frame * 11) % 500 + noise(rng));
    } else {
      Fill(stream, rng, tc.stream);
    }
    _sTeleMWCorrSTAT stat[2];
    std::memset(stat, 0xA5, sizeof stat);
    ASSERT_EQ(paf_run_frame(e.s.p.get(), stream.data(), &stat[0], kPafScalarStages), 0);
    ASSERT_EQ(paf_run_frame(e.v.p.get(), stream.data(), &stat[1], kPafVectorStages), 0);
    ASSERT_TRUE(SameEngines(*e.s.p, *e.v.p)) << "frame " << frame;
    EXPECT_EQ(std::memcmp(&stat[0], &stat[1], sizeof stat[0]), 0) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, XcorrVectorFrame,
    ::testing::Values(FrameCase{"s0_504x744", TELE_PHASE_504x744, 0, 0, 0},
                      FrameCase{"s1_504x560", TELE_PHASE_504x560, 0, 1, 0},
                      FrameCase{"s2_376x744", TELE_PHASE_376x744, 0, 2, 0},
                      FrameCase{"s3_504x472", TELE_PHASE_504x472, 0, 0, 0},
                      FrameCase{"s0_any_values", TELE_PHASE_504x744, 1, 0, 0},
                      FrameCase{"s2_extremes", TELE_PHASE_376x744, 2, 1, 0},
                      FrameCase{"s0_mipi", TELE_PHASE_504x744, 0, 0, 1},
                      FrameCase{"s0_mipi_binned", TELE_PHASE_504x744, 0, 1, 2},
                      FrameCase{"s1_band_binned", TELE_PHASE_504x560, 0, 0, 0, 4, 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
