// Front exposure objects over a library started in-process, on an EV program
// of the test's own: the program's factors, the exposure modes and limits,
// the flicker step, the capture flags and the main-flash condition.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ae_framework.h"
#include "qvae_api.h"

namespace {

using namespace QvAe;

// The three words of a point give its EV as av + tv + 1280 - sv. The third point of kProgram is
// 512 + 1024 + 1280 - 768 = 2048, and the expected values in these tests follow from the same sum.
struct SPt {
  int16_t av, tv, sv;
};

// Three points: EV 768, 1536 (Tv rises from the first), 2048 (only Sv
// falls from the second). Minimum Sv 1100.
constexpr SPt kProgram[] = {{512, 256, 1280}, {512, 1024, 1280}, {512, 1024, 768}};
// UseProgram writes this into header word 6 of the table; the low-light code rows choose their Sv
// values around it.
constexpr int16_t kSvMin = 1100;

// Each test starts the library on its own buffer and then works on the library's objects through
// the raw pointers kept here. They hold from the init in SetUp until TearDown destroys the
// library. What a test writes through them is input to the next call, so the order of writes and
// calls within a test matters.
class FrontExposure : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library gets only an address and a size, so the vector must not be resized or moved
    // before TearDown. As a member it also outlives that call.
    ASSERT_EQ(QvAeResource_Init(reinterpret_cast<uint64_t>(buffer.data()), buffer.size()), 0);
    st = CContext::GetInstance()->Current();
    ASSERT_NE(st, nullptr);
    v = &st->m_values;
    scene = CSceneKeeper::GetInstance()->m_psArea;
    e = CParamKeeper::GetInstance()->GetExposureProperty();
    mp = CParamKeeper::GetInstance()->GetMeteringProperty();
    debug = CContext::GetInstance()->CurrentDebugInfo();
    entry = CParamKeeper::GetInstance()->GetAeEntry();
    // A neutral start: no Sv offset, exposure mode 0, no manual ISO, no flicker step, flash mode 0
    // and no frame-rate limit. A test then sets only what it varies.
    e->svOffset = 0;
    e->exposureMode = 0;
    e->manualIsoFlag = 0;
    e->flickerMode = 0;
    e->flashMode = 0;
    e->frameRateLimitEnable = 0;
    UseProgram(kProgram, 3);
    st->m_metering.UpdateParameter();
  }
  void TearDown() override { QvAeResource_Destory(); }

  // Every table of the scene becomes the given program.
  void UseProgram(const SPt* pts, int n) {
    // Eight header words come first, of which only the point count (word 0) and the minimum Sv
    // (word 6) are filled. Four words per point follow, the last one 0, so three points make 8 + 3
    // * 4 = 20 words.
    table.assign(8, 0);
    table[0] = static_cast<uint16_t>(n);
    table[6] = static_cast<uint16_t>(kSvMin);
    for (int i = 0; i < n; ++i) {
      table.push_back(static_cast<uint16_t>(pts[i].av));
      table.push_back(static_cast<uint16_t>(pts[i].tv));
      table.push_back(static_cast<uint16_t>(pts[i].sv));
      table.push_back(0);
    }
    header = SEvpSceneHeader{};
    scene->evProgram.m_pSceneHeader = &header;
    // The pointers are taken only after the last push_back, which can move the vector's storage.
    // The table and the header are members because the scene still points at them after this
    // method returns.
    for (const uint16_t*& t : scene->evProgram.m_pTables) t = table.data();
    CSceneKeeper::GetInstance()->MakeEvProgram(0);
  }
  // Tests ask for the program again for each case, so that the rewrite made by one exposure mode
  // does not show in the next one.
  CEvProgram* Program() { return CSceneKeeper::GetInstance()->MakeEvProgram(0); }
  CExposure& Live() { return v->exposure[CExposure::kLiveview]; }
  void Diagram(int32_t d) { v->expDiagram = d; }
  void Flash(int32_t f) { CContext::GetInstance()->SetZornaFlashState(static_cast<EFlashState>(f)); }

  std::vector<uint8_t> buffer = std::vector<uint8_t>(16712);
  std::vector<uint16_t> table;
  SEvpSceneHeader header{};
  CState* st = nullptr;
  SStateValues* v = nullptr;
  SAeSceneArea* scene = nullptr;
  SExposureProperty* e = nullptr;
  SMeteringProperty* mp = nullptr;
  SAeDebugInfo* debug = nullptr;
  SAeEntry* entry = nullptr;
};

// ---- EV program ----

TEST_F(FrontExposure, ProgramFactorsClampAtTheEndsAndInterpolateByTheDifferingWord) {
  struct SCase {
    int16_t ev, offset;
    int16_t av, tv, sv, outEv;
    int32_t over, under;
  };
  // Between two points the word that differs takes up the distance in EV. EV 1000 is 232 above the
  // first point, so Tv is 256 + 232 = 488; EV 1800 is 264 above the second, so Sv is 1280 - 264 =
  // 1016. With offset 100 the look-up runs at 1100 and gives Tv 588, and the offset is taken off
  // again for the reported EV of 1000.
  const SCase cases[] = {
      {500, 0, 512, 256, 1280, 768, 0, 1},      // below the first point
      {768, 0, 512, 256, 1280, 768, 0, 1},      // at the first point
      {1000, 0, 512, 488, 1280, 1000, 0, 0},    // Tv differs: Tv moves
      {1800, 0, 512, 1024, 1016, 1800, 0, 0},   // only Sv differs: Sv moves
      {2048, 0, 512, 1024, 768, 2048, 1, 0},    // at the last point
      {3000, 0, 512, 1024, 768, 2048, 1, 0},    // above the last point
      {1000, 100, 512, 588, 1280, 1000, 0, 0},  // the Sv offset shifts the look-up, not the EV
      {500, 100, 512, 256, 1280, 668, 0, 1},
      // 16-bit arithmetic: the shifted EV wraps to far below the program.
      {32767, 100, 512, 256, 1280, 668, 0, 1},
  };
  for (const SCase& c : cases) {
    e->svOffset = c.offset;
    SExposureFactors f{};
    EXPECT_EQ(Program()->GetExposureFactors(&f, c.ev), 0);
    EXPECT_EQ(f.av, c.av) << c.ev << "/" << c.offset;
    EXPECT_EQ(f.tv, c.tv) << c.ev << "/" << c.offset;
    EXPECT_EQ(f.sv, c.sv) << c.ev << "/" << c.offset;
    EXPECT_EQ(f.ev, c.outEv) << c.ev << "/" << c.offset;
    EXPECT_EQ(f.over, c.over) << c.ev << "/" << c.offset;
    EXPECT_EQ(f.under, c.under) << c.ev << "/" << c.offset;
  }
}

