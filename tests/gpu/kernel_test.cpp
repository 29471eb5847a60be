// The PDAF kernels and their launchers on this machine's OpenCL device,
// against the CPU reference of the same arithmetic.
#include <gtest/gtest.h>
#include <qvlog/capture.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cl_counter.h"
#include "cl_paf.h"
#include "opencl_device.h"
#include "paf_reference.h"

namespace {

using pafref::Planes;
using pafref::Stat;

// Runs each kernel through its clPAF launcher on small random planes and compares the result bit
// for bit with a second implementation: the pafref functions first, then the paf_ engine functions
// near the end. A Rig owns the memory behind the launcher's sixteen buffer slots. A test fills
// slots through host(), copies the inputs for the reference before launching where the kernel
// works in place, launches, calls finish(), and only then reads back. Other tests check the build
// options, the bound arguments and work sizes, and the refusal of a stage whose buffer is missing.
constexpr size_t kLutBytes = 4 * 143 * 4;

// One launcher with every buffer slot over test-owned memory.
struct Rig {
  // Tests for both programs use the same slots: 0 the raw samples, 1 and 2 the left and right
  // planes, 3 to 8 the filtered planes (left and right of each band in turn), 9 to 11 the
  // correlation sums per band, 12 the windows, 13 the result record, 14 and 15 the two gain table
  // sets.
  std::unique_ptr<clPAF> cl;
  int W, H;
  std::vector<uint8_t> mem[16];

