// The rear AF library as the host sees it: loaded with dlopen and driven only
// through its exported entries.
#include <gtest/gtest.h>
#include <qvlog/capture.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "af/af_test_util.h"
#include "host/af_host.h"

using aftest::CountLines;
using aftest::FindLine;
using fakehost::AfHost;
using fakehost::AfLibrary;

namespace {

// Drives the library against two fake hosts and checks return values, the calls the host tables
// recorded, the host values written back and the exact log text. Parameterised tests run once with
// chip type 0 (Wrn) and once with 1 (QC), because the two differ in lens units and in the host
// slot that moves the lens. The order is link, boot, AlgorithmInit, then ExecuteMain per frame.
// Link and boot state can outlast a test within one load, so tests that depend on it ask for it
// first.
class AfApi : public ::testing::TestWithParam<uint32_t> {
 protected:
  // The hosts are built but not linked. Each test links the cameras it needs, because one test
  // depends on the tele camera still being unlinked.
  void SetUp() override {
    qvlog::StartCapture();
    wide = std::make_unique<AfHost>(0, chip());
    tele = std::make_unique<AfHost>(1, chip());
  }
  uint32_t chip() const { return GetParam(); }
  bool wrn() const { return chip() == 0; }
  // Links under the index the host was built with. Tests of null tables or bad indexes call
  // AfTableLink directly instead.
  int Link(AfHost& h) { return lib.AfTableLink(h.func(), h.ref(), h.cam()); }
  AfHost& host(int cam) { return cam == 0 ? *wide : *tele; }
  // Whether the linked camera `cam` booted earlier in this load: the done
  // flag is never cleared, so the not-done line and the refused AF start
  // come only before a camera's first boot of a load.
  bool BootedBefore(int cam) {
    EXPECT_EQ(lib.AfTableLink(host(cam).func(), host(cam).ref(), cam), 1);  // makes it the current camera
    const bool done = lib.CheckBootingInitDone() == 1;
    // The query can log lines of its own, and dropping them lets later counts start at zero. Call
    // this helper before the step whose log is checked, or that log is lost too.
    qvlog::ClearLines();
    return done;
  }

  AfLibrary lib;
  std::unique_ptr<AfHost> wide, tele;
};

INSTANTIATE_TEST_SUITE_P(Platforms, AfApi, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "Wrn" : "QC"; });

TEST_P(AfApi, VersionIs9903) { EXPECT_EQ(lib.GetAfVersion(), 0x9903u); }

// Valid indexes are 0 and 1, so 2 and -1 sit just outside each end. The two good links come last
// and show that a refusal does not block a later link.
TEST_P(AfApi, LinkRefusesNullTablesAndBadCameraIndex) {
  EXPECT_EQ(lib.AfTableLink(nullptr, wide->ref(), 0), 0);
  EXPECT_EQ(lib.AfTableLink(wide->func(), nullptr, 0), 0);
  EXPECT_EQ(lib.AfTableLink(wide->func(), wide->ref(), 2), 0);
  EXPECT_EQ(lib.AfTableLink(wide->func(), wide->ref(), -1), 0);
  EXPECT_EQ(Link(*wide), 1);
  EXPECT_EQ(Link(*tele), 1);
}

TEST_P(AfApi, EntriesForAnUnlinkedCameraAreRefusedWithoutTouchingTables) {
  // Nothing unlinks a camera: once linked it stays linked for the load.
  if (fakehost::LinkedInThisLoad(1)) GTEST_SKIP() << "the tele camera was linked earlier in this load";
  // With wide linked and tele not, an entry that fell back to the linked camera would show up in
  // wide->calls.
  ASSERT_EQ(Link(*wide), 1);
  // 77 is a marker: a refused ManualMove or MoveDefaultPosition must leave the tele lens position
  // as it was.
  tele->v.lens_position = 77;
  EXPECT_EQ(lib.BootingInit(1), 0);
  lib.AlgorithmInit(1);
  lib.ExecuteMain(1);
  lib.ManualMove(300, 1);
  lib.MoveDefaultPosition(1);
  lib.AlgorithmDeinit(1);
  EXPECT_EQ(lib.BootingInit(5), 0);
  lib.ExecuteMain(-3);
  lib.ManualMove(300, 7);
  EXPECT_TRUE(tele->calls.empty());
  EXPECT_TRUE(wide->calls.empty());
  EXPECT_EQ(tele->v.lens_position, 77);
  // Six entries were called for camera 1, and three with the out-of-range indexes 5, -3 and 7.
  EXPECT_GE(CountLines("is not linked"), 6);
  EXPECT_GE(CountLines("invalid camera index"), 3);
  // This covers everything captured since SetUp, so the successful link of the wide camera may not
  // log under another priority or tag either.
  for (const auto& l : qvlog::Lines()) {
    EXPECT_EQ(l.priority, 6);
    EXPECT_EQ(l.tag, "AF_DEBUG");
  }
}