TEST_F(FrontExposure, EachExposureModeRewritesTheProgramBeforeTheLookUp) {
  struct SCase {
    int32_t mode, manualIso;
    int16_t av, tv, sv;  // the manual values
    SPt out;
  };
  // Manual ISO 1536 moves the points to EV 512, 1280 and 1280, so target 1000 gives Tv 256 + 488 =
  // 744. In the rows of modes 1 to 4 the rewritten first point lies above 1000, for example 768 +
  // 256 = 1024 with manual Av, so the look-up clamps to that first point.
  const SCase cases[] = {
      {0, 0, 0, 0, 1536, {512, 488, 1280}},   // the program (hysteresis width 0)
      {0, 1, 0, 0, 1536, {512, 744, 1536}},   // manual ISO: every Sv
      {1, 0, 768, 0, 0, {768, 256, 1280}},    // manual Av
      {2, 0, 0, 600, 0, {512, 600, 1280}},    // manual Tv
      {3, 0, 0, 700, 1280, {512, 700, 1280}}, // manual Tv and Sv
      {4, 0, 0, 0, 1024, {512, 256, 1024}},   // other modes: manual Sv
  };
  for (const SCase& c : cases) {
    e->exposureMode = c.mode;
    e->manualIsoFlag = c.manualIso;
    e->manualAv = c.av;
    e->manualTv = c.tv;
    e->manualSv = c.sv;
    CExposure x{};
    x.SetTargetEv(1000);
    x.calcExposureFactors(Program(), 0);
    EXPECT_EQ(x.m_factors.av, c.out.av) << c.mode;
    EXPECT_EQ(x.m_factors.tv, c.out.tv) << c.mode;
    EXPECT_EQ(x.m_factors.sv, c.out.sv) << c.mode;
  }
}

TEST_F(FrontExposure, TheFrameRateLimitRaisesTvAndSvTogether) {
  e->frameRateMinTvLimit = 600;
  struct SCase {
    int32_t enable, mode, type;
    int16_t tv, sv;
  };
  // The program gives Tv 488 at EV 1000. Raising it to the limit of 600 adds 112, and Sv gains the
  // same 112 to reach 1392, which leaves the EV at 1000. The still type keeps the zeros of the
  // fresh object.
  const SCase cases[] = {
      {0, 0, CExposure::kTypeLiveview, 488, 1280},
      {1, 0, CExposure::kTypeLiveview, 600, 1392},
      {1, 0, CExposure::kTypeNoFlash, 600, 1392},
      {1, 3, CExposure::kTypeLiveview, 1024, 1280},  // manual exposure keeps its pair
      {1, 0, CExposure::kTypeStill, 0, 0},           // not a live-view type: untouched
  };
  e->manualTv = 1024;
  e->manualSv = 1280;
  for (const SCase& c : cases) {
    e->frameRateLimitEnable = c.enable;
    e->exposureMode = c.mode;
    CExposure x{};
    x.m_eType = c.type;
    x.SetTargetEv(1000);
    x.CalcLiveviewExposureFactors();
    EXPECT_EQ(x.m_factors.tv, c.tv) << c.enable << c.mode << c.type;
    EXPECT_EQ(x.m_factors.sv, c.sv) << c.enable << c.mode << c.type;
  }
  e->frameRateLimitEnable = 0;
  e->exposureMode = 0;
  // The last program point is the ceiling, so 3000 comes back as 2048, while 1200 lies between the
  // end points and passes unchanged.
  EXPECT_EQ(CExposure::ClipLiveviewEv(CExposure::kTypeLiveview, 3000, 3000), 2048);
  EXPECT_EQ(CExposure::ClipLiveviewEv(CExposure::kTypeLiveview, 1200, 0), 1200);
}

// The step goes up to the next table value and adds the same amount to Sv, which keeps the EV: 600
// becomes 613 with Sv 1013, and 1500 becomes 1701 with Sv 1201. Diagrams 34 and 37 hold the 1500
// that would make the long jump to 1701, yet in diagram 37 a Tv of 600 still moves.
TEST_F(FrontExposure, FlickerStepWithTheDiagramHoldOfDiagrams34And37) {
  struct SCase {
    int32_t flicker, mode, diagram;
    int16_t tv, outTv, outSv;
  };
  // 50 Hz values 594, 613, ... 1445, 1701; 60 Hz 662, 681, ... 1512, 1768.
  const SCase cases[] = {
      {0, 0, 0, 600, 600, 1000},   {1, 0, 0, 600, 613, 1013},   {1, 0, 0, 1500, 1701, 1201},
      {1, 0, 34, 1500, 1500, 1000}, {1, 0, 37, 1500, 1500, 1000}, {1, 0, 37, 1445, 1445, 1000},
      {1, 0, 37, 600, 613, 1013},   {2, 0, 0, 670, 681, 1011},   {1, 3, 0, 600, 600, 1000},
  };
  for (const SCase& c : cases) {
    e->flickerMode = c.flicker;
    e->exposureMode = c.mode;
    Diagram(c.diagram);
    CExposure x{};
    x.m_factors.tv = c.tv;
    x.m_factors.sv = 1000;
    x.reduceFlicker();
    EXPECT_EQ(x.m_factors.tv, c.outTv) << c.flicker << "/" << c.diagram << "/" << c.tv;
    EXPECT_EQ(x.m_factors.sv, c.outSv) << c.flicker << "/" << c.diagram << "/" << c.tv;
    // The debug word reports the flicker mode even in rows where Tv does not move, such as
    // exposure mode 3.
    EXPECT_EQ(debug->flickerModeInForce, c.flicker);
  }
}

