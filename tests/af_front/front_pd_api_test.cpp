// Front phase results through the exported entries, as a host drives them:
// the companion buffers and their hooks, the PD steps after a failed boot,
// the Wrn hand-over and host records, and the tuning-record file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../af_shared/pdaf_fixture.h"
#include "host/front_af_host.h"
#include "qvlog/capture.h"

namespace {

using fakehost::FrontAfHost;
using fakehost::FrontAfLibrary;

bool Logged(const std::string& text) {
  for (const qvlog::Line& l : qvlog::Lines())
    if (l.text.find(text) != std::string::npos && l.tag == "FRONT_AF_DEBUG" && l.priority == 6) return true;
  return false;
}

struct Camera {
  explicit Camera(uint32_t chip) : host(chip) {
    host.SetCalibration(240, 700);
    EXPECT_EQ(lib.AfTableLink(host.func(), host.ref()), 1);
  }
  // Camera start and the three frames of the filter start-up delay.
  void Start() {
    lib.AlgorithmInit();
    for (int i = 0; i < 3; ++i) lib.ExecuteMain();
  }
  FrontAfLibrary lib;
  FrontAfHost host;
};

std::vector<int64_t> Arg(const std::vector<fakehost::FrontCall>& calls, size_t k) {
  std::vector<int64_t> out;
  for (const fakehost::FrontCall& c : calls) out.push_back(c.args.at(k));
  return out;
}

TEST(FrontPdApi, WrnBootAllocatesTheFiveBlocksBeforeReadingTheCalibration) {
  Camera cam(0);
  cam.host.ref()[0] = nullptr;  // the boot fails at the calibration, after the allocation
  qvlog::StartCapture();
  EXPECT_EQ(cam.lib.BootingInit(), 0);
  EXPECT_TRUE(Logged("AF Cal pointer is NULL!!"));
  EXPECT_EQ(Arg(cam.host.CallsTo(40), 0), (std::vector<int64_t>{112, 3104, 872, 1236, 77}));
  const std::vector<int64_t> first = Arg(cam.host.CallsTo(40), 1);
  EXPECT_TRUE(cam.host.CallsTo(41).empty());

  // A second boot releases the first blocks before it allocates again.
  cam.host.ref()[0] = &cam.host.cal;
  cam.host.calls.clear();
  ASSERT_EQ(cam.lib.BootingInit(), 1);
  EXPECT_EQ(Arg(cam.host.CallsTo(41), 0), first);
  ASSERT_EQ(cam.host.calls.size() >= 10, true);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(cam.host.calls[i].slot, 41);
  const std::vector<int64_t> second = Arg(cam.host.CallsTo(40), 1);

  cam.Start();
  cam.host.calls.clear();
  cam.lib.AlgorithmDeinit();
  EXPECT_EQ(Arg(cam.host.CallsTo(41), 0), second);
  EXPECT_TRUE(cam.host.CallsTo(40).empty());
}

// Whichever block the host cannot give, the boot fails; frames still run
// (the boot was entered) but no PD step reads the missing buffers, and the
// deinit returns exactly the blocks obtained.
TEST(FrontPdApi, AFailedAllocationFailsTheBootAndTheFramesSkipThePdSteps) {
  for (int failing = 1; failing <= 5; ++failing) {
    Camera cam(0);
    cam.host.fail_allocation_at = failing;
    cam.host.v.paf_stats_valid = 1;
    cam.host.v.phase_result[0] = 0xBEEF;
    qvlog::StartCapture();
    EXPECT_EQ(cam.lib.BootingInit(), 0) << failing;
    EXPECT_TRUE(Logged("[cam_id_0][VRL_AF_ERR] Front_AllocateCompanionMemoryWrn (line")) << failing;
    EXPECT_TRUE(Logged("WRN Memory Allocation Fail!!")) << failing;
    EXPECT_TRUE(Logged("Memory Allocation ERROR!")) << failing;
    EXPECT_EQ(cam.host.CallsTo(40).size(), 5u) << failing;
    cam.Start();
    for (int i = 0; i < 3; ++i) {
      cam.lib.ExecuteMain();
      cam.lib.ExecuteMainMipi();
    }
    EXPECT_TRUE(cam.host.CallsTo(42).empty()) << failing;
    EXPECT_EQ(cam.host.v.phase_result[0], 0xBEEF) << failing;
    cam.host.calls.clear();
    cam.lib.AlgorithmDeinit();
    EXPECT_EQ(cam.host.CallsTo(41).size(), 4u) << failing;
  }
}

TEST(FrontPdApi, QcBuffersComeFromTheCAllocatorAndNoPhaseRecordIsWritten) {
  Camera cam(1);
  cam.host.v.paf_stats_valid = 1;
  cam.host.v.phase_result[0] = 0xBEEF;
  cam.host.v.phase_multi_result[0] = 0xEE;
  for (int boot = 0; boot < 2; ++boot) {  // a second boot frees the first blocks
    ASSERT_EQ(cam.lib.BootingInit(), 1);
    cam.Start();
    for (int i = 0; i < 3; ++i) {
      cam.lib.ExecuteMain();
      cam.lib.ExecuteMainMipi();
    }
  }
  cam.lib.AlgorithmDeinit();
  EXPECT_TRUE(cam.host.CallsTo(40).empty());
  EXPECT_TRUE(cam.host.CallsTo(41).empty());
  EXPECT_EQ(cam.host.v.phase_result[0], 0xBEEF);
  EXPECT_EQ(cam.host.v.phase_multi_result[0], 0xEE);
}

// Wrn frames with valid PD statistics: the hand-over through slot 42 and
// the host records, before the PDAF processing has filled any result.
TEST(FrontPdApi, WrnFramesHandTheWindowToTheHost) {
  struct Case {
    uint32_t af_mode;
    int window;
  } cases[] = {{7, 78},   // movie touch: the main window
               {3, 38}};  // continuous AF, weak main window, empty grid: the grid centre
  for (const Case& c : cases) {
    Camera cam(0);
    cam.host.v.crop_width = 3648;
    cam.host.v.crop_height = 2736;
    cam.host.v.paf_stats_valid = 1;
    cam.host.v.af_mode = c.af_mode;
    ASSERT_EQ(cam.lib.BootingInit(), 1);
    cam.Start();
    cam.host.calls.clear();
    cam.lib.ExecuteMainMipi();
    cam.lib.ExecuteMain();
    const std::vector<fakehost::FrontCall> calls = cam.host.CallsTo(42);
    ASSERT_EQ(calls.size(), 1u) << c.af_mode;
    uint16_t record[4];
    std::memcpy(record, reinterpret_cast<const void*>(calls[0].args[0]), sizeof record);
    EXPECT_EQ(record[3], c.window) << c.af_mode;
    EXPECT_EQ(cam.host.v.phase_result[4], 1023) << c.af_mode;  // largest Wrn code at byte 8
    uint16_t header[6];
    std::memcpy(header, cam.host.v.phase_multi_result, sizeof header);
    EXPECT_EQ(header[0], 11);
    EXPECT_EQ(header[1], 7);
    // The host's blocks came uncleared; the library cleared them before use.
    EXPECT_EQ(header[3], 0);  // goal of window 0
    EXPECT_EQ(header[4], 0);  // its reliability
  }
}

// The boot initialises the PDAF module when the calibration's PAF date
// allows it, and every PD frame runs the module's main-window step. The
// camera start's companion windows give the main window its geometry, so the
// module measures the ROI: on a blob without conversion cells the band-0
// signal is weak (PafMode 1, reliability 1); without a module the step
// answers a zero result.
TEST(FrontPdApi, BootInitialisesThePdafModuleAndFramesRunItsMainStep) {
  struct Case {
    int32_t paf_date;
    uint16_t paf_mode, goal_x2, reliability;
  } cases[] = {{20190101, 1, 60, 1}, {20170101, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paf_date);
    Camera cam(0);
    cam.host.SetCalibration(240, 700, c.paf_date);
    cam.host.v.paf_stats_valid = 1;
    cam.host.v.af_mode = 3;
    const std::vector<uint8_t> stats = pdaftest::MainStats(4, 4);
    std::memcpy(cam.host.v.spi_stats, stats.data(), stats.size());
    ASSERT_EQ(cam.lib.BootingInit(), 1);
    cam.Start();
    cam.lib.ExecuteMainMipi();
    cam.lib.ExecuteMain();
    EXPECT_EQ(cam.host.v.phase_result[0], c.paf_mode);
    EXPECT_EQ(cam.host.v.phase_result[1], c.goal_x2);
    EXPECT_EQ(cam.host.v.phase_result[2], c.reliability);
  }
}

// The camera start sets the companion windows, so the module measures the
// SPI records of the scene: entry 60 carries the goal the records put the
// subject at (doubled), the lens at 100, on the first frames of continuous AF.
TEST(FrontPdApi, SpiSceneGoalReachesEntry60) {
  for (int goal : {150, 250, 60}) {
    SCOPED_TRACE(goal);
    Camera cam(0);
    cam.host.SetCalibration(200, 600);
    fakehost::FrontAfScene scene(cam.host, {fakehost::FvCurve::kV, goal, 1000000, 200});
    scene.SetPdGoal(goal);
    cam.host.v.af_mode = 1;
    cam.host.v.apex[2] = 1024;
    cam.host.v.apex[3] = 500;
    cam.host.v.lens_position = 2 * 100;
    ASSERT_EQ(cam.lib.BootingInit(), 1);
    cam.Start();
    scene.Update();
    cam.lib.ExecuteMain();
    EXPECT_EQ(cam.host.v.phase_result[1], 2 * goal);
  }
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
uint32_t Word(const std::vector<uint8_t>& f, size_t offset) {
  uint32_t v;
  std::memcpy(&v, &f[offset], 4);
  return v;
}

TEST(FrontPdApi, TuningFileIsTheFrontRecord) {
  FrontAfLibrary lib;
  qvlog::StartCapture();
  EXPECT_EQ(lib.GenerateTuningBinFile(nullptr), 0);
  EXPECT_TRUE(Logged("binPath is NULL!!"));

  char dir[] = "/tmp/front_tuning_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/tuning.bin";
  ASSERT_EQ(lib.GenerateTuningBinFile(path.c_str()), 1);
  const std::vector<uint8_t> f = ReadFile(path);
  std::remove(path.c_str());
  rmdir(dir);
  ASSERT_EQ(f.size(), 772u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[708])), "H93KV_libQvAf.so");
  for (size_t i = 708 + 16; i < 772; ++i) EXPECT_EQ(f[i], 0) << i;
  struct Pin {
    size_t offset;
    uint32_t value;
  } pins[] = {
      {52, 50 | 64u << 16},  {88, 7 | 7u << 16},  // head words 13 and 22
      {168, 0}, {172, 84720}, {176, 3260}, {180, 1000}, {184, 200}, {188, 500}, {192, 70},  // module words 0-6
      {204, 456}, {260, 191}, {264, 1}, {288, 3}, {292, 1},                                // sensor modes and after
      {296, 1}, {376, 308}, {384, 308}, {412, 10}, {416, 1}, {496, 0},                      // main block
      {592, 3000}, {612, 400}, {616, 10}, {620, 1}, {700, 1000}, {704, 0},                  // multi block
  };
  for (const Pin& p : pins) EXPECT_EQ(Word(f, p.offset), p.value) << p.offset;
}

TEST(FrontPdApi, TuningFileWriteFailureAnswersZero) {
  FrontAfLibrary lib;
  qvlog::StartCapture();
  EXPECT_EQ(lib.GenerateTuningBinFile("/dev/full"), 0);
  EXPECT_TRUE(Logged("Tuning Bin File Write Fail!!"));
  EXPECT_EQ(lib.GenerateTuningBinFile("/nonexistent-dir/tuning.bin"), 0);
  EXPECT_TRUE(Logged("Tuning Bin File Open Fail!!"));
}

}  // namespace