TEST_P(AfApi, BootLogsVersionAndCalibration) {
  ASSERT_EQ(Link(*wide), 1);
  // Platform units: doubled on Wrn.
  const uint32_t k = wrn() ? 2 : 1;
  // Wrn host codes are halved on intake, so 300 there and 150 on QC both print as 150, and one
  // expected text serves both platforms.
  wide->SetCalibration(150 * k, 260 * k, 330 * k);
  wide->cal.add_80 = 200 * k;
  wide->cal.plus_offset = 2;
  wide->cal.minus_offset = 1;
  wide->zoom_rate = 1.25f;
  // Must be read before BootingInit, which sets the done flag and would make every boot look like
  // a repeat.
  const bool first_boot = !BootedBefore(0);
  ASSERT_EQ(lib.BootingInit(0), 1);
  std::ostringstream version;
  version << "[cam_id_0][VRL_EFL] AfLib_BootingInit (line 682) : Rear Version = 0x9903 Chip Type = " << chip()
          << " (0:WRN, 1:QC) \n";
  EXPECT_EQ(FindLine("Rear Version"), version.str());
  std::ostringstream cal;
  cal << "[cam_id_0][VRL_EFL] PrintAfCalData (line 393) : af cal data far: 150, middle: 260, near: 330, add_80: 200, "
         "add_50: 260, plus_offset: 2, minus_offset: 1 *af_cal->zoom_rate(x1000) "
      << (wrn() ? 1250 : 1000) << "\n";
  EXPECT_EQ(FindLine("af cal data far"), cal.str());
  EXPECT_EQ(FindLine("factory_af_flag"),
            "[cam_id_0][factory_af_booting_init] AfLib_BootingInit (line 739) factory_af_flag = 0\n");
  // The first boot notes that booting was not done yet, then completes it.
  EXPECT_EQ(CountLines("Booting Init is not done!!"), first_boot ? 1 : 0);
  EXPECT_EQ(lib.CheckBootingInitDone(), 1);
}

// The zoom rate is read from the calibration record on Wrn only.
TEST(AfApiWrn, HostZoomRateConvertsSafely) {
  AfLibrary lib;
  AfHost wide_host(0, 0);
  AfHost* wide = &wide_host;
  qvlog::StartCapture();
  ASSERT_EQ(lib.AfTableLink(wide->func(), wide->ref(), 0), 1);
  struct Case {
    float zoom;
    const char* printed;
  };
  // NaN must print as 0, and values too large for an int must stop at its limits: 1e30 x 1000
  // gives 2147483647. A plain cast of such floats is undefined in C++.
  const Case cases[] = {{std::nanf(""), "(x1000) 0\n"}, {1e30f, "(x1000) 2147483647\n"}, {-1e30f, "(x1000) -2147483648\n"}};
  for (const Case& c : cases) {
    wide->zoom_rate = c.zoom;
    // Without this the search could return the line of an earlier boot in the loop.
    qvlog::ClearLines();
    ASSERT_EQ(lib.BootingInit(0), 1);
    const std::string line = FindLine("af cal data far");
    EXPECT_NE(line.find(c.printed), std::string::npos) << line;
  }
}

