// Cross-check of the GPU library's kernels against the software correlation
// engine, stage by stage through the bench's dumps and comparisons, on a
// table of fixture frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "bench_stages.h"
#include "opencl_device.h"

namespace {

// MIPI stream layout: each group of four samples holds left, right, left,
// right of one phase pixel pair.
void SetPair(BenchFrame& f, int row, int q, uint16_t left, uint16_t right) {
  uint16_t* s = &f.stream[static_cast<size_t>(row) * f.cols + 4 * q];
  s[0] = s[2] = left;
  s[1] = s[3] = right;
}

double Texture(double x, int row) { return 480 + 300 * std::sin(x * 0.37 + row * 0.2) + 120 * std::sin(x * 1.3); }

struct Fixture {
  const char* name;
  int cols, rows, hbin, vbin, vsft, wdr;
  int shift;     // right image = left image moved by this many phase pixels
  enum Kind { kUniform, kTexture, kSaturated, kExtreme } kind;
  int roi_x = 0, roi_y = 0;    // ROI origin on the binned planes
  int crop_x = 0, crop_y = 0;  // crop origin (crop on when not 0, 0)
};

BenchFrame Make(const Fixture& c) {
  BenchFrame f;
  f.cols = c.cols, f.rows = c.rows, f.hbin = c.hbin, f.vbin = c.vbin, f.vsft = c.vsft, f.wdr = c.wdr;
  f.roi_sx = c.roi_x, f.roi_sy = c.roi_y;
  f.crop_on = c.crop_x != 0 || c.crop_y != 0, f.crop_sx = c.crop_x, f.crop_sy = c.crop_y;
  f.wdr_coef_long = 3, f.wdr_shft_long = 1, f.wdr_coef_short = 5, f.wdr_shft_short = 2;
  f.gap_h = 20, f.gap_v = 4, f.gap_h_inv = 65536 / (20 >> std::min(c.hbin, 4)),
  f.gap_v_inv = 65536 / std::max(4 >> std::min(c.vbin, 4), 1);
  std::mt19937 rng(c.cols * 31 + c.shift);
  for (int t = 0; t < 2; ++t)
    for (auto& g : f.lut[t]) g = 700 + rng() % 700;
  f.stream.assign(static_cast<size_t>(c.cols) * c.rows, 0);
  for (int r = 0; r < c.rows; ++r)
    for (int q = 0; q < c.cols / 4; ++q) {
      uint16_t l = 0, rt = 0;
      switch (c.kind) {
        case Fixture::kUniform: l = rt = 512; break;
        case Fixture::kTexture:
          l = static_cast<uint16_t>(Texture(q, r));
          rt = static_cast<uint16_t>(Texture(q + c.shift, r));
          break;
        case Fixture::kSaturated:
          l = static_cast<uint16_t>(std::min<int>(880 + rng() % 200, 1023));
          rt = static_cast<uint16_t>(q % 5 == 0 ? 1023 : 890 + rng() % 140);
          break;
        case Fixture::kExtreme:
          l = (q + r) % 2 ? 0xFFFF : 0;
          rt = (q + r) % 3 ? 1023 : 0x8000;
          break;
      }
      SetPair(f, r, q, l, rt);
    }
  return f;
}

class CrossCheck : public testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_OPENCL_DEVICE();
    char tmpl[] = "/tmp/paf_cross_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    if (!dir_.empty() && chdir("/") == 0) std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

TEST_F(CrossCheck, KernelStagesEqualTheEngineBitForBit) {
  const Fixture fixtures[] = {
      {"uniform", 512, 16, 1, 1, 1, 0, 0, Fixture::kUniform},
      {"texture shift -3", 1008, 24, 0, 0, 0, 0, -3, Fixture::kTexture},
      {"texture shift -2", 1008, 24, 1, 0, 0, 0, -2, Fixture::kTexture},
      {"texture shift -1", 1008, 24, 0, 1, 1, 0, -1, Fixture::kTexture},
      {"texture shift 0", 1008, 24, 1, 1, 1, 0, 0, Fixture::kTexture},
      {"texture shift +1", 1008, 24, 2, 1, 2, 0, 1, Fixture::kTexture},
      {"texture shift +2", 2008, 24, 1, 1, 1, 0, 2, Fixture::kTexture},
      {"texture shift +3", 2000, 24, 2, 0, 0, 0, 3, Fixture::kTexture},
      {"saturated", 1008, 24, 0, 0, 0, 0, 0, Fixture::kSaturated},
      {"saturated, WDR", 1008, 24, 1, 1, 1, 1, 0, Fixture::kSaturated},
      {"extreme values (0, 0x8000, 0xFFFF)", 1008, 24, 0, 0, 0, 0, 0, Fixture::kExtreme},
      {"extreme values, 4 x 4 binning", 2016, 48, 2, 2, 2, 0, 0, Fixture::kExtreme},
      {"extreme values, WDR", 1008, 24, 1, 1, 0, 1, 0, Fixture::kExtreme},
      // The engine's images start at the ROI origin and its level-correction
      // grid adds that origin; the kernels' planes hold the whole stream and
      // their windows are in plane coordinates.
      {"texture shift +1, ROI origin (4, 2)", 1008, 24, 0, 0, 0, 0, 1, Fixture::kTexture, 4, 2},
      {"saturated, ROI origin (4, 2), 2 x 2 binning", 1008, 24, 1, 1, 1, 0, 0, Fixture::kSaturated, 4, 2},
      {"texture shift -2, ROI origin (17, 5), crop (3, 1)", 2008, 24, 1, 0, 0, 0, -2, Fixture::kTexture, 17, 5,
       3, 1},
      {"extreme values, WDR, ROI origin (4, 2)", 1008, 24, 1, 1, 0, 1, 0, Fixture::kExtreme, 4, 2},
      {"crop (5, 2) alone", 1008, 24, 0, 0, 0, 0, 0, Fixture::kTexture, 0, 0, 5, 2},
  };
  for (const Fixture& c : fixtures) {
    SCOPED_TRACE(c.name);
    const BenchFrame f = Make(c);
    testing::internal::CaptureStdout();
    const BenchResult result = RunBenchStages(f, false);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, kBenchMatch) << out;
    std::istringstream lines(out);
    int stages = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("cmp : ", 0) != 0) continue;
      ++stages;
      EXPECT_NE(line.find("match"), std::string::npos) << line;
    }
    // Input, binning (2), saturation of the main windows and the cells,
    // level correction (2), the two statistics texts; with the ROI at the
    // plane origin also filters (3 bands x 2), planes (3), main-window
    // records (3) and cell records (3).
    const bool at_origin = c.roi_x == 0 && c.roi_y == 0;
    EXPECT_EQ(stages, at_origin ? 24 : 9) << out;
    if (!at_origin || c.kind != Fixture::kTexture || c.shift % (1 << c.hbin) != 0) continue;
    // Both found the fixture's displacement: band 0 of the centre window
    // has its minimum at index 4 - shift (in binned pixels).
    std::ifstream records("./output/11_phase00.bin", std::ios::binary);
    uint16_t rec[9][10] = {};
    ASSERT_TRUE(records.read(reinterpret_cast<char*>(rec), sizeof rec));
    EXPECT_EQ(rec[4][9] >> 8, 4 - c.shift / (1 << c.hbin));
  }
}