// ---- Capture flags ----

TEST_F(FrontExposure, NeedFlashByFlashModeAndTheAutoModeRing) {
  CExposure& live = Live();
  // One call stands for one frame. The decision depends on the frames before it, so the calls
  // below form a single sequence and cannot be reordered.
  auto frame = [&](int16_t p) {
    live.m_factors.properEv = p;
    live.updateIsNeedFlash();
    return live.m_factors.needFlash;
  };
  e->flashMode = 0;
  EXPECT_EQ(frame(100), 0);
  e->flashMode = 1;
  EXPECT_EQ(frame(3000), 1);
  // Flash modes 0 and 1 decided without regard to the proper EV. Mode 2 does look at it, and needs
  // five low frames in a row to set the flag.
  e->flashMode = 2;
  EXPECT_EQ(frame(500), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(frame(300), 0) << i;
  EXPECT_EQ(frame(300), 1);  // the fifth consecutive frame below 336
  EXPECT_EQ(frame(340), 1);  // 340 keeps the set flag (below 405)
  // Clearing takes one frame, unlike setting: 410 is not below 405, so the flag drops at once.
  EXPECT_EQ(frame(410), 0);
  for (int i = 0; i < 5; ++i) frame(340);  // 340 does not set a clear flag
  EXPECT_EQ(live.m_factors.needFlash, 0);
  Diagram(32);  // thresholds 256 and 325
  // 300 would count as dark under the threshold of 336 but is not below 256, so five such frames
  // leave the flag clear in diagram 32.
  for (int i = 0; i < 5; ++i) frame(300);
  EXPECT_EQ(live.m_factors.needFlash, 0);
  for (int i = 0; i < 5; ++i) frame(250);
  EXPECT_EQ(live.m_factors.needFlash, 1);
  EXPECT_EQ(frame(320), 1);
  EXPECT_EQ(frame(330), 0);
}

TEST_F(FrontExposure, SuperNightCountFollowsTheFlagOfThePreviousFrame) {
  CExposure& live = Live();
  // The count is taken from the flag as it stood before the call, and the flag is then updated
  // from this frame's proper EV. A change in light therefore shows in the count one frame later.
  auto frame = [&](int16_t p) {
    live.m_factors.properEv = p;
    live.updateIsNeedLls(live);
    return live.m_factors.multiFrameNightCount;
  };
  EXPECT_EQ(frame(400), 0);  // sets the flag (below 435)
  EXPECT_EQ(frame(480), 12);  // kept below 504
  // Saturation changes only the size of the count, from 12 to 14; the flag set two frames earlier
  // is what makes it non-zero.
  v->exposureWords.nightSaturated = 1;
  EXPECT_EQ(frame(600), 14);  // clears the flag
  EXPECT_EQ(frame(480), 0);  // 480 does not set a clear flag
}

// One row of inputs and the expected code. The fields p and s become the proper EV and Sv of the
// live-view factors, app, appMode and sdk go to the client words of the state, and the three bools
// are passed as arguments.
struct SLlsCase {
  int32_t diagram;
  int32_t exposureMode, manualIso, app, appMode, sdk, flash, flashMode;
  int16_t p, s;
  int16_t mfHdr, llHdr;
  int32_t superNightEnable, gyro, highRes;
  bool autoFlash, superNight, lowLight;
  int32_t code;
};

// Neighbouring rows often differ in one input, which shows what that input decides. In diagram 32,
// Sv 1200 against 1000 turns 103 into 101 with mfHdr set, and 167 into 165 with llHdr set. In
// diagram 54 the gyro status chooses between 176 and 192 for super night. Diagram 5 belongs to
// none of the families and gives 0 although nearly every condition is set.
TEST_F(FrontExposure, LowLightCodeRowsOfEachDiagramFamily) {
  // L (the program's minimum Sv) is 1100: S 1200 is above it, 1000 not.
  const SLlsCase cases[] = {
      // diagrams 0 and 41
      {0, 1, 0, 2, 0, 0, 0, 0, 500, 1200, 0, 0, 0, 0, 0, false, false, false, 0},
      {0, 0, 1, 2, 0, 0, 0, 0, 500, 1200, 0, 0, 0, 0, 0, false, false, false, 0},
      {0, 0, 0, 0, 0, 0, 0, 0, 500, 1200, 0, 0, 0, 0, 0, false, false, false, 0},
      {0, 0, 0, 2, 4, 0, 0, 0, 500, 1200, 0, 0, 0, 0, 0, false, false, false, 0},
      {0, 0, 0, 2, 0, 0, 0, 0, 500, 1200, 1, 0, 0, 0, 0, false, false, false, 355},
      {0, 0, 0, 2, 0, 0, 0, 0, 500, 1000, 0, 1, 0, 0, 0, false, false, false, 387},
      {0, 0, 0, 2, 3, 0, 0, 0, 500, 1200, 1, 0, 0, 0, 0, false, false, false, 340},
      {0, 0, 0, 2, 2, 0, 0, 0, 500, 1200, 0, 0, 0, 0, 0, false, false, false, 0},
      {0, 0, 0, 2, 0, 0, 1, 0, 500, 1200, 0, 0, 0, 0, 0, false, false, false, 0},
      {0, 0, 0, 2, 0, 0, 0, 0, 500, 1000, 0, 0, 0, 0, 0, false, false, false, 0},
      {0, 0, 0, 100, 0, 0, 0, 0, 500, 1200, 0, 0, 0, 0, 0, false, false, false, 135},
      {41, 0, 0, 0, 0, 1, 0, 0, 500, 1200, 0, 0, 0, 0, 0, false, false, false, 340},
      {41, 0, 0, 4, 0, 1, 0, 0, 500, 1200, 0, 0, 0, 0, 0, false, false, false, 135},
      // diagrams 32 and 54
      {32, 0, 0, 0, 0, 0, 1, 1, 500, 1200, 0, 0, 0, 0, 0, false, false, false, 2},
      {32, 0, 0, 0, 0, 0, 0, 1, 200, 1200, 0, 0, 0, 0, 0, false, false, false, 2},
      {32, 0, 0, 0, 0, 0, 0, 1, 300, 1200, 0, 0, 0, 0, 0, true, false, false, 2},
      {32, 0, 0, 0, 0, 0, 0, 1, 300, 1200, 0, 0, 0, 0, 0, false, false, false, 135},
      {32, 0, 0, 0, 0, 0, 0, 0, 300, 1200, 0, 0, 1, 0, 0, false, true, false, 176},
      {32, 0, 0, 0, 0, 0, 0, 0, 300, 1000, 1, 0, 0, 0, 1, false, false, false, 323},
      {32, 0, 0, 0, 0, 0, 0, 0, 300, 1000, 0, 0, 0, 0, 1, false, false, false, 307},
      {32, 0, 0, 0, 0, 0, 0, 0, 300, 1400, 0, 0, 0, 0, 1, false, false, false, 135},
      {32, 0, 0, 0, 0, 0, 0, 0, 300, 1200, 0, 1, 0, 0, 0, false, false, false, 167},
      {32, 0, 0, 0, 0, 0, 0, 0, 300, 1000, 0, 1, 0, 0, 0, false, false, false, 165},
      {32, 0, 0, 0, 0, 0, 0, 0, 300, 1200, 1, 0, 0, 0, 0, false, false, false, 103},
      {32, 0, 0, 0, 0, 0, 0, 0, 300, 1000, 1, 0, 0, 0, 0, false, false, false, 101},
      {32, 0, 0, 0, 0, 0, 0, 0, 300, 1000, 0, 0, 0, 0, 0, false, false, false, 133},
      {54, 0, 0, 0, 0, 0, 0, 0, 300, 1200, 0, 0, 1, 1, 0, false, true, false, 176},
      {54, 0, 0, 0, 0, 0, 0, 0, 300, 1200, 0, 0, 1, 0, 0, false, true, false, 192},
      {54, 0, 0, 0, 0, 0, 0, 0, 300, 1000, 0, 1, 0, 0, 1, false, false, false, 307},
      {54, 0, 0, 0, 0, 0, 0, 0, 300, 1200, 0, 1, 0, 0, 0, false, false, false, 135},
      // diagram 53
      {53, 0, 0, 0, 0, 0, 1, 0, 2000, 1200, 0, 0, 0, 0, 0, false, false, false, 2},
      {53, 0, 0, 0, 0, 0, 0, 1, 2000, 1200, 0, 0, 0, 0, 0, false, false, false, 2},
      {53, 0, 0, 0, 0, 0, 0, 2, 200, 1200, 0, 0, 0, 0, 0, false, false, false, 2},
      {53, 0, 0, 0, 0, 0, 0, 0, 2000, 1200, 1, 0, 0, 0, 0, false, false, false, 66},
      {53, 0, 0, 0, 0, 0, 0, 0, 1150, 1200, 0, 0, 0, 0, 0, false, false, true, 35},
      {53, 0, 0, 0, 0, 0, 0, 0, 1150, 1200, 0, 0, 0, 0, 0, false, false, false, 0},
      {5, 0, 0, 2, 0, 1, 0, 1, 100, 1200, 1, 1, 1, 0, 0, true, true, true, 0},
  };
  // Every input field is written on each pass, so no row inherits a setting from the row before
  // and rows can be added or moved freely.
  for (const SLlsCase& c : cases) {
    Diagram(c.diagram);
    e->exposureMode = c.exposureMode;
    e->manualIsoFlag = c.manualIso;
    e->flashMode = c.flashMode;
    v->clientAppId = c.app;
    v->clientAppValue = c.appMode;
    v->sdkAppInfo = c.sdk;
    Flash(c.flash);
    v->superNightEnable = c.superNightEnable;
    v->highResCaptureMode = c.highRes;
    v->exposureWords.mfHdrOn = c.mfHdr;
    v->exposureWords.llHdrOn = c.llHdr;
    entry->gyroStatus = c.gyro;
    Live().m_factors.properEv = c.p;
    Live().m_factors.sv = c.s;
    EXPECT_EQ(Live().calcIsNeedLlsFlag(c.autoFlash, c.superNight, 0, c.lowLight), c.code)
        << "diagram " << c.diagram << " p " << c.p << " s " << c.s << " expecting " << c.code;
  }
}

TEST_F(FrontExposure, LowLightCodeForTheFlashMode) {
  struct SCase {
    int32_t diagram, flashMode, flash, needFlash, code, out;
  };
  // In flash mode 2 either the flash state or the needFlash flag is enough to turn 135 into 2. In
  // flash mode 0 a code of 2 cannot stand: it becomes 0 in diagrams 0 and 41 but 52 in 32 and 34.
  // Code 211 becomes 52 in diagram 32 and stays in diagram 0. Diagram 53 keeps 135 even in flash
  // mode 1.
  const SCase cases[] = {
      {0, 2, 0, 1, 135, 2},   {0, 2, 1, 0, 135, 2}, {0, 2, 0, 0, 135, 135}, {0, 1, 0, 0, 135, 2},
      {0, 0, 0, 0, 2, 0},     {0, 0, 0, 0, 211, 211}, {41, 0, 0, 0, 2, 0},  {32, 0, 0, 0, 211, 52},
      {32, 0, 0, 0, 2, 52},   {34, 0, 0, 0, 2, 52}, {32, 1, 0, 0, 135, 2},  {32, 0, 0, 0, 135, 135},
      {53, 1, 0, 0, 135, 135},
  };
  for (const SCase& c : cases) {
    Diagram(c.diagram);
    e->flashMode = c.flashMode;
    Flash(c.flash);
    Live().m_factors.needFlash = c.needFlash;
    EXPECT_EQ(Live().calcIsNeedLlsForFlash(static_cast<CExposure::eLlsMeta>(c.code)), c.out)
        << c.diagram << "/" << c.flashMode << "/" << c.code;
  }
}

TEST_F(FrontExposure, NeedHdrInEachHdrMode) {
  CExposure& live = Live();
  SExposureFactors& f = live.m_factors;
  // Each call is one frame and adds to the smoothing history, so the counts and the order of the
  // calls below are part of the test.
  auto frame = [&]() {
    live.updateIsNeedHdr();
    return f.needHdr;
  };
  // Real-time HDR sets the flag in its first frame, without waiting for the smoothing.
  mp->rtHdrThisFrame = 1;
  EXPECT_EQ(frame(), 1);
  mp->rtHdrThisFrame = 0;

  // HDR auto in diagram 1: the DRC strength below -128 (-76 once set) and a
  // bright scene; ten decisions before the smoothed flag rises.
  mp->hdrAutoThisFrame = 1;
  Diagram(1);
  f.properEv = 1100;
  st->m_live.hdrAutoState[0] = -100;
  EXPECT_EQ(frame(), 0);
  // -130 passes the set threshold of -128 where -100 did not. The nine frames that follow are one
  // short of the ten decisions needed.
  st->m_live.hdrAutoState[0] = -130;
  for (int i = 0; i < 9; ++i) EXPECT_EQ(frame(), 0) << i;
  // -100 alone could not set the decision, but it is below the -76 that applies once set. This
  // frame therefore supplies the tenth decision and the smoothed flag rises.
  st->m_live.hdrAutoState[0] = -100;  // kept while set
  EXPECT_EQ(frame(), 1);
  st->m_live.hdrAutoState[0] = 0;
  EXPECT_EQ(frame(), 1);  // one 0 in the ring keeps a set smoothed flag
  f.lowLightMode = 1;     // clears the ring and the smoothed flag
  EXPECT_EQ(frame(), 0);
  f.lowLightMode = 0;
  st->m_live.hdrAutoState[0] = -130;
  // The DRC strength is low enough again, so only the proper EV can hold the flag down: 1023 does
  // not count as bright, while 1100 did.
  f.properEv = 1023;
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(f.needHdr, 0);

  // HDR auto elsewhere: codes whose bits 4..11 are 6, 9, 10 or 20.
  Diagram(0);
  // 101 shifted right by four bits is 6, one of the accepted codes.
  f.lowLightMode = 101;
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(f.needHdr, 1);
  // A needed flash overrules HDR at once, although the ten frames before it had set the smoothed
  // flag.
  f.needFlash = 1;
  EXPECT_EQ(frame(), 0);
  f.needFlash = 0;
  mp->hdrAutoThisFrame = 0;

  // Backlit indication: 1 becomes 101, held at 0 by EV compensation or
  // debug 52.
  f.lowLightMode = 1;
  frame();  // clears the ring
  f.lowLightMode = 0;
  v->exposureWords.backlitIndication = 1;
  // The backlit result needs a run of frames as well, so ten are given before the check.
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(f.needHdr, 101);
  CParamKeeper::GetInstance()->GetControlProperty()->evCompensation = 64;
  EXPECT_EQ(frame(), 0);
  CParamKeeper::GetInstance()->GetControlProperty()->evCompensation = 0;
  debug->hdrHoldWord = 1;
  EXPECT_EQ(frame(), 0);
}

TEST_F(FrontExposure, AfdConvergedAndSceneDetectionCodes) {
  SExposureFactors& f = Live().m_factors;
  // First point EV 768: below 770 counts as converged.
  struct SAfd {
    int32_t rtHdr, converged, shortConverged;
    int16_t ev;
    int32_t out;
  };
  // Rows with EV 900 are above the limit, so only a convergence flag can give 1. Without real-time
  // HDR that is the flag of the factors; with it, only the short exposure's flag counts, as the
  // last two rows show.
  for (const SAfd& c : {SAfd{0, 0, 0, 769, 1}, SAfd{0, 0, 0, 770, 0}, SAfd{0, 1, 0, 900, 1},
                        SAfd{1, 1, 0, 900, 0}, SAfd{1, 0, 1, 900, 1}}) {
    mp->rtHdrThisFrame = c.rtHdr;
    f.converged = c.converged;
    st->m_live.shortConverged = c.shortConverged;
    f.ev = c.ev;
    Live().updateAfdConverged();
    EXPECT_EQ(f.afdConverged, c.out) << c.ev;
  }
  // This value comes back where no special code applies, so a 7 in the rows below means that the
  // input passed through.
  entry->sceneDetectionInfo = 7;
  struct SScene {
    int32_t diagram, flashMode;
    int16_t p;
    int32_t lls, out;
  };
  // In diagram 32 with flash mode 0, low-light code 176 gives 10011 at proper EV -200 and 10010 at
  // 0, while 135 gives 10003 up to 434 and nothing special from 435 on. Diagram 54 gives 10003 for
  // both 192 and 176 but passes 135 through.
  const SScene scenes[] = {
      {32, 0, -200, 176, 10011}, {32, 0, -200, 135, 10003}, {32, 0, 0, 176, 10010}, {32, 0, 434, 135, 10003},
      {32, 0, 435, 135, 7},      {32, 1, -200, 176, 7},     {32, 0, -200, 211, 7},  {32, 0, -200, 2, 7},
      {54, 0, 0, 192, 10003},    {54, 0, 0, 176, 10003},    {54, 0, 0, 135, 7},     {0, 0, -200, 176, 7},
  };
  for (const SScene& c : scenes) {
    Diagram(c.diagram);
    e->flashMode = c.flashMode;
    f.properEv = c.p;
    f.lowLightMode = c.lls;
    Live().updateIsSceneDetectionInfo();
    EXPECT_EQ(f.sceneDetection, c.out) << c.diagram << "/" << c.p << "/" << c.lls;
    // The debug word must carry the same result as the factors, including the passed-through 7.
    EXPECT_EQ(debug->faceDetectedSmoothed, c.out);
  }
}

TEST_F(FrontExposure, LiveViewFactorsRunTheFlagsOnlyForTheLiveViewObject) {
  CExposure* x = v->exposure;
  e->flashMode = 2;
  // A byte copy of the exposure words and the rings, the history that the flag updates share.
  // Comparing copies shows any write to it, even one that leaves the resulting flags unchanged.
  auto ringsBytes = [&]() {
    std::vector<uint8_t> b(sizeof(SExposureWords) + sizeof(SStateRings));
    std::memcpy(b.data(), &v->exposureWords, sizeof(SExposureWords));
    std::memcpy(b.data() + sizeof(SExposureWords), &st->m_rings, sizeof(SStateRings));
    return b;
  };
  for (int i : {CExposure::kPreFlash, CExposure::kNoFlash}) {
    const std::vector<uint8_t> before = ringsBytes();
    x[i].SetTargetEv(800);
    x[i].SetProperEv(100);
    x[i].m_factors.lowLightMode = 135;
    // Six frames at proper EV 100 are one more than automatic flash needs, so a flag update run
    // for these objects would have set needFlash by now.
    for (int n = 0; n < 6; ++n) x[i].CalcRtHdrLiveviewExposureFactors(&x[CExposure::kShortLiveview], &x[CExposure::kLongLiveview]);
    EXPECT_EQ(ringsBytes(), before) << i;
    EXPECT_EQ(x[i].m_factors.needFlash, 0) << i;
    EXPECT_EQ(x[i].m_factors.lowLightMode, 135) << i;
  }
  CExposure& live = x[CExposure::kLiveview];
  live.SetTargetEv(800);
  live.SetProperEv(100);
  // The same light for five frames does set the flag on the live-view object, and the needed flash
  // then makes the low-light code 2.
  for (int n = 0; n < 5; ++n) live.CalcRtHdrLiveviewExposureFactors(&x[CExposure::kShortLiveview], &x[CExposure::kLongLiveview]);
  EXPECT_EQ(live.m_factors.needFlash, 1);
  EXPECT_EQ(live.m_factors.lowLightMode, 2);
  // Without real-time HDR the short and long objects take the main factors.
  EXPECT_EQ(x[CExposure::kShortLiveview].m_factors.ev, live.m_factors.ev);
  EXPECT_EQ(live.m_factors.rtHdrLong.tv, live.m_factors.tv);
  for (int d : {4, 39}) {
    Diagram(d);
    // Both fields start non-zero, so the zeros expected below must have been written by the call.
    live.m_factors.lowLightMode = 135;
    live.m_factors.sceneDetection = 10003;
    live.CalcRtHdrLiveviewExposureFactors(&x[CExposure::kShortLiveview], &x[CExposure::kLongLiveview]);
    EXPECT_EQ(live.m_factors.lowLightMode, 0) << d;
    EXPECT_EQ(live.m_factors.sceneDetection, 0) << d;
  }
}

// ---- Context factors over the held EVs ----

// Distinct EVs for every word the context's factors read; the program's Tv
// at an EV e is e - 512 (Av 512, Sv 1280) between 768 and 1536.
void HoldEvs(CState* st) {
  // The values stay within that range, so no look-up clamps and a result can be traced to the word
  // it came from: Tv 600, for instance, belongs to EV 1112.
  SStateValues& v = st->m_values;
  SLiveWords& w = st->m_live;
  v.returnedEv = 1000;
  v.rawEv = 1200;
  w.shortTargetEv = 1100;
  w.shortProperEv = 1300;
  w.longTargetEv = 900;
  w.longProperEv = 1250;
  w.wbProperEv = 1500;
  w.flashTimeEv[0] = 1112;  // Tv 600, between the 50 Hz values 594 and 613
  w.flashTimeEv[1] = 1012;
  w.flashTimeEv[2] = 912;
}

TEST_F(FrontExposure, PreFlashFactorsTakeTheFlashTimeEvs) {
  CContext* ctx = CContext::GetInstance();
  CExposure* x = v->exposure;
  x[CExposure::kPreFlash].SetExposureType(CExposure::kTypePreFlash);
  HoldEvs(st);
  e->flickerMode = 1;  // the pre-flash keeps its Tv off the flicker table
  for (int32_t rtHdr : {0, 1}) {
    mp->rtHdrMode = rtHdr;
    // The returned pointer is the pre-flash object's own factors, not a copy, so the next pass of
    // the loop rewrites what it points to.
    SExposureFactors* f = ctx->GetExpFactor(4);
    ASSERT_EQ(f, &x[CExposure::kPreFlash].m_factors) << rtHdr;
    EXPECT_EQ(f->targetEv, 1112) << rtHdr;
    EXPECT_EQ(f->properEv, 1200) << rtHdr;
    // Both brightness values are an EV less 1280: the raw EV 1200 gives -80 and the white-balance
    // EV 1500 gives 220.
    EXPECT_EQ(f->bv, 1200 - 1280) << rtHdr;
    EXPECT_EQ(f->wbBv, 1500 - 1280) << rtHdr;
    EXPECT_EQ(f->tv, 600) << rtHdr;
    EXPECT_EQ(f->sv, 1280) << rtHdr;
    EXPECT_EQ(f->ev, 1112) << rtHdr;
    // The short and long objects at their own flash-time EVs with real-time
    // HDR, copies of the main factors without.
    EXPECT_EQ(f->rtHdrShort.tv, rtHdr ? 1012 - 512 : 600) << rtHdr;
    EXPECT_EQ(f->rtHdrLong.tv, rtHdr ? 912 - 512 : 600) << rtHdr;
    EXPECT_EQ(x[CExposure::kShortLiveview].m_factors.properEv, rtHdr ? 1300 : 1200) << rtHdr;
  }
}

TEST_F(FrontExposure, DebugFactorsTakeTheTargetsOrTheProperEvsLessTheCompensation) {
  CContext* ctx = CContext::GetInstance();
  ctx->UpdateParameter();
  // This is the amount taken off when the proper EVs replace the targets: 1200, 1300 and 1250
  // become 1100, 1200 and 1150.
  CParamKeeper::GetInstance()->GetControlProperty()->evCompensation = 100;
  HoldEvs(st);
  SExposureFactors& live = Live().m_factors;
  // Set on the live-view factors only, so finding them in the debug factors shows that they were
  // carried over.
  live.needFlash = 1;
  live.converged = 1;
  // Taken after the two flags are set, so that the comparison at the end sees only what the debug
  // calls might change.
  const SExposureFactors liveBefore = live;
  struct SCase {
    int32_t diagram, superNight, rtHdr;
    int16_t target, shortTarget, longTarget;
  };
  // Only a super-night value of 1 or diagram 54 switches to the proper EVs; a value of 2 stays
  // with the targets. The proper EVs reported in the result do not depend on this choice.
  const SCase cases[] = {
      {0, 0, 1, 1000, 1100, 900},   // the targets in force
      {54, 0, 1, 1100, 1200, 1150}, // the proper EVs less 100
      {0, 1, 1, 1100, 1200, 1150},  // super night enabled
      {0, 2, 1, 1000, 1100, 900},
      {0, 0, 0, 1000, 1000, 1000},  // without real-time HDR: copies of the main factors
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.diagram << "/" << c.superNight << "/" << c.rtHdr);
    Diagram(c.diagram);
    v->superNightEnable = c.superNight;
    mp->rtHdrThisFrame = c.rtHdr;
    const SExposureFactors* f = ctx->GetDebugExposureFactors(0);
    ASSERT_EQ(f, &v->debugExposure[0].m_factors);
    EXPECT_EQ(f->targetEv, c.target);
    EXPECT_EQ(f->properEv, 1200);
    EXPECT_EQ(f->bv, 1200 - 1280);
    EXPECT_EQ(f->wbBv, 1500 - 1280);
    EXPECT_EQ(f->tv, c.target - 512);
    EXPECT_EQ(f->rtHdrShort.tv, c.shortTarget - 512);
    EXPECT_EQ(f->rtHdrLong.tv, c.longTarget - 512);
    EXPECT_EQ(f->rtHdrShort.properEv, c.rtHdr ? 1300 : 1200);
    EXPECT_EQ(f->rtHdrLong.properEv, c.rtHdr ? 1250 : 1200);
    EXPECT_EQ(f->needFlash, 1);
    EXPECT_EQ(f->converged, 1);
  }
  // The live-view objects are not touched; other value types have none.
  EXPECT_EQ(std::memcmp(&live, &liveBefore, sizeof live), 0);
  // Value type 5 is still accepted, while 6 and -1 lie outside the range and must give null
  // instead of an object.
  EXPECT_NE(ctx->GetDebugExposureFactors(5), nullptr);
  EXPECT_EQ(ctx->GetDebugExposureFactors(6), nullptr);
  EXPECT_EQ(ctx->GetDebugExposureFactors(-1), nullptr);
}

