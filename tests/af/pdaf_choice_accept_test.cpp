// Phase-ROI choice through the loaded library on the fake host: which phase
// result the engine follows (the main window or a grid window), as the host
// sees it in the final phase result (slot 39), the focus-map flags of the
// grid result (entry 64) and the AF ROI of the EXIF AF block (entry 45).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "af_test_util.h"
#include "host/af_host.h"
#include "host/pd_stats.h"

using fakehost::AfHost;
using fakehost::AfLibrary;
using fakehost::GridPd;
using ::testing::ElementsAre;

namespace {

class PhaseChoice : public ::testing::Test {
 protected:
  PhaseChoice() : host(0, 0) {}
  void Boot() {
    host.SetCalibration(200, 800, 800);
    fakehost::WritePdConversionTables(host.paf_blob);
    host.v.wide_pd_validity = 1;
    ASSERT_EQ(lib.AfTableLink(host.func(), host.ref(), 0), 1);
    ASSERT_EQ(lib.BootingInit(0), 1);
    host.v.apex[2] = 1024;
    host.v.apex[3] = 0;
    lib.AlgorithmInit(0);
  }
  void Main(double d) {
    const std::vector<uint8_t> s = fakehost::MainPdStats(d, 0);
    std::memcpy(host.v.pd_stats, s.data(), s.size());
  }
  void Grid(const GridPd& w) {
    for (int i = 0; i < 117; ++i) fakehost::WriteMipiWindow(host.v.mipi_stats, i, w);
  }
  void Frames(int lens, int n = 3) {
    for (int i = 0; i < n; ++i) {
      host.v.lens_position = static_cast<uint16_t>(lens * 2);
      lib.ExecuteMainMipi(0);
      lib.ExecuteMain(0);
    }
  }
  std::vector<uint16_t> Final() const {
    const auto c = host.CallsTo(39);
    return c.empty() ? std::vector<uint16_t>{} : aftest::U16Words(c.back().data);
  }
  uint16_t Word(const uint8_t* p, int offset) const {
    uint16_t v;
    std::memcpy(&v, p + offset, 2);
    return v;
  }
  std::vector<uint16_t> ExifRoi() const {
    return {Word(host.v.exif, 848), Word(host.v.exif, 850), Word(host.v.exif, 852), Word(host.v.exif, 854)};
  }
  uint16_t Focused(int i) const { return Word(host.v.phase_b, 4 + 104 * (i / 13) + 8 * (i % 13) + 6); }
  AfLibrary lib;
  AfHost host;
};

TEST_F(PhaseChoice, Explore) {
  Boot();
  Main(0.5);
  host.v.multi_window = 1;
  for (double d : {0.25, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, -1.0, -1.5, -2.0, -2.5, -3.0})
    for (int sc : {0, 250}) {
      Grid({d, 400, 0, static_cast<uint8_t>(sc), true});
      Frames(200);
      printf("d %g sc %d: ", d, sc);
      for (auto w : Final()) printf("%d ", w);
      printf("\n");
    }
}

}  // namespace