TEST_P(AfApi, BootFailures) {
  struct Case {
    const char* name;
    // A lambda without captures converts to this plain function pointer, so a case must do all its
    // damage through the host it is given.
    void (*prepare)(AfHost&);
    const char* line;
  };
  const Case cases[] = {
      {"chip type 2", [](AfHost& h) { h.v.chip_type = 2; },
       "[VRL_AF_ERR] AllocateCompanionMemory (line 165) : CHIP TYPE ERROR!\n"},
      {"null calibration record", [](AfHost& h) { h.ref()[0] = nullptr; },
       "[VRL_AF_ERR] LinkAfCalData (line 216) : AF Cal pointer is NULL!!"},
      {"null PDAF blob", [](AfHost& h) { h.cal.paf_cal = nullptr; },
       "[VRL_AF_ERR] LinkAfCalData (line 222) : PAF Cal pointer is NULL!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int cam = 0; cam < 2; ++cam) {
      // A new host per case and camera keeps a null pointer or wrong chip type from leaking into
      // the next case.
      AfHost h(cam, chip());
      ASSERT_EQ(lib.AfTableLink(h.func(), h.ref(), cam), 1);
      const bool booted_before = lib.CheckBootingInitDone() == 1;
      // Applied after the link, which must succeed with intact tables. The failure is then
      // BootingInit's own.
      c.prepare(h);
      qvlog::ClearLines();
      EXPECT_EQ(lib.BootingInit(cam), 0);
      EXPECT_EQ(CountLines(c.line), 1) << c.line;
      if (booted_before) continue;  // a failed boot leaves an earlier boot standing
      // Never booted: an AF run start is refused with the not-done line.
      h.v.af_status = 0x55;
      lib.AlgorithmInit(cam);
      // Lines are counted from before the failed boot, so the boot and AlgorithmInit together may
      // log this only once.
      EXPECT_EQ(CountLines("Booting Init is not done!!"), 1);
      EXPECT_EQ(h.v.af_status, 0x55);
    }
  }
}

TEST_P(AfApi, InvalidFarCodePutsCameraIntoFactoryAf) {
  ASSERT_EQ(Link(*wide), 1);
  // Wrn 1100 halves to 550, QC 550 stays: both above 510.
  wide->SetCalibration(wrn() ? 1100 : 550, 500, 600);
  // A bad far code is not a boot failure: the boot still returns 1 and only raises the factory
  // flag.
  ASSERT_EQ(lib.BootingInit(0), 1);
  EXPECT_EQ(FindLine("factory_af_flag"),
            "[cam_id_0][factory_af_booting_init] AfLib_BootingInit (line 739) factory_af_flag = 1\n");
  // The far code became 120: the default position moves there.
  lib.MoveDefaultPosition(0);
  // The replacement code is 120 in 9-bit units, which goes out as 240 on Wrn because the host
  // counts in doubled units.
  EXPECT_EQ(wide->v.lens_position, wrn() ? 240 : 120);
}

TEST_P(AfApi, DefaultPositionMovesOnlyForFarCodesInRange) {
  struct Case {
    uint32_t far_code;  // 9-bit
    bool moves;
  };
  // The range is 82 to 250 with both ends included, so the cases sit on each limit and one code
  // beyond it.
  const Case cases[] = {{81, false}, {82, true}, {250, true}, {251, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.far_code);
    AfHost h(0, chip());
    ASSERT_EQ(lib.AfTableLink(h.func(), h.ref(), 0), 1);
    h.SetCalibration(wrn() ? c.far_code * 2 : c.far_code, 600, 800);
    ASSERT_EQ(lib.BootingInit(0), 1);
    h.v.lens_position = 5;
    // Drops calls made during boot, so the size check below sees the default move alone.
    h.ClearCalls();
    lib.MoveDefaultPosition(0);
    if (!c.moves) {
      EXPECT_TRUE(h.calls.empty());
      EXPECT_EQ(h.v.lens_position, 5);
      continue;
    }
    ASSERT_EQ(h.calls.size(), 1u);
    // Wrn moves the lens through slot 0 with the doubled code as its only argument: far code 82 is
    // sent as 164. QC uses slot 1 and passes entry 73 of the reference table ahead of the plain
    // code.
    if (wrn()) {
      EXPECT_EQ(h.calls[0].slot, 0);
      EXPECT_EQ(h.calls[0].args, (std::vector<int64_t>{c.far_code * 2}));
      EXPECT_EQ(h.v.lens_position, c.far_code * 2);
    } else {
      EXPECT_EQ(h.calls[0].slot, 1);
      EXPECT_EQ(h.calls[0].args,
                (std::vector<int64_t>{reinterpret_cast<int64_t>(h.ref()[73]), static_cast<int64_t>(c.far_code)}));
      EXPECT_EQ(h.v.lens_position, c.far_code);
    }
  }
}