// ---- Flash ----

TEST_F(FrontExposure, PreFlashConditionIsClearedWithTheFlashScalar) {
  // Only the intensity differs from zero. The comparison covers the whole structure, so a new
  // field with another default has to be added here.
  SFlashCondition expected{};
  expected.intensity = 256;
  const SFlashCondition c = st->m_metering.GetPreFlashCondition();
  EXPECT_EQ(std::memcmp(&c, &expected, sizeof c), 0);
}

TEST_F(FrontExposure, MaxClusterTakesTheLargestFlashGainFirstOnATie) {
  CFlashAlgorithm& fa = st->m_metering.m_flash;
  // The cells form rows of 16, so 119, 120, 135 and 136 make a square block. With the no-flash
  // side at a uniform 100, the gain of a cluster depends on the pre-flash cells alone.
  std::vector<uint16_t> none(256, 100), pre(256, 100);
  fa.SetNonFlashStatistics(none.data());
  struct SCase {
    int32_t mode;
    std::vector<int> bright;  // cells at 400, the rest 100
    int16_t index;
    uint16_t preY, noY;
  };
  const SCase cases[] = {
      {1, {136}, 136, 250, 100},                 // spot: the brighter cross wins over its neighbours
      {1, {}, 119, 0, 0},                        // no gain at all: nothing chosen
      // multi: the bright 2 x 2 block, although a dimmer cluster with a
      // smaller gain comes first (118: 228 over 100)
      {0, {119, 120, 135, 136}, 119, 314, 100},
  };
  for (const SCase& c : cases) {
    std::fill(pre.begin(), pre.end(), 100);
    for (int k : c.bright) pre[k] = 400;
    SFlashStatisticsInfo info{};
    // Preset because a frame without any gain is expected to leave 119 in place and both
    // brightness fields at 0.
    info.bestCluster = 119;
    fa.GetMaxCluster(pre.data(), c.mode, &info);
    EXPECT_EQ(info.bestCluster, c.index) << c.mode;
    EXPECT_EQ(info.preFlashClusterY, c.preY) << c.mode;
    EXPECT_EQ(info.noFlashClusterY, c.noY) << c.mode;
  }
  // A uniform gain: the first position visited stays.
  std::fill(pre.begin(), pre.end(), 200);
  // Here the index is not preset, so 119 and 51 must come from the search. All clusters tie at 200
  // over 100, and a later one wins only with a larger gain.
  for (auto [mode, first] : {std::pair{1, 119}, std::pair{0, 51}}) {
    SFlashStatisticsInfo info{};
    fa.GetMaxCluster(pre.data(), mode, &info);
    EXPECT_EQ(info.bestCluster, first) << mode;
  }
}