// i_xcor_on and i_b2_en choose the compared stages, as in the reference
// comparison's table.
TEST_F(CrossCheck, CorrelationSettingsChooseTheComparedStages) {
  const struct {
    bool xcor;
    int bands, stages;
    const char* last_band;
  } cases[] = {{false, 3, 9, nullptr}, {true, 2, 19, "XCOR ACC MS_B1"}, {true, 3, 24, "XCOR ACC MS_B2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stages);
    BenchFrame f = Make({"texture", 1008, 24, 0, 0, 0, 0, 1, Fixture::kTexture});
    f.xcor = c.xcor, f.bands = c.bands;
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunBenchStages(f, false), kBenchMatch);
    const std::string out = testing::internal::GetCapturedStdout();
    int stages = 0;
    for (size_t at = out.find("cmp : "); at != std::string::npos; at = out.find("cmp : ", at + 1)) ++stages;
    EXPECT_EQ(stages, c.stages) << out;
    EXPECT_EQ(out.find("FILTER") != std::string::npos, c.xcor) << out;
    if (c.last_band) EXPECT_NE(out.find(c.last_band), std::string::npos) << out;
    EXPECT_EQ(out.find("Band 2") != std::string::npos, c.bands == 3 && c.xcor) << out;
  }
}

// Shifts the engine's frame entry would refuse are refused before any stage
// runs (its stage functions would shift past the word).
TEST_F(CrossCheck, ShiftsOutsideTheEngineRangeAreRefused) {
  const struct {
    const char* what;
    int vsft, shft_long, shft_short;
  } cases[] = {{"vertical 16", 16, 0, 0}, {"vertical -1", -1, 0, 0}, {"WDR long 40", 0, 40, 0},
               {"WDR short -1", 0, 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BenchFrame f = Make({"texture", 1008, 24, 1, 1, 1, 1, 0, Fixture::kTexture});
    f.vsft = c.vsft, f.wdr_shft_long = c.shft_long, f.wdr_shft_short = c.shft_short;
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunBenchStages(f, false), kBenchError);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("outside"), std::string::npos);
  }
}

TEST_F(CrossCheck, SeededDifferencePrintsTheFirstDifferingSample) {
  const BenchFrame f = Make({"texture", 1008, 24, 1, 1, 1, 0, 1, Fixture::kTexture});
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunBenchStages(f, true), kBenchDiffer);
  const std::string out = testing::internal::GetCapturedStdout();
  // Phase images of 126 columns: sample (1, 1) is sample 127, byte 254.
  EXPECT_NE(out.find("cmp : MPD L_MPD        err : (0x000000FE) (1,1) 0x"), std::string::npos) << out;
  EXPECT_NE(out.find("cmp : MPD R_MPD        match"), std::string::npos) << out;
}

}  // namespace