TEST_P(AfApi, ManualMovePassesThePositionUnchanged) {
  ASSERT_EQ(Link(*tele), 1);
  // The camera is linked but not booted, and 700 lies above the 9-bit range. It must arrive
  // without scaling or clamping, so on Wrn it is not doubled as a default move would be.
  lib.ManualMove(700, 1);
  ASSERT_EQ(tele->calls.size(), 1u);
  if (wrn()) {
    EXPECT_EQ(tele->calls[0].slot, 0);
    EXPECT_EQ(tele->calls[0].args, (std::vector<int64_t>{700}));
  } else {
    EXPECT_EQ(tele->calls[0].slot, 1);
    EXPECT_EQ(tele->calls[0].args[1], 700);
  }
  EXPECT_EQ(tele->v.lens_position, 700);
}

TEST_P(AfApi, DeinitWritesTheLearningDataFile) {
  ASSERT_EQ(Link(*wide), 1);
  ASSERT_EQ(lib.BootingInit(0), 1);
  lib.AlgorithmInit(0);
  for (int i = 0; i < 3; ++i) lib.ExecuteMain(0);
  lib.AlgorithmDeinit(0);
  std::ifstream in(QV_AF_LEARNING_FILE, std::ios::binary);
  ASSERT_TRUE(in.good()) << QV_AF_LEARNING_FILE;
  // Read in binary and compared whole, so a trailing newline or terminating zero would fail: the
  // text itself is 31 characters long.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "AF LearningData was not enabled");
  EXPECT_EQ(text.size(), 31u);
}

TEST_P(AfApi, AlgorithmInitLogsModeAndPhaseValidity) {
  ASSERT_EQ(Link(*wide), 1);
  wide->v.af_mode = 3;
  wide->v.wide_pd_validity = 1;
  ASSERT_EQ(lib.BootingInit(0), 1);
  lib.AlgorithmInit(0);
  EXPECT_EQ(FindLine("focus mode"),
            "[cam_id_0][VRL_EFL] AfLib_AlgorithmInit (line 898) focus mode = 3 paf_stats_valid : 1 \n");
}