  Rig(bool multi, int w, int h, size_t src_bytes = 16) : W(w), H(h) {
    cl = std::make_unique<clPAF>(nullptr, multi ? paf_cl_src_multi_data : paf_cl_src_main_data,
                                 nullptr, nullptr, 0, CL_DEVICE_TYPE_GPU);
    const size_t plane = static_cast<size_t>(w) * h;
    for (int slot = 0; slot < 16; ++slot) {
      // Slots 1 to 8 hold one 16-bit value per sample. Slots 9 to 11 hold nine 32-bit sums per
      // sample, hence 36 bytes. A gain slot holds four tables of 143 32-bit words, 2288 bytes.
      size_t size = slot == 0 ? src_bytes
                    : slot <= 8 ? plane * 2
                    : slot <= 11 ? plane * 36
                    : slot == 12 ? 3592
                    : slot == 13 ? sizeof(Stat)
                                 : kLutBytes;
      mem[slot].assign(size, 0);
      // The buffer is given the vector's own memory, and tests write to that memory after this
      // call. The vector must therefore never be resized later.
      EXPECT_TRUE(cl->buffer_create(slot, size, mem[slot].data())) << slot;
    }
  }
  template <class T>
  T* host(int slot) {
    return reinterpret_cast<T*>(mem[slot].data());
  }
  template <class T>
  std::vector<T> read(int slot) {
    // T only decides how the bytes are split: the whole slot is read, so the vector has slot bytes
    // / sizeof(T) elements.
    std::vector<T> out(mem[slot].size() / sizeof(T));
    EXPECT_TRUE(cl->buffer_read(slot, out.data(), static_cast<int>(mem[slot].size()), 0, 0, true));
    return out;
  }
  Stat stat() {
    Stat s;
    // Read as bytes and copied, so that the whole record, padding included, can be compared with
    // memcmp.
    auto bytes = read<uint8_t>(13);
    std::memcpy(&s, bytes.data(), sizeof s);
    return s;
  }
  // A failed ASSERT leaves only this function, not the test that called it; the test goes on with
  // its comparisons.
  void finish() { ASSERT_EQ(cl->kernel_finish(0), CL_SUCCESS); }
  // The reference planes from the slots' current contents.
  Planes planes() {
    // A snapshot by value. Taken before a launch it is the reference's input, and the reference
    // functions then change it in place as the kernels change the slots.
    Planes p(W, H);
    p.L = read<uint16_t>(1);
    p.R = read<uint16_t>(2);
    for (int i = 0; i < 6; ++i) p.df[i] = read<int16_t>(3 + i);
    for (int i = 0; i < 3; ++i) p.corr[i] = read<uint32_t>(9 + i);
    return p;
  }
  void set_window(int k, int x0, int y0, int x1, int y1) {
    // Slot 12 is an array of 32-bit words with two window lists, four words a window: main windows
    // 0 to 8 start at word 1, the multi windows at word 62. So k = 8 uses words 33 to 36 and k = 9
    // uses words 62 to 65. Both corners are inclusive, and a window with y1 below y0 is empty.
    int32_t* w = host<int32_t>(12) + (k < 9 ? 1 + 4 * k : 62 + 4 * (k - 9));
    w[0] = x0, w[1] = y0, w[2] = x1, w[3] = y1;
  }
};

template <class T>
void FillRandom(T* data, size_t n, int lo, int hi, unsigned seed) {
  // A fixed seed gives the same data on each run, so a mismatch can be repeated. Both ends of the
  // range can occur.
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(lo, hi);
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<T>(dist(rng));
}

// Reads the options a device of another OpenCL C version would get.
struct VersionProbe : clPAF {
  static std::string OptionsAt(clPAF& cl, double version) {
    // The version is a static member shared by all launchers, so it must be put back before
    // returning, or later option strings would be built for the wrong version.
    const double saved = opencl_c_version_;
    opencl_c_version_ = version;
    char options[kOptionsSize];
    std::string text = cl.build_options(options, sizeof options);
    opencl_c_version_ = saved;
    return text;
  }
};

class Kernels : public testing::Test {
 protected:
  void SetUp() override { SKIP_WITHOUT_OPENCL_DEVICE(); }
};

TEST_F(Kernels, ProgramsBuildWithTheirOptionsAndKernels) {
  for (bool multi : {false, true}) {
    Rig rig(multi, 8, 8);
    EXPECT_TRUE(rig.cl->kernels_ready());
    char options[clPAF::kOptionsSize];
    std::string text = rig.cl->build_options(options, sizeof options);
    ASSERT_LT(clCommon::get_opencl_version(), 2.0);  // PoCL's CPU device
    // rfind with position 0 can only match at the very start, so this is a prefix test.
    EXPECT_EQ(text.rfind("-D BINNING_DEFAULT_VECTOR_SIZE=4 -D K0_0_B0=256 -D K0_1_B0=-426 "
                         "-D K0_2_B0=185 -D C0_0_B0=1 -D C0_1_B0=-2 -D C0_2_B0=1 -D G0_B0=220 "
                         "-D K1_0_B0=256 ",
                         0),
              0u);
    EXPECT_NE(text.find("-D K1_1_B2=-74 -D K1_2_B2=86 -D C1_0_B2=1 -D C1_1_B2=7 "), std::string::npos);
    // Nine defines of twelve characters each make the 108 characters of the tail, so this pins the
    // end of the string, its trailing space included.
    EXPECT_EQ(text.substr(text.size() - 108),
              "-D BY0_B0=0 -D BY1_B0=0 -D BY2_B0=1 -D BY0_B1=0 -D BY1_B1=0 -D BY2_B1=1 "
              "-D BY0_B2=0 -D BY1_B2=0 -D BY2_B2=1 ");
    size_t defines = 0;
    for (size_t at = text.find("-D "); at != std::string::npos; at = text.find("-D ", at + 1))
      ++defines;
    // The count catches a define added or lost in the middle of the string, which the prefix and
    // tail checks don't cover.
    EXPECT_EQ(defines, 73u);
    EXPECT_EQ(VersionProbe::OptionsAt(*rig.cl, 2.0).rfind("-cl-std=CL2.0 -g -D BINNING_DEFAULT_VECTOR_SIZE=4 ", 0), 0u);
    EXPECT_EQ(VersionProbe::OptionsAt(*rig.cl, 3.0).rfind("-cl-std=CL3.0 -g -D ", 0), 0u);
    // Only the multi-window program holds the knee kernel; the launcher
    // never creates it.
    cl_int err = CL_SUCCESS;
    // Created straight from the program, past the launcher, to see whether the source contains it;
    // the handle is then the test's to release.
    cl_kernel knee = clCreateKernel(rig.cl->program(), "knee", &err);
    EXPECT_EQ(err == CL_SUCCESS, multi);
    if (knee) clReleaseKernel(knee);
  }
}

// The trailing numbers of a case are hbin, vbin, vsft, wdr, the long and short coefficient and
// shift pairs, the crop switch with its origin, and cross. hbin and vbin are powers of two: 3 and
// 2 mean bins of 8 x 4.
TEST_F(Kernels, BinningDecodesBinsCropsAndCrosses) {
  constexpr int kCol = 64, kRow = 8;
  struct Case {
    const char* name;
    pafref::BinArgs a;
    bool main;
  } cases[] = {
      {"no binning", {kCol, kRow, 16, kRow, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"2 x 2, shift 1", {kCol, kRow, 16, kRow, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"4 x 1", {kCol, kRow, 16, kRow, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"8 x 4 (bins wider than a work item)", {kCol, kRow, 16, kRow, 3, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"wdr", {kCol, kRow, 16, kRow, 1, 0, 0, 1, 2, 0, 3, 1, 0, 0, 0, 0}, false},
      {"crop (no plane shift)", {kCol, kRow, 16, kRow, 0, 1, 0, 0, 0, 0, 0, 0, 1, 3, 1, 0}, false},
      {"negative crop origin", {kCol, kRow, 16, kRow, 0, 1, 0, 0, 0, 0, 0, 0, 1, -1, -1, 0}, false},
      // 14 decoded groups: three full vectors and a remainder of two.
      {"width not a multiple of the vector", {kCol, kRow, 14, kRow, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"remainder, 2 x 1", {kCol, kRow, 14, kRow, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"cross", {kCol, kRow, 16, kRow, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, false},
      {"main program", {kCol, kRow, 16, kRow, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pafref::BinArgs& a = c.a;
    // Four raw samples make one left and one right value, so a line of 64 samples decodes to 16
    // groups, the width of the planes.
    Rig rig(!c.main, 16, kRow, kCol * kRow * 2);
    uint16_t* src = rig.host<uint16_t>(0);
    FillRandom(src, kCol * kRow, 0, a.wdr ? 900 : 1023, 7);
    // The launchers take both the bin size and its shift, and the two must agree.
    const int hbn = 1 << a.hbin, vbn = 1 << a.vbin;
    bool ok;
    if (c.main)
      ok = rig.cl->binning_main(kCol, kRow, kCol, a.dst_w, a.dst_h, a.dst_w, hbn, a.hbin, vbn,
                                a.vbin, a.vsft, a.wdr, a.coef_l, a.shft_l, a.coef_s, a.shft_s, 1,
                                1, 8, 4, 2, 0, 0, 0, 0, 0, 0, 0, 0, a.crop_on, a.crop_sx, a.crop_sy, a.cross,
                                0, rig.W, 0);
    else
      ok = rig.cl->binning_multi(kCol, kRow, kCol, a.dst_w, a.dst_h, a.dst_w, hbn, a.hbin, vbn,
                                 a.vbin, a.vsft, a.wdr, a.coef_l, a.shft_l, a.coef_s, a.shft_s, 2,
                                 0, 0, 0, 0, 0, 0, 0, 0, a.crop_on, a.crop_sx, a.crop_sy, a.cross,
                                 0, rig.W, 0);
    EXPECT_TRUE(ok);
    rig.finish();
    Planes want(rig.W, rig.H);
    pafref::Bin(src, a, want);
    // The whole planes are compared, so a write past the binned width or height shows up as well.
    EXPECT_EQ(rig.read<uint16_t>(1), want.L);
    EXPECT_EQ(rig.read<uint16_t>(2), want.R);
  }
}

TEST_F(Kernels, BinningOfOneKnownGroup) {
  // Group 100, 200, 300, 400: left (100 + 300) / 2, right (200 + 400) / 2;
  // with WDR (long x2, short x1) 600, 10, 100, 10 gives (1023 + 100) / 2 and
  // (20 + 10) / 2.
  struct Case {
    uint16_t group[4];
    int wdr;
    uint16_t left, right;
  } cases[] = {{{100, 200, 300, 400}, 0, 200, 300}, {{600, 10, 100, 10}, 1, 561, 15}};
  for (const Case& c : cases) {
    Rig wide(true, 4, 1, 32);
    // The group is repeated four times to fill one kernel vector (BINNING_DEFAULT_VECTOR_SIZE is
    // 4), so each lane must give the same answer. In the WDR case 600 x 2 = 1200 is clipped to
    // 1023, and the halved sum 1123 / 2 rounds down to 561.
    for (int g = 0; g < 4; ++g) std::memcpy(wide.host<uint16_t>(0) + 4 * g, c.group, 8);
    wide.cl->binning_multi(16, 1, 16, 4, 1, 4, 1, 0, 1, 0, 0, c.wdr, 2, 0, 1, 0, 2, 0, 0, 0, 0,
                           0, 0, 0, 0, 0, 0, 0, 0, 0, wide.W, 0);
    wide.finish();
    EXPECT_EQ(wide.read<uint16_t>(1), std::vector<uint16_t>(4, c.left));
    EXPECT_EQ(wide.read<uint16_t>(2), std::vector<uint16_t>(4, c.right));
  }
}

TEST_F(Kernels, HistogramAndSaturationCountersPerWindow) {
  for (bool multi : {true, false}) {
    SCOPED_TRACE(multi ? "multi" : "main");
    Rig rig(multi, 32, 16);
    FillRandom(rig.host<uint16_t>(1), 32 * 16, 850, 1023, 1);
    FillRandom(rig.host<uint16_t>(2), 32 * 16, 0, 1023, 2);
    // The sample at column 1, row 2 lies in main window 0, so it also reaches that window's
    // counters.
    rig.host<uint16_t>(1)[2 * 32 + 1] = 5000;  // above the 10-bit range: last bins
    // Nine adjoining windows of 3 x 8 samples, the last covering columns 25 to 27.
    for (int k = 0; k < 9; ++k) rig.set_window(k, 1 + 3 * k, 2, 3 + 3 * k, 9);
    rig.set_window(9, 0, 0, 31, 15);
    rig.set_window(10, 4, 5, 4, 5);
    rig.set_window(11, 0, 6, 10, 5);  // empty
    const int mw = 27, mh = 8, ms = 3;
    EXPECT_TRUE(multi ? rig.cl->hist_multi(mw, mh, rig.W) : rig.cl->hist_main(mw, mh, rig.W));
    EXPECT_TRUE(multi ? rig.cl->satu_multi(ms, rig.W) : rig.cl->satu_main(ms, rig.W));
    rig.finish();
    Planes p = rig.planes();
    auto want = std::make_unique<Stat>();
    // Cleared so that fields neither stage writes, and any padding, compare equal to the zeroed
    // slot.
    std::memset(want.get(), 0, sizeof(Stat));
    // Histogram and saturation counts land in the same record, so both references add to one Stat
    // before the single comparison.
    pafref::Hist(p, rig.host<int32_t>(12), mw, mh, *want);
    pafref::Satu(p, rig.host<int32_t>(12), ms, *want);
    Stat got = rig.stat();
    EXPECT_EQ(std::memcmp(&got, want.get(), sizeof(Stat)), 0);
    uint32_t total = 0;
    for (uint32_t v : got.histo4) total += v;
    // Each sample of the 27 x 8 area must be counted exactly once, 216 in all, the out-of-range
    // one included.
    EXPECT_EQ(total, uint32_t{mw} * mh);
    EXPECT_GT(got.stat0[0][64], 0);  // left >= 896 in window 0
    EXPECT_EQ(got.stat1[2][36], 0);  // the empty window counts nothing
  }
}

TEST_F(Kernels, LevelCorrectionInterpolatesTheChosenTables) {
  struct Case {
    const char* name;
    // The numbers are the table set, the two grid gaps, their reciprocals, the crop switch with
    // its origin, the two binning shifts and the on switch. A reciprocal is in 1/65536: 65536 / 21
    // gives 3120. In the binned case the gap 42 is shifted to 21, so it carries the reciprocal of
    // 21.
    pafref::AlcArgs a;
    bool main;
  } cases[] = {
      {"table set A", {0, 21, 9, 3120, 7281, 0, 0, 0, 0, 0, 1}, false},
      {"table set B, binned gaps", {1, 42, 18, 3120, 7281, 0, 0, 0, 1, 1, 1}, false},
      {"crop origin", {0, 6, 7, 10922, 9362, 1, 20, 30, 0, 0, 1}, false},
      {"off", {0, 21, 9, 3120, 7281, 0, 0, 0, 0, 0, 0}, false},
      {"zero gaps", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, false},
      {"main rows", {0, 16, 16, 4095, 4095, 0, 0, 0, 0, 0, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(!c.main, 300, 120);
    FillRandom(rig.host<uint16_t>(1), 300 * 120, 0, 1023, 3);
    FillRandom(rig.host<uint16_t>(2), 300 * 120, 0, 1023, 4);
    FillRandom(rig.host<uint32_t>(14), 4 * 143, 800, 1400, 5);
    FillRandom(rig.host<uint32_t>(15), 4 * 143, 600, 1600, 6);
    // Must be taken before the launch, because the correction overwrites slots 1 and 2.
    Planes want = rig.planes();
    const pafref::AlcArgs& a = c.a;
    if (c.main) {
      // Rows 40..79, columns 0..63 + 4.
      EXPECT_TRUE(rig.cl->alc_main(40, a.lut_type, a.gap_h, a.gap_v, a.gap_h_inv, a.gap_v_inv,
                                   a.crop_on, a.crop_sx, a.crop_sy, a.hbin, a.vbin, a.on, 63, 40,
                                   rig.W));
      pafref::Alc(want, rig.host<uint32_t>(14), rig.host<uint32_t>(15), a, 67, 40, 80);
    } else {
      // Only 250 x 100 of the 300 x 120 plane is corrected; comparing the whole planes also proves
      // that the rest keeps its values.
      EXPECT_TRUE(rig.cl->alc_multi(250, 100, a.lut_type, a.gap_h, a.gap_v, a.gap_h_inv,
                                    a.gap_v_inv, a.crop_on, a.crop_sx, a.crop_sy, a.hbin, a.vbin,
                                    a.on, rig.W));
      pafref::Alc(want, rig.host<uint32_t>(14), rig.host<uint32_t>(15), a, 250, 0, 100);
    }
    rig.finish();
    EXPECT_EQ(rig.read<uint16_t>(1), want.L);
    EXPECT_EQ(rig.read<uint16_t>(2), want.R);
  }
  // Every gain 1024: levels are kept, 1023 included.
  Rig rig(true, 64, 4);
  FillRandom(rig.host<uint16_t>(1), 64 * 4, 0, 1023, 8);
  rig.host<uint16_t>(1)[5] = 1023;
  const std::vector<uint16_t> before = rig.read<uint16_t>(1);
  // Gains are in 1/1024, so 1024 is a factor of one. All four tables are filled, so the result
  // doesn't depend on which one the kernel picks.
  for (int i = 0; i < 4 * 143; ++i) rig.host<uint32_t>(14)[i] = 1024;
  rig.cl->alc_multi(64, 4, 0, 21, 9, 3120, 7281, 0, 0, 0, 0, 0, 1, rig.W);
  rig.finish();
  EXPECT_EQ(rig.read<uint16_t>(1), before);
}

TEST_F(Kernels, BandFiltersOfTwoBands) {
  for (bool multi : {true, false}) {
    SCOPED_TRACE(multi ? "multi" : "main");
    Rig rig(multi, 96, 24);
    FillRandom(rig.host<uint16_t>(1), 96 * 24, 0, 1023, 9);
    FillRandom(rig.host<uint16_t>(2), 96 * 24, 0, 1023, 10);
    // A flat row and a ramp in the left plane.
    for (int x = 0; x < 96; ++x) rig.host<uint16_t>(1)[3 * 96 + x] = 500;
    // Rows 3 and 4 are chosen because both the multi run (rows 0 to 19) and the main run (rows 2
    // to 21) filter them. The ramp peaks at 950, inside the 10-bit range.
    for (int x = 0; x < 96; ++x) rig.host<uint16_t>(1)[4 * 96 + x] = static_cast<uint16_t>(10 * x);
    Planes want = rig.planes();
    if (multi) {
      EXPECT_TRUE(rig.cl->filter_multi(80, 20, 2, rig.W));
      pafref::Filter(want, 2, 80, 0, 20);
    } else {
      // Rows 2..21, columns up to 60 + 4.
      EXPECT_TRUE(rig.cl->filter_main(60, 20, 2, 2, rig.W));
      pafref::Filter(want, 2, 64, 2, 22);
    }
    rig.finish();
    // All six planes are compared although two bands are filtered, so a write into the third
    // band's planes would be noticed.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rig.read<int16_t>(3 + i), want.df[i]) << "plane " << i;
    // The band-0 numerator removes a constant level.
    const auto b0 = rig.read<int16_t>(3);
    // The build options give the coefficients 1, -2, 1, which sum to zero: a level of 500 yields
    // 500 - 1000 + 500 = 0.
    for (int x = 0; x < 60; ++x) EXPECT_EQ(b0[3 * 96 + x], 0) << x;
    bool any = false;
    for (int x = 0; x < 60; ++x) any = any || b0[4 * 96 + x] != 0;
    // Without this check the zeros of the flat row could also come from a filter that wrote
    // nothing.
    EXPECT_TRUE(any);
  }
}

TEST_F(Kernels, CorrelationFramesAndWindowRecords) {
  for (bool multi : {true, false}) {
    SCOPED_TRACE(multi ? "multi" : "main");
    constexpr int W = 64, H = 32;
    Rig rig(multi, W, H);
    // Two bands, so four planes. Band 0's right plane is overwritten just below.
    for (int i = 0; i < 4; ++i) FillRandom(rig.host<int16_t>(3 + i), W * H, -300, 300, 11 + i);
    // Band 0: the right plane is the left one moved by two columns.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        rig.host<int16_t>(4)[y * W + x] = rig.host<int16_t>(3)[y * W + std::max(x - 2, 0)];
    // A 3 x 3 grid of windows, 5 columns by 6 rows each. The last ends at column 18, row 20,
    // inside the area that both launch variants correlate.
    for (int k = 0; k < 9; ++k) rig.set_window(k, 4 + 5 * (k % 3), 3 + 6 * (k / 3), 8 + 5 * (k % 3), 8 + 6 * (k / 3));
    rig.set_window(9, 0, 0, 63, 31);
    rig.set_window(10, 10, 10, 10, 10);
    rig.set_window(11, 5, 9, 20, 4);  // empty
    const int ms = 3;
    Planes want = rig.planes();
    auto stat = std::make_unique<Stat>();
    std::memset(stat.get(), 0, sizeof(Stat));
    if (multi) {
      // The correlation has to be launched before the accumulation, which sums over the windows
      // what it left in slots 9 to 11. The reference calls keep the same order.
      EXPECT_TRUE(rig.cl->xcor_multi(60, 30, 2, W));
      EXPECT_TRUE(rig.cl->acc_multi(60, 30, 2, ms, W));
      pafref::Xcor(want, 2, 0, 60, 0, 30, 60);
      // The multi launcher handles the nine main windows and the ms multi windows, 12 here; the
      // main launcher handles the nine only.
      pafref::Acc(want, rig.host<int32_t>(12), 2, 9 + ms, 60, 30, *stat);
    } else {
      // A 20 x 25 area starting at column 3, row 2, which the reference takes as half-open ranges:
      // columns 3 to 23, rows 2 to 27.
      EXPECT_TRUE(rig.cl->xcor_main(20, 25, 3, 2, 2, H, W));
      EXPECT_TRUE(rig.cl->acc_main(2, H, W));
      pafref::Xcor(want, 2, 3, 23, 2, 27, W);
      pafref::Acc(want, rig.host<int32_t>(12), 2, 9, W, H, *stat);
    }
    rig.finish();
    for (int b = 0; b < 3; ++b) EXPECT_EQ(rig.read<uint32_t>(9 + b), want.corr[b]) << "band " << b;
    Stat got = rig.stat();
    EXPECT_EQ(std::memcmp(&got, stat.get(), sizeof(Stat)), 0);
    // The right plane lags the left by two columns: shift index 6
    // (displacement 4 - 6) is best.
    EXPECT_EQ(got.stat0[4][9] >> 8, 6);
    if (multi) EXPECT_EQ(got.stat1[2][5], 0x040F);  // empty window: zero sums
  }
}

// The nine sums are shifted together until the largest lies in 32768..65535, and the low byte of
// the word keeps the shift as a signed number. Sums of 9 become 9 x 4096 = 36864 with shift 12
// (0x0C); 1 << 20 is shifted right by 5 to 32768, stored as 0xFB. The high byte is the index of
// the minimum: 3 for equal minima at 3 and 5, but the centre, 4, when all nine are equal or zero.
TEST_F(Kernels, WindowRecordNormalisation) {
  struct Case {
    const char* name;
    uint32_t sums[9];
    uint16_t values[9];
    uint16_t word;
  } cases[] = {
      {"two minima, lower index", {9, 9, 9, 1, 9, 1, 9, 9, 9},
       {36864, 36864, 36864, 4096, 36864, 4096, 36864, 36864, 36864}, 0x030C},
      {"all equal", {5, 5, 5, 5, 5, 5, 5, 5, 5},
       {40960, 40960, 40960, 40960, 40960, 40960, 40960, 40960, 40960}, 0x040D},
      {"large sums", {1u << 20, 1u << 19, 32, 64, 1u << 20, 1u << 20, 1u << 20, 1u << 20, 1u << 20},
       {32768, 16384, 1, 2, 32768, 32768, 32768, 32768, 32768}, 0x02FB},
      {"zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x040F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(true, 4, 2);
    // Main window 0 and multi window 0 are the one sample (1, 1).
    rig.set_window(0, 1, 1, 1, 1);
    rig.set_window(9, 1, 1, 1, 1);
    // The nine sums of a sample are stored together, so sample (1, 1) of a plane four wide starts
    // at word (1 * 4 + 1) * 9 = 45. With one sample in the window, its sums pass through unchanged
    // to the normalisation.
    for (int s = 0; s < 9; ++s) rig.host<uint32_t>(9)[(1 * 4 + 1) * 9 + s] = c.sums[s];
    EXPECT_TRUE(rig.cl->acc_multi(4, 2, 1, 1, rig.W));
    rig.finish();
    Stat got = rig.stat();
    for (int s = 0; s < 9; ++s) EXPECT_EQ(got.stat0[0][s], c.values[s]) << s;
    EXPECT_EQ(got.stat0[0][9], c.word);
    // The multi record: the five values around the best displacement.
    uint16_t five[6];
    pafref::XcorMin(c.sums, true, five);
    EXPECT_EQ(std::memcmp(got.stat1[0], five, sizeof five), 0);
    // The main and multi records are made from the same sums, so they must agree on the best
    // shift.
    EXPECT_EQ(got.stat1[0][5] >> 8, c.word >> 8);
  }
}

// Work sizes and bound values of the launchers, with the launchers' own
// names for the kernels' arguments.
TEST_F(Kernels, LaunchersBindTheirSlotsValuesAndWorkSizes) {
  constexpr int W = 252, H = 378;
  Rig rig(true, W, H, 1008 * 756 * 2);
  Rig main_rig(false, W, H);
  clcount::ClearLaunches();
  using Sizes = std::vector<size_t>;
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas can't capture. They can still use W and H because
    // those are constexpr, and both rigs come in as parameters.
    bool (*run)(Rig& multi, Rig& main);
    const char* kernel;
    Sizes global, local, offset;
    std::vector<int64_t> tail;  // the last values bound
  } cases[] = {
      {"binning_multi",
       [](Rig& r, Rig&) {
         return r.cl->binning_multi(1008, 756, 1008, 252, 756, 252, 2, 1, 2, 1, 0, 0, 0, 0, 0, 0,
                                    2, 77, 60, 30, 0, 21, 9, 3120, 7281, 0, 0, 0, 1, 1, 252, 0);
       },
       "binning_default_f", {63, 378}, {}, {}, {2, 9, 77, 60, 30, 0, 21, 9, 3120, 7281, 0, 0, 0, 1, 1, 252}},
      {"binning_main",
       [](Rig&, Rig& m) {
         return m.cl->binning_main(16, 8, 16, 4, 8, 4, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 11, 12, 13,
                                   14, 2, 77, 60, 30, 0, 21, 9, 3120, 7281, 0, 0, 0, 0, 1, 252, 0);
       },
       "binning_default_f", {1, 8}, {}, {}, {2, 9, 77, 11, 12, 13, 14, 60, 30}},
      {"satu_main", [](Rig&, Rig& m) { return m.cl->satu_main(77, W); }, "satu_mm", {86}, {}, {},
       {9, 77, W}},
      {"alc_main",
       [](Rig&, Rig& m) {
         return m.cl->alc_main(40, 0, 21, 9, 3120, 7281, 0, 0, 0, 1, 1, 1, 70, 1, W);
       },
       "alc", {74, 40, 2}, {}, {}, {1, W, 1}},
      {"filter_main", [](Rig&, Rig& m) { return m.cl->filter_main(70, 40, 1, 2, W); },
       "fil_df_merge", {80}, {}, {}, {2, 74, 1, W}},
      {"xcor_main", [](Rig&, Rig& m) { return m.cl->xcor_main(70, 40, 1, 1, 2, H, W); },
       "xcor_frame", {70, 40, 2}, {}, {1, 1, 0}, {2, H, W}},
      {"acc_multi", [](Rig& r, Rig&) { return r.cl->acc_multi(63, 378, 2, 77, W); },
       "acc_corr_mm", {1548}, {9}, {}, {63, 378, 2, 9, 77, 9, W}},
      {"acc_main", [](Rig&, Rig& m) { return m.cl->acc_main(2, H, W); }, "acc_corr_mm", {162},
       {9}, {}, {2, 9, H, W}},
      {"hist_multi", [](Rig& r, Rig&) { return r.cl->hist_multi(70, 40, W); }, "hist", {70, 40},
       {}, {}, {W}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that entry 0 is the launch under test and a launcher that enqueues
    // twice fails the size check.
    clcount::ClearLaunches();
    EXPECT_TRUE(c.run(rig, main_rig));
    ASSERT_EQ(clcount::Launches().size(), 1u);
    const clcount::Launch& l = clcount::Launches()[0];
    EXPECT_EQ(l.kernel, c.kernel);
    EXPECT_EQ(l.global, c.global);
    EXPECT_EQ(l.local, c.local);
    EXPECT_EQ(l.offset, c.offset);
    // The binning kernels: the values from band_cnt (argument 29) on; the
    // other kernels: their last values.
    const bool binning = l.kernel == "binning_default_f";
    // Guards the iterator arithmetic below: with too few arguments the range would start or end
    // outside the vector.
    ASSERT_GE(l.args.size(), c.tail.size() + (binning ? 29 : 0));
    const auto first = binning ? l.args.begin() + 29 : l.args.end() - c.tail.size();
    EXPECT_EQ(std::vector<int64_t>(first, first + c.tail.size()), c.tail);
  }
  rig.finish();
  main_rig.finish();

  // The crossed binning writes its left plane into slot 2.
  for (int cross : {0, 1}) {
    clcount::ClearLaunches();
    rig.cl->binning_multi(1008, 756, 1008, 252, 756, 252, 2, 1, 2, 1, 0, 0, 0, 0, 0, 0, 2, 77,
                          60, 30, 0, 21, 9, 3120, 7281, 0, 0, 0, cross, 1, 252, 0);
    ASSERT_EQ(clcount::Launches().size(), 1u);
    const clcount::Launch& l = clcount::Launches()[0];
    EXPECT_EQ(l.args.size(), 45u);
    // Crossing is done by swapping the two output buffers at binding time: with cross set, the
    // first output is slot 2 and the second slot 1.
    EXPECT_EQ(l.mems[1], rig.cl->buffer_get(cross ? 2 : 1));
    EXPECT_EQ(l.mems[2], rig.cl->buffer_get(cross ? 1 : 2));
    EXPECT_EQ(l.mems[12], rig.cl->buffer_get(15));
  }
  clcount::ClearLaunches();
  main_rig.cl->binning_main(16, 8, 16, 4, 8, 4, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 11, 12, 13, 14, 2,
                            77, 60, 30, 0, 21, 9, 3120, 7281, 0, 0, 0, 0, 1, 252, 0);
  ASSERT_EQ(clcount::Launches().size(), 1u);
  // Four more than the 45 of the multi launcher: the values 11 to 14, which only the main binning
  // takes.
  EXPECT_EQ(clcount::Launches()[0].args.size(), 49u);
  rig.finish();
  main_rig.finish();
}

// The multi-window program's knee curve, which no launcher runs: slopes in
// 1/256 per level segment (0..7, 8..15, ..., 512..1023).
TEST_F(Kernels, KneeCurveOfTheMultiWindowProgram) {
  Rig rig(true, 8, 1);
  const uint16_t in[8] = {0, 7, 8, 100, 512, 1023, 4000, 300};
  std::memcpy(rig.host<uint16_t>(1), in, sizeof in);
  cl_int err = CL_SUCCESS;
  cl_kernel knee = clCreateKernel(rig.cl->program(), "knee", &err);
  ASSERT_EQ(err, CL_SUCCESS);
  // The kernel is bound by hand to the rig's own buffers, so that the input and the results go
  // through the usual host() and read().
  cl_mem l = rig.cl->buffer_get(1), r = rig.cl->buffer_get(2);
  const int32_t stride = rig.W;
  clSetKernelArg(knee, 0, sizeof l, &l);
  clSetKernelArg(knee, 1, sizeof r, &r);
  clSetKernelArg(knee, 2, sizeof stride, &stride);
  const size_t global[2] = {8, 1};
  // Enqueued on the shared queue, the one the launchers use, so that rig.finish() can wait for it
  // before the slots are read.
  ASSERT_EQ(clEnqueueNDRangeKernel(clCommon::queue(), knee, 2, nullptr, global, nullptr, 0,
                                   nullptr, nullptr),
            CL_SUCCESS);
  rig.finish();
  clReleaseKernel(knee);
  // 7: (1880 x 7 + 128) >> 8 = 51; 8: 27 + (933 x 8 + 128) >> 8 = 56; 1023 and
  // above: 327 + (174 x 1023 + 128) >> 8 = 1022.
  const std::vector<uint16_t> want = {0, 51, 56, 94 + 157, 327 + 348, 1022, 1022, 216 + 270};
  EXPECT_EQ(rig.read<uint16_t>(1), want);
  // The right plane was all zero, and the curve must map 0 to 0.
  EXPECT_EQ(rig.read<uint16_t>(2), std::vector<uint16_t>(8, 0));
}

TEST_F(Kernels, MissingBufferSkipsTheStage) {
  Rig rig(true, 8, 8);
  // A marker in the host memory, which stays valid after the slot is released because the rig owns
  // it.
  std::memset(rig.host<uint8_t>(13), 0xab, sizeof(Stat));
  rig.cl->buffer_release(13);
  qvlog::StartCapture();
  EXPECT_FALSE(rig.cl->satu_multi(2, rig.W));
  EXPECT_FALSE(rig.cl->acc_main(2, rig.H, rig.W));
  // The filter uses neither the result record nor its slot, so one missing buffer must not stop
  // the stages that don't need it.
  EXPECT_TRUE(rig.cl->filter_multi(8, 8, 2, rig.W));
  rig.finish();
  int logged = 0;
  for (const auto& l : qvlog::Lines())
    if (l.priority == 6 && l.text.find(")13 buffer is NULL") != std::string::npos) ++logged;
  // One message for each of the two refused stages and none from the filter.
  EXPECT_EQ(logged, 2);
  EXPECT_EQ(rig.host<uint8_t>(13)[0], 0xab);
}

}  // namespace

namespace {

// ---- against the software correlation engine's stage functions ------------

// The engine record with its image buffers; released with it.
struct EngineRecord {
  // The braces value-initialise the record, so engine settings that a test doesn't mention start
  // out cleared. The destructor body runs before this member is destroyed, so the image buffers
  // are freed while the record still exists.
  std::unique_ptr<sPAFParam> p{new sPAFParam{}};
  EngineRecord() { EXPECT_EQ(paf_alloc_buf(p.get()), 1); }
  ~EngineRecord() { paf_free_buf(p.get()); }
};

// Binning of the MIPI stream: the planes equal the engine's phase images
// (ROI at the origin), every binned column included, at widths that are not a
// multiple of the kernel's four groups.
TEST_F(Kernels, BinningEqualsTheEngineExtraction) {
  struct Case {
    const char* name;
    int col, row, hbin, vbin, vsft, wdr;
  } cases[] = {
      {"2,008 samples a line, 2 x 2 (binned column 250)", 2008, 8, 1, 1, 1, 0},
      {"2,008 samples, no binning", 2008, 4, 0, 0, 0, 0},
      {"2,000 samples, WDR, 4 x 1", 2000, 6, 2, 0, 0, 1},
      {"1,012 samples, 8 x 2", 1012, 8, 3, 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The engine's image size: 2008 samples are 502 groups, 251 after binning by two. 1012 samples
    // are 253 groups, and 253 >> 3 = 31 drops the incomplete last bin.
    const int w = (c.col / 4) >> c.hbin, h = c.row >> c.vbin;
    EngineRecord e;
    sPAFParam* p = e.p.get();
    p->i_col = c.col, p->i_row = c.row, p->i_wdr_on = c.wdr;
    // Must match the 2, 1, 3, 2 passed to binning_multi below. They are set in each case but
    // matter only with WDR on.
    p->i_wdr_coef_long = 2, p->i_wdr_shft_long = 1, p->i_wdr_coef_short = 3, p->i_wdr_shft_short = 2;
    p->i_mpd_hbin = c.hbin, p->i_mpd_vbin = c.vbin, p->i_mpd_vsft = c.vsft;
    // The ROI corners are inclusive, hence the minus one.
    p->i_roi_sx = p->i_roi_sy = 0, p->i_roi_ex = w - 1, p->i_roi_ey = h - 1;
    Rig rig(true, 512, h, static_cast<size_t>(c.col) * c.row * 2);
    uint16_t* src = rig.host<uint16_t>(0);
    FillRandom(src, static_cast<size_t>(c.col) * c.row, 0, c.wdr ? 900 : 1023, 11);
    paf_mpd(p, src);
    EXPECT_TRUE(rig.cl->binning_multi(c.col, c.row, c.col, c.col / 4, c.row, c.col / 4, 1 << c.hbin,
                                      c.hbin, 1 << c.vbin, c.vbin, c.vsft, c.wdr, 2, 1, 3, 2, 2, 0,
                                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, rig.W, 0));
    rig.finish();
    const std::vector<uint16_t> left = rig.read<uint16_t>(1), right = rig.read<uint16_t>(2);
    int differ = 0;
    for (int r = 0; r < h; ++r)
      for (int x = 0; x < w; ++x)
        differ += left[r * rig.W + x] != p->pd_img[0][r][x] || right[r * rig.W + x] != p->pd_img[1][r][x];
    EXPECT_EQ(differ, 0);
    // Guards against both sides having left the last column at zero, which would count as equal.
    EXPECT_NE(left[w - 1], 0);  // the last binned column is written
  }
}

// Level correction: the planes equal the engine's after its correction of a
// binned (MIPI) stream, whose rule shifts the grid gaps by the binning and
// keeps the configured reciprocals. The unity-table case shows that rule:
// gaps 21 and 9 with reciprocals made for them, at binning shifts 1, scale
// 1000 to 212 in both.
TEST_F(Kernels, LevelCorrectionEqualsTheEngine) {
  struct Case {
    const char* name;
    int lut_type, gap_h, gap_v, inv_h, inv_v, crop_on, crop_sx, crop_sy, hbin, vbin;
    bool unity;
  } cases[] = {
      {"table set A, no binning", 0, 21, 9, 3120, 7281, 0, 0, 0, 0, 0, false},
      {"table set B, gaps shifted by the binning", 1, 42, 18, 3120, 7281, 0, 0, 0, 1, 1, false},
      {"binning shifts above 4", 0, 64, 48, 2048, 2730, 0, 0, 0, 5, 6, false},
      {"crop origin on the grid", 0, 6, 7, 10922, 9362, 1, 20, 30, 0, 0, false},
      {"zero gaps", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
      {"unity table, binned gaps", 0, 21, 9, 3120, 7281, 0, 0, 0, 1, 1, true},
  };
  // The plane is wider than the corrected area, 256 against 250, so a mix-up of stride and width
  // would shift the rows and show as differences.
  constexpr int kW = 256, kH = 100, kC = 250;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(true, kW, kH);
    FillRandom(rig.host<uint16_t>(1), kW * kH, 0, 1023, 3);
    FillRandom(rig.host<uint16_t>(2), kW * kH, 0, 1023, 4);
    FillRandom(rig.host<uint32_t>(14), 4 * 143, 800, 1400, 5);
    FillRandom(rig.host<uint32_t>(15), 4 * 143, 600, 1600, 6);
    if (c.unity) {
      // Only set A is made unity, which is the set this case selects. The marked sample is written
      // after the random fill, or the fill would overwrite it.
      std::fill_n(rig.host<uint32_t>(14), 4 * 143, 1024u);
      rig.host<uint16_t>(1)[0] = 1000;
    }
    EngineRecord e;
    sPAFParam* p = e.p.get();
    p->i_mpd_on = 1, p->i_mpd_hbin = c.hbin, p->i_mpd_vbin = c.vbin;
    p->i_alc_lut_type = c.lut_type;
    p->i_alc_gap_h = c.gap_h, p->i_alc_gap_v = c.gap_v;
    p->i_alc_gap_h_inv = c.inv_h, p->i_alc_gap_v_inv = c.inv_v;
    p->i_crop_on = c.crop_on, p->i_crop_sx = c.crop_sx, p->i_crop_sy = c.crop_sy;
    p->roi_size_x = kC, p->roi_size_y = kH;
    for (int set = 0; set < 2; ++set)
      for (int t = 0; t < 2; ++t)
        std::memcpy(p->alc_gain[set][t], rig.host<uint32_t>(14 + set) + 143 * t, 143 * 4);
    for (int img = 0; img < 2; ++img)
      for (int r = 0; r < kH; ++r)
        std::memcpy(p->pd_img[img][r], rig.host<uint16_t>(1 + img) + r * kW, kC * 2);
    paf_alc2dNeon(p);
    EXPECT_TRUE(rig.cl->alc_multi(kC, kH, c.lut_type, c.gap_h, c.gap_v, c.inv_h, c.inv_v, c.crop_on,
                                  c.crop_sx, c.crop_sy, c.hbin, c.vbin, 1, rig.W));
    rig.finish();
    const std::vector<uint16_t> left = rig.read<uint16_t>(1), right = rig.read<uint16_t>(2);
    int differ = 0;
    for (int r = 0; r < kH; ++r)
      for (int x = 0; x < kC; ++x)
        differ += left[r * kW + x] != p->pd_img[0][r][x] || right[r * kW + x] != p->pd_img[1][r][x];
    EXPECT_EQ(differ, 0);
    // At the first sample the shifted gaps 10 and 4 meet reciprocals made for 21 and 9, so the
    // weights come to (10 / 21) x (4 / 9) = 0.2116 instead of 1, and 1000 becomes 212.
    if (c.unity) EXPECT_EQ(left[0], 212);
  }
}

// Saturation counting is the engine's flagging and per-window counting at
// the kernel's fixed levels (the kernel takes no level arguments): the nine
// main-window counters equal the engine's over the same windows.
TEST_F(Kernels, SaturationCountsEqualTheEngineAtTheFixedLevels) {
  constexpr int kW = 32, kH = 16;
  Rig rig(false, kW, kH);
  FillRandom(rig.host<uint16_t>(1), kW * kH, 850, 1023, 7);
  FillRandom(rig.host<uint16_t>(2), kW * kH, 850, 1023, 8);
  // Every fifth sample is set to full scale, in the left plane for even i and the right for odd i,
  // so that the highest level is reached in both planes of each window.
  for (int i = 0; i < kW * kH; i += 5) rig.host<uint16_t>(1 + i % 2)[i] = 1023;
  EngineRecord e;
  sPAFParam* p = e.p.get();
  // The engine's levels are configurable and must be set to the kernel's fixed ones for the counts
  // to be comparable.
  p->i_pafsat_on = 1, p->i_sat_lv1 = 1023, p->i_sat_lv2 = 960, p->i_sat_lv3 = 896;
  p->proc_area[0] = 1, p->proc_area[1] = 0, p->proc_area[2] = 0;
  p->proc_area[3] = kW, p->proc_area[4] = kH;
  for (int k = 0; k < 9; ++k) {
    // The windows overlap and differ in height: each is 7 columns wide and starts 3 further right,
    // so the last spans columns 24 to 30. Engine and kernel get the same inclusive corners.
    const int x0 = 3 * k, y0 = k % 4, x1 = std::min(x0 + 6, kW - 1), y1 = kH - 1 - k % 3;
    rig.set_window(k, x0, y0, x1, y1);
    p->main_win[k] = {x0, y0, x1, y1};
  }
  for (int img = 0; img < 2; ++img)
    for (int r = 0; r < kH; ++r)
      std::memcpy(p->pd_img[img][r], rig.host<uint16_t>(1 + img) + r * kW, kW * 2);
  paf_satu1(p);
  // Zero multi windows, so only the nine main windows are counted.
  EXPECT_TRUE(rig.cl->satu_main(0, rig.W));
  rig.finish();
  const Stat got = rig.stat();
  int differ = 0, counted = 0;
  for (int k = 0; k < 9; ++k)
    for (int b = 0; b < 6; ++b) {
      // The engine keeps 66 values per window in one flat array, the kernel a row per window. The
      // counters are entries 60 to 65 in both: three levels for each of two planes.
      differ += got.stat0[k][60 + b] != p->result[66 * k + 60 + b];
      counted += got.stat0[k][60 + b] > 0;
    }
  EXPECT_EQ(differ, 0);
  // All 54 counters must be above zero, or the equality could rest on counters that neither side
  // touched.
  EXPECT_EQ(counted, 9 * 6);
}

}  // namespace
