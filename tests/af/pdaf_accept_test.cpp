// The PDAF tuning file and the calibration boot through the loaded library.
#include <gtest/gtest.h>
#include <qvlog/capture.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "af/af_test_util.h"
#include "host/af_host.h"

using aftest::CountLines;
using fakehost::AfHost;
using fakehost::AfLibrary;

namespace {

// Drives the loaded library through its public calls and checks the tuning file it writes and the
// phase library flag it logs when the tele camera boots. Each test gets its own temporary folder
// and starts the log capture, since refusals and the boot flag are read back as counts of captured
// lines. The file tests compare the bytes on disk with pinned offsets, and the boot test changes
// calibration words before each boot.
class PdafAccept : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    qvlog::StartCapture();
    // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/qv_pdaf_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    // rmdir removes only an empty folder, so the file has to go first; a test that wrote none just
    // lets this call fail.
    std::remove((dir + "/tuning.bin").c_str());
    rmdir(dir.c_str());
  }
  static bool Exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
  }
  AfLibrary lib;
  std::string dir;
};

INSTANTIATE_TEST_SUITE_P(Platforms, PdafAccept, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "Wrn" : "QC"; });

uint32_t Word(const std::vector<uint8_t>& f, size_t offset) {
  uint32_t v;
  std::memcpy(&v, &f[offset], 4);
  return v;
}

TEST_P(PdafAccept, TuningFileIsTheWideRecord) {
  const std::string path = dir + "/tuning.bin";
  ASSERT_EQ(lib.GenerateTuningBinFile(path.c_str(), 0), 1);
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(f.size(), 752u);
  // The name is 16 characters and fills bytes 688-703, so the string ends only at the zero in byte
  // 704, the first one the next loop checks.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[688])), "H93KV_libQvAf.so");
  for (size_t i = 704; i < 752; ++i) EXPECT_EQ(f[i], 0) << i;
  // The head block: words 13-22 hold the build's values, the rest is zero.
  for (size_t i = 0; i < 168; ++i)
    if (i < 52 || i >= 92) EXPECT_EQ(f[i], 0) << i;
  // The shift binds before the OR: 50 in the low half and 256 in the high half make 16777266.
  EXPECT_EQ(Word(f, 52), 50u | 256u << 16);
  EXPECT_EQ(Word(f, 88), 9u | 7u << 16);
  struct Pin {
    size_t offset;
    uint32_t value;
  };
  // Module words, then main and multi ROI words as the record holds them
  // (the multi Kalman gain and span are exchanged only in the loaded copy).
  const Pin pins[] = {{168, 0},    {172, 84720}, {176, 4320}, {184, 100},  {192, 70},  {240, 216}, {272, 1},
                      {276, 1},    {312, 200},   {356, 205},  {392, 10},   {396, 1},   {476, 0},   {560, 1536},
                      {568, 102},  {572, 500},   {596, 10},   {600, 1},    {680, 1000}, {684, 0}};
  for (const Pin& p : pins) EXPECT_EQ(Word(f, p.offset), p.value) << p.offset;
  // Writing again gives the same file.
  ASSERT_EQ(lib.GenerateTuningBinFile(path.c_str(), 0), 1);
  std::ifstream again(path, std::ios::binary);
  // Comparing whole vectors also compares sizes, so a second write that appended would fail here
  // with 1504 bytes.
  EXPECT_EQ(std::vector<uint8_t>((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), f);
}

TEST_P(PdafAccept, TuningFileRefusals) {
  struct Case {
    const char* name;
    std::string path;
    // A std::string cannot hold a null pointer, so this flag makes the call pass nullptr instead
    // of the path.
    bool null_path;
    int cam;
    const char* log;
  };
  const Case cases[] = {
      {"null path", "", true, 0, "binPath is NULL!!"},
      {"tele camera", dir + "/tuning.bin", false, 1, "Sub Camera Tuning Bin File Open Fail!!"},
      {"missing folder", dir + "/none/tuning.bin", false, 0, "Tuning Bin File Open Fail!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counts below are per case, so lines of the previous case must be gone.
    qvlog::ClearLines();
    EXPECT_EQ(lib.GenerateTuningBinFile(c.null_path ? nullptr : c.path.c_str(), c.cam), 0);
    EXPECT_EQ(CountLines(c.log), 1);
    EXPECT_EQ(CountLines("[VRL_AF_ERR] GenerateTuningBinFile (line"), 1);
    if (!c.null_path) EXPECT_FALSE(Exists(c.path));
  }
}

TEST_P(PdafAccept, ShortWriteIsAFailure) {
  // The device accepts the open and refuses the data: the writer answers 0
  // and leaves the device alone.
  if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(lib.GenerateTuningBinFile("/dev/full", 0), 0);
  // The message tells a failed write from a failed open, which also answers 0.
  EXPECT_EQ(CountLines("Tuning Bin File Write Fail!!"), 1);
  EXPECT_TRUE(Exists("/dev/full"));
}

TEST_P(PdafAccept, TeleBootReportsThePhaseLibrary) {
  AfHost tele(1, GetParam());
  ASSERT_EQ(lib.AfTableLink(tele.func(), tele.ref(), 1), 1);
  struct Case {
    int32_t date;
    int word;
    int32_t value;
    const char* log;
  };
  const Case cases[] = {
      {20190101, 0, 20190101, "g_flag_phase_lib = 1"},
      {20201231, 0, 20201231, "g_flag_phase_lib = 0"},
      {20190101, 12, 9 << 16 | 0, "g_flag_phase_lib = 0"},
      {20190101, 8, 6200 << 16 | 8190, "g_flag_phase_lib = 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    qvlog::ClearLines();
    tele.SetCalibration(GetParam() == 0 ? 300 : 150, 600, 800, c.date);
    // One word is replaced after the calibration is set and before the boot reads it. The last two
    // rows keep the date of the first, which gives flag 1, so their 0 comes from word 12 or word 8
    // alone.
    tele.paf_blob[c.word] = c.value;
    // The boot answers 1 whether the flag is 1 or 0, so only the log line tells the rows apart.
    ASSERT_EQ(lib.BootingInit(1), 1);
    EXPECT_EQ(CountLines(c.log), 1);
  }
}

}  // namespace