TEST_F(FrontExposure, MainFlashTargetFollowsTheLiftCurveAndItsHold) {
  CMetering& m = st->m_metering;
  SExposureFactors& nf = v->exposure[CExposure::kNoFlash].m_factors;
  SExposureFactors& pf = v->exposure[CExposure::kPreFlash].m_factors;
  nf.bv = -1000;  // below -255: no flicker step
  struct SLift {
    int16_t bv;
    int16_t b;
  };
  // Between its corner points the lift is interpolated: Bv -1216 lies midway between -1280 with 38
  // and -1152 with 115, which gives 76 after truncation. Below -1280 the lift stays at 38, and
  // from 1152 on it is 0.
  const SLift lifts[] = {{-1400, 38}, {-1280, 38}, {-1216, 76}, {-1152, 115}, {-972, 140}, {-768, 192},
                         {-460, 115}, {-128, 38},  {0, 38},     {1100, 16},   {1152, 0},   {1200, 0}};
  // At 7000 the hold tested further down is off, so each row gets a lift of its own.
  v->captureTimer[2] = 7000;
  for (const SLift& l : lifts) {
    // The method derives Bv as the raw EV less 1280, so adding 1280 here gives the Bv of the row.
    v->rawEv = static_cast<int16_t>(l.bv + 1280);
    st->m_live.shortProperEv = 1000;
    st->m_live.longProperEv = 900;
    const SFlashCondition c = m.GetMainFlashExposureFactors(&nf, &pf, &v->flashStats, 0, 0);
    EXPECT_EQ(debug->mainFlashLift, l.b) << l.bv;
    EXPECT_EQ(debug->mainFlashShortProperEv, 1000);
    EXPECT_EQ(c.targetEv, 1000 + l.b) << l.bv;
    EXPECT_EQ(c.targetEv2, 900 + l.b) << l.bv;
    EXPECT_EQ(c.properEv, l.bv + 1280);
    EXPECT_EQ(c.properBv, l.bv);
  }
  EXPECT_EQ(debug->noFlashProperBv, -1000);
  // Held while capture timer 3 runs below 7000 and the target stays within 75.
  v->rawEv = 1280;  // b = 38
  st->m_live.shortProperEv = 1000;
  // The timer is still at 7000, so this call computes a new target, 1000 + 38 = 1038, which the
  // hold then compares against.
  m.GetMainFlashExposureFactors(&nf, &pf, &v->flashStats, 0, 0);
  v->captureTimer[2] = 6999;
  st->m_live.shortProperEv = 1075;
  v->rawEv = 1300;
  SFlashCondition c = m.GetMainFlashExposureFactors(&nf, &pf, &v->flashStats, 0, 0);
  // The new target would be 1075 + 38 = 1113, exactly 75 away, so the earlier result stays. Both
  // targets then take the held 1038, and the proper EV remains 1280 although the raw EV is now
  // 1300.
  EXPECT_EQ(c.targetEv, 1038);
  EXPECT_EQ(c.targetEv2, 1038);
  EXPECT_EQ(c.properEv, 1280);
  st->m_live.shortProperEv = 1076;
  c = m.GetMainFlashExposureFactors(&nf, &pf, &v->flashStats, 0, 0);
  // One more step makes the target 1114, which is 76 away. The hold ends, and the proper EV
  // follows the raw EV again.
  EXPECT_EQ(c.targetEv, 1076 + 38);
  EXPECT_EQ(c.properEv, 1300);
  // The pair comes from flash program table 4 at the target.
  EXPECT_EQ(c.tv, 1114 - 512);
  EXPECT_EQ(c.sv, 1280);
  // The second pair repeats the first, although targetEv2 is built from the long proper EV and so
  // differs from targetEv.
  EXPECT_EQ(c.tv2, c.tv);
  EXPECT_EQ(c.sv2, c.sv);
}