// The hardware/software PD line and the tele date gate read the stored date
// as the unsigned word it is; the wide gate takes the blob's word as signed.
TEST_P(AfApi, PdafDateWordIsReadUnsignedForThePdLineAndTheTeleGate) {
  ASSERT_EQ(Link(*wide), 1);
  ASSERT_EQ(Link(*tele), 1);
  struct Case {
    int32_t date;
    const char* line;  // wide camera: the PD line
    int wide_valid, tele_valid;
  };
  // Read as unsigned, -5 becomes 4294967291, later than any date, so it selects the hardware line
  // and passes the tele gate. Read as signed it is too early, so the wide gate gives 0. The
  // hardware line starts at 20181101, one day after the last software case. 20170607 is too early
  // for both gates.
  const Case cases[] = {
      {-5, "QCHWPD enabled: paf_cal_data_info = -5 paf_cal_data_info_s = -5\n", 0, 2},
      {20181101, "QCHWPD enabled: paf_cal_data_info = 20181101 paf_cal_data_info_s = 20181101\n", 1, 2},
      {20181031, "QCSWPD enabled: paf_cal_data_info = 20181031 paf_cal_data_info_s = 20181031\n", 1, 2},
      {20170607, "QCSWPD enabled: paf_cal_data_info = 20170607 paf_cal_data_info_s = 20170607\n", 0, 0},
  };
  const uint32_t k = wrn() ? 2 : 1;
  wide->v.wide_pd_validity = 1;
  tele->v.tele_pd.tele_paf_enable = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    wide->SetCalibration(150 * k, 260 * k, 330 * k, c.date);
    tele->SetCalibration(150 * k, 260 * k, 330 * k, c.date);
    // A fresh capture per case is needed, since the PD line of an earlier case would break the
    // zero count for the other kind.
    qvlog::StartCapture();
    ASSERT_EQ(lib.BootingInit(0), 1);
    ASSERT_EQ(lib.BootingInit(1), 1);
    // The third character of the expected text, H or S, selects the tag, the line number in the
    // prefix and the tag that must be absent.
    const std::string tag = c.line[2] == 'H' ? "QCHWPD" : "QCSWPD";
    EXPECT_EQ(FindLine(tag), std::string("[cam_id_0][VRL_EFL] LoadPafCalData (line ") +
                                 (c.line[2] == 'H' ? "454" : "458") + ") " + c.line);
    EXPECT_EQ(CountLines(c.line[2] == 'H' ? "QCSWPD" : "QCHWPD"), 0);
    for (int cam : {0, 1}) {
      qvlog::StartCapture();
      lib.AlgorithmInit(cam);
      // The wide validity is the host word 1 unchanged, while the tele one is the enable word 1
      // doubled to 2.
      EXPECT_NE(FindLine("focus mode").find("paf_stats_valid : " +
                                              std::to_string(cam == 0 ? c.wide_valid : c.tele_valid) + " \n"),
                std::string::npos)
          << cam << ": " << FindLine("focus mode");
    }
  }
}

// The tele validity is twice the host's enable word and only its low 16 bits
// count: an enable word of 0x8001 runs the tele single AF as 0x0001 does.
TEST_P(AfApi, TeleEnableWordCountsByItsLow16Bits) {
  // Twice 0x8001 is 0x10002, whose low 16 bits are 2, the same as twice 0x0001.
  for (uint16_t enable : {0x0001, 0x8001}) {
    SCOPED_TRACE(enable);
    AfHost h(1, chip());
    h.v.af_mode = 0;
    h.v.tele_pd.tele_paf_enable = enable;
    ASSERT_EQ(Link(h), 1);
    ASSERT_EQ(lib.BootingInit(1), 1);
    h.v.lens_position = static_cast<uint16_t>(h.cal.far_code);
    qvlog::StartCapture();
    lib.AlgorithmInit(1);
    EXPECT_EQ(FindLine("focus mode"),
              "[cam_id_1][VRL_EFL] AfLib_AlgorithmInit (line 898) focus mode = 0 paf_stats_valid : 2 \n");
    // Cleared after AlgorithmInit, so only lens moves made by the 20 frames can satisfy the check.
    h.ClearCalls();
    for (int i = 0; i < 20; ++i) lib.ExecuteMain(1);
    EXPECT_FALSE(h.CallsTo(wrn() ? 0 : 1).empty()) << "the search moves the lens";
  }
}

// The exported object-distance model takes any int lens code.
TEST_P(AfApi, ObjectDistanceOfExtremeLensCodesStaysInItsRange) {
  ASSERT_EQ(Link(*wide), 1);
  ASSERT_EQ(Link(*tele), 1);
  ASSERT_EQ(lib.BootingInit(0), 1);
  ASSERT_EQ(lib.BootingInit(1), 1);
  // The cast must match the exported function's real signature, because a symbol lookup carries no
  // type to check it against.
  auto distance = reinterpret_cast<float (*)(int, int)>(lib.Symbol("GetObjectDistanceByLensCode"));
  ASSERT_NE(distance, nullptr);
  for (int cam : {0, 1}) {
    // The int limits would expose arithmetic that overflows before the result is bounded. A NaN
    // result fails as well, since both comparisons are false for it.
    for (int code : {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), -1, 0, 511}) {
      const float d = distance(cam, code);
      EXPECT_GE(d, 0.1f) << cam << " " << code;
      EXPECT_LE(d, 10.0f) << cam << " " << code;
    }
  }
}

}  // namespace