TEST_F(FrontExposure, MainFlashPairsOfRealTimeHdrAndTheFlickerCondition) {
  CMetering& m = st->m_metering;
  SExposureFactors& nf = v->exposure[CExposure::kNoFlash].m_factors;
  SExposureFactors& pf = v->exposure[CExposure::kPreFlash].m_factors;
  v->captureTimer[2] = 7000;
  v->rawEv = 1280;  // b = 38
  st->m_live.shortProperEv = 1074;  // target 1112: Tv 600
  st->m_live.longProperEv = 900;
  mp->rtHdrThisFrame = 1;
  // Both debug words start at a non-zero value so that the call can be seen to clear them.
  debug->rtHdrFlashDelta = 5;
  debug->rtHdrFlashWord = 5;
  nf.bv = -1000;
  SFlashCondition c = m.GetMainFlashExposureFactors(&nf, &pf, &v->flashStats, 0, 0);
  EXPECT_EQ(debug->rtHdrFlashDelta, 0);
  EXPECT_EQ(debug->rtHdrFlashWord, 0);
  EXPECT_EQ(c.tv, 600);
  EXPECT_EQ(c.sv, 1280);
  // With real-time HDR the second pair also follows the first target. The long proper EV of 900
  // plus 38 would have given a Tv of 426.
  EXPECT_EQ(c.tv2, 600);
  mp->rtHdrThisFrame = 0;
  // Flicker step when the no-flash Bv is at least -255 and the pre-flash
  // lifts it by at most 767.
  e->flickerMode = 1;
  struct SCase {
    int16_t nfBv, pfBv;
    int16_t tv;
  };
  // From -255 to 512 the lift is 767 and the step is made: Tv 600 becomes 613 and Sv gains the
  // same 13. One more, 513, makes the lift 768 and Tv stays. The first row fails on the no-flash
  // Bv alone, as its lift is 0.
  for (const SCase& k : {SCase{-256, -256, 600}, SCase{-255, 512, 613}, SCase{-255, 513, 600},
                         SCase{0, 0, 613}}) {
    nf.bv = k.nfBv;
    pf.bv = k.pfBv;
    c = m.GetMainFlashExposureFactors(&nf, &pf, &v->flashStats, 0, 0);
    EXPECT_EQ(c.tv, k.tv) << k.nfBv << "/" << k.pfBv;
    EXPECT_EQ(c.tv2, k.tv);
    EXPECT_EQ(c.sv, 1280 + (k.tv - 600));
  }
}

}  // namespace
