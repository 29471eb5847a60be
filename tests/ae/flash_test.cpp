// Flash algorithm on hand-set planes: the cluster values, the cluster the
// pre-flash brightened most (only the centre crosses in spot metering), the
// pre-flash condition and the flicker-safe main-flash pair.
#include <climits>
#include <cstring>

#include "ae_access.h"
#include "ae_core/flash_core.h"
#include "metering_fixture.h"

using namespace QvAe;

namespace {

class Flash : public MeteringTest {
 public:
  void SetUp() override {
    MeteringTest::SetUp();
    for (uint16_t& v : m_noFlash) v = 400;
    for (uint16_t& v : m_pre) v = 400;
    F().SetNonFlashStatistics(m_noFlash);
  }
  static CFlashAlgorithm& F() { return M().m_flash; }
  static SAeSceneArea& Scene() { return *Access::Scene(); }

  uint16_t m_noFlash[256];
  uint16_t m_pre[256];
};

}  // namespace

TEST_F(Flash, ClusterValuesOfAPlane) {
  uint16_t y[256] = {};
  for (int i = 0; i < 256; ++i) y[i] = static_cast<uint16_t>(i);
  // Cross at 119: (118 + 4 x 119 + 120 + 103 + 135) / 8.
  EXPECT_EQ(CFlashAlgorithm::getSpotClusterY(y, 119), (118u + 476 + 120 + 103 + 135) >> 3);
  // Multi at 51: ((35 + 36 + 50 + 4 x 51 + 4 x 52 + 53 + 67 + 68) >> 1) / 7.
  EXPECT_EQ(CFlashAlgorithm::getMultiClusterY(y, 51), ((35u + 36 + 50 + 204 + 208 + 53 + 67 + 68) >> 1) / 7);
  // Saturated planes stay in range.
  for (uint16_t& v : y) v = 4095;
  EXPECT_EQ(CFlashAlgorithm::getSpotClusterY(y, 119), 4095u);
  EXPECT_EQ(CFlashAlgorithm::getMultiClusterY(y, 51), (4095u * 14 >> 1) / 7);
}

TEST_F(Flash, SpotMeteringComparesOnlyTheCentreCrosses) {
  // A near subject at patch 68 brightens most; the centre patch 136 a little.
  m_pre[68] = 3000;
  m_pre[136] = 700;
  SFlashStatisticsInfo info{};
  F().GetMaxCluster(m_pre, kMeteringCentre, &info);
  EXPECT_EQ(info.bestCluster, 67);  // the 2 x 2 block from 67 weighs 68 four times, as does 68's own
  const int16_t centreBest = info.bestCluster;
  info = {};
  F().GetMaxCluster(m_pre, kMeteringSpot, &info);
  EXPECT_EQ(info.bestCluster, 136);
  EXPECT_EQ(info.preFlashClusterY, CFlashAlgorithm::getSpotClusterY(m_pre, 136));
  EXPECT_EQ(info.noFlashClusterY, 400);
  EXPECT_EQ(info.bestCrossY, static_cast<int16_t>(info.preFlashClusterY));
  EXPECT_NE(centreBest, info.bestCluster);
  EXPECT_EQ(Dbg().flashGainMax, info.maxFlashGain);
  EXPECT_EQ(Dbg().flashGainMin, info.minFlashGain);
  EXPECT_EQ(Dbg().flashLogMaxCross, info.logMaxCrossY);
  EXPECT_GT(info.maxFlashGain, 0);
  EXPECT_EQ(info.minFlashGain, 0);  // the centre crosses that miss patch 136
}

TEST_F(Flash, APreFlashThatBrightensNothingKeepsNoCluster) {
  for (uint16_t& v : m_pre) v = 300;  // darker everywhere
  SFlashStatisticsInfo info{};
  info.bestCluster = -1;
  F().GetMaxCluster(m_pre, kMeteringCentre, &info);
  EXPECT_EQ(info.bestCluster, -1);
  EXPECT_EQ(info.preFlashClusterY, 0);
  EXPECT_EQ(info.noFlashClusterY, 0);
  EXPECT_LT(info.maxFlashGain, 0);
  // Equal brightening everywhere: the first cluster wins the tie.
  for (uint16_t& v : m_pre) v = 800;
  F().GetMaxCluster(m_pre, kMeteringCentre, &info);
  EXPECT_EQ(info.bestCluster, 51);
  EXPECT_EQ(info.maxFlashGain, info.minFlashGain);
  EXPECT_EQ(info.maxFlashGain, 256);  // one EV brighter at the same exposure
}

TEST_F(Flash, NullNoFlashPlaneKeepsThePreviousOne) {
  F().SetNonFlashStatistics(nullptr);
  EXPECT_EQ(F().m_noFlashY[100], 400);
}

TEST_F(Flash, PreFlashConditionCarriesOnlyThePreFlashIntensity) {
  Scene().decision[0] = 1712;
  Scene().decision[1] = 256;
  F().UpdateParameter();
  const SFlashCondition c = F().GetPreFlashCondition();
  SFlashCondition expected{};
  expected.intensity = 256;
  EXPECT_EQ(std::memcmp(&c, &expected, sizeof c), 0);
}

TEST_F(Flash, MainFlashPairMovesToTheFlickerSafeTime) {
  static const int16_t k50[] = {1000, 1200, 1400, 1600};
  static const int16_t k60[] = {1100, 1300};
  static const int16_t kOne[] = {1000};
  struct Case {
    int32_t mode;
    const int16_t* table;
    uint16_t count;
    int16_t tv, sv;
    int16_t tvOut, svOut;
  };
  const Case cases[] = {
      {1, k50, 4, 1250, 1024, 1400, 1174},  // up to the next safe time, gain makes it up
      {1, k50, 4, 1200, 1024, 1200, 1024},  // already safe
      {1, k50, 4, 900, 1024, 900, 1024},    // at or below the first entry
      {1, k50, 4, 1600, 1024, 1600, 1024},  // at the last entry
      {1, k50, 4, 1700, 1024, 1700, 1024},  // beyond the table
      {2, k60, 2, 1150, 1024, 1300, 1174},
      {1, kOne, 1, 1250, 1024, 1250, 1024},  // a table of one entry
      {0, k50, 4, 1250, 1024, 1250, 1024},   // flicker reduction off
      {3, k50, 4, 1250, 1024, 1250, 1024},
  };
  for (const Case& c : cases) {
    Scene().flicker50 = SS16Table{c.count, {}, c.table};
    Scene().flicker60 = SS16Table{c.count, {}, c.table};
    Exposure().flickerMode = c.mode;
    F().UpdateParameter();
    SFlashCondition cond{};
    cond.tv = cond.tv2 = c.tv;
    cond.sv = cond.sv2 = c.sv;
    F().calcExposureReduceFlicker(&cond);
    EXPECT_EQ(cond.tv, c.tvOut) << c.mode << " " << c.tv;
    EXPECT_EQ(cond.sv, c.svOut) << c.mode << " " << c.tv;
    EXPECT_EQ(cond.tv2, c.tvOut);
    EXPECT_EQ(cond.sv2, c.svOut);
  }
}

// Main flash on a dark scene: the no-flash frame at the program's longest
// time, the program's base and highest Sv in its header.
class MainFlash : public Flash {
 public:
  void SetUp() override {
    Flash::SetUp();
    SAeSceneArea& a = Scene();
    a.decision[0] = 1712;
    a.decision[1] = 256;
    a.evProgram.m_tableHeader = SEvpTableHeader{1, {0, 0, 0, 0, 0, 1024, 2657}};
    a.evProgram.m_points[0] = SEvpPoint{434, 1000, 1024, 0};
    F().UpdateParameter();
    m_nf.tv = m_pf.tv = 1000;
    m_nf.sv = m_pf.sv = 1536;
    m_nf.bv = -1200;
    m_pf.bv = -400;
    m_info.noFlashY = 40;
    m_info.noFlashClusterY = 40;
    m_info.bestCluster = 119;
  }
  SFlashCondition Solve(uint16_t target) {
    return F().GetMainFlashExpousreFactors(&m_nf, &m_pf, &m_info, target, kMeteringCentre);
  }
  SExposureFactors m_nf{}, m_pf{};
  SFlashStatisticsInfo m_info{};
};

TEST_F(MainFlash, APreFlashThatBrightensNothingGivesAUnitContribution) {
  m_info.normPreFlashY = 40;
  m_info.normPreFlashClusterY = 30;
  const SFlashCondition c = Solve(400);
  EXPECT_EQ(Dbg().flashLn, 0);
  EXPECT_EQ(Dbg().flashLc, 0);
  EXPECT_EQ(Dbg().flashRatio, 0);
  EXPECT_EQ(Dbg().flashBlend, 1);
  EXPECT_EQ(c.intensity, 1712);
  EXPECT_EQ(c.intensityControl, 0);
}

TEST_F(MainFlash, AnSvAboveTheHighestIsClippedAndLowersTheTargetBv) {
  // A very dark scene and a weak flash: the gain the target needs passes
  // the highest Sv.
  m_info.noFlashY = m_info.noFlashClusterY = 4;
  m_info.normPreFlashY = 6;
  m_info.normPreFlashClusterY = 40;
  SFlashCondition c = Solve(4000);
  EXPECT_GT(c.svExcess, 0);
  EXPECT_EQ(c.targetBv, c.targetEv - c.svExcess - 1280);
  EXPECT_EQ(c.av, 434);
  EXPECT_GT(Dbg().flashRatio, 256);  // the cluster gained more than the frame
  // A reachable target needs no clipping.
  c = Solve(200);
  EXPECT_EQ(c.svExcess, 0);
  EXPECT_EQ(c.targetBv, c.targetEv - 1280);
}

TEST_F(MainFlash, AClippedFirstSolutionLeavesNoExcessWhenTheTimeReachesTheTarget) {
  // At the no-flash 1/870 s the gain the target needs passes the highest Sv;
  // at the longest time a gain of about 1.8 reaches it.
  m_nf.tv = 2500;
  m_info.noFlashY = m_info.noFlashClusterY = 10;
  m_info.normPreFlashY = m_info.normPreFlashClusterY = 20;
  const SFlashCondition c = Solve(2000);
  EXPECT_EQ(c.svExcess, 0);
  EXPECT_EQ(c.targetBv, c.targetEv - 1280);
  EXPECT_EQ(Dbg().mfTargetY, 2000);
}

TEST_F(MainFlash, ManualExposureTakesTheManualPair) {
  m_info.normPreFlashY = 60;
  m_info.normPreFlashClusterY = 400;
  Exposure().exposureMode = kExposureManual;
  Exposure().manualTv = 1500;
  Exposure().manualExpDifference = 100;
  Exposure().manualSv = 1800;
  F().UpdateParameter();
  const SFlashCondition c = Solve(800);
  EXPECT_EQ(c.tv, 1400);
  EXPECT_EQ(c.tv2, 1400);
  EXPECT_EQ(c.sv, 1800);
  EXPECT_EQ(c.sv2, 1800);
}

// Intensity control on a strong, near pre-flash: every factor of the new
// decision at its full value unless a case lowers one.
class IntensityControl : public MainFlash {
 public:
  void SetUp() override {
    MainFlash::SetUp();
    m_pf.ev = 300;
    m_pf.bv = -900;  // 300 above the no-flash Bv
    State().m_live.captureInfo[kCaptureInfoFlashSlot] = kCaptureInfoFlashReset;
  }
  int32_t Decide(int32_t j, int32_t r, int32_t* intensity = nullptr, int32_t* target = nullptr) {
    QvAe::Flash::SFlashEquation eq{};
    eq.intensity = 1712;
    eq.target = 1000;
    const int32_t k = F().isFlashIntensityControl(&eq, &m_nf, &m_pf, j, r, 1000);
    if (intensity) *intensity = eq.intensity;
    if (target) *target = eq.target;
    return k;
  }
};

TEST_F(IntensityControl, NewDecisionLowersTheIntensityAndTheTarget) {
  struct Case {
    int16_t pfEv;
    int32_t j, r;
    int32_t decision, intensity;
  };
  const Case cases[] = {
      {300, 400, 1024, 1, 256 + 96},  // below EV 359: the pre-flash intensity plus 96
      {400, 400, 1024, 2, 224},       // from EV 359 on: a fixed low intensity
      {229, 400, 1024, 0, 1712},      // a bright pre-flash frame keeps the full flash
      {300, 1, 1024, 0, 1712},        // nothing added by the pre-flash (log2 J = 0)
      {300, 400, 511, 0, 1712},       // the best cluster no brighter than the frame
  };
  for (const Case& c : cases) {
    m_pf.ev = c.pfEv;
    int32_t intensity = 0, target = 0;
    EXPECT_EQ(Decide(c.j, c.r, &intensity, &target), c.decision) << c.pfEv << " " << c.j << " " << c.r;
    EXPECT_EQ(intensity, c.intensity) << c.pfEv;
    // At no-flash Bv -1200 the target keeps 253/256.
    EXPECT_EQ(target, c.decision == 0 ? 1000 : 1000 * 253 / 256) << c.pfEv;
    EXPECT_EQ(State().m_live.flashDecisionPreEv, c.pfEv);
    EXPECT_EQ(Dbg().flashAlgo[2], c.pfEv);
    EXPECT_EQ(State().m_live.captureInfo[kCaptureInfoFlashSlot], kCaptureInfoFlashReset);
    Decide(1, 0);  // clears the hysteresis for the next case
  }
}

TEST_F(IntensityControl, AnOnDecisionHoldsOnAWeakerMeasurement) {
  // r = 524 gives E = 122: a product of 122, above 2 but not above 253.
  EXPECT_EQ(Decide(400, 524), 0);
  EXPECT_EQ(Decide(400, 1024), 1);
  EXPECT_EQ(Decide(400, 524), 1);
  EXPECT_EQ(Decide(400, 512), 0);  // E = 0 ends it
  EXPECT_EQ(Decide(400, 524), 0);
}

TEST_F(IntensityControl, TheLastDecisionIsReusedWhileTheCaptureCounterRuns) {
  m_pf.ev = 400;
  ASSERT_EQ(Decide(400, 1024), 2);
  int32_t& counter = State().m_live.captureInfo[kCaptureInfoFlashSlot];
  counter = 7999;
  // A weak measurement within 75 of the decision's pre-flash EV: reused.
  m_pf.ev = 475;
  int32_t intensity = 0, target = 0;
  EXPECT_EQ(Decide(1, 0, &intensity, &target), 2);
  EXPECT_EQ(intensity, 224);
  EXPECT_EQ(target, 1000 * 253 / 256);
  EXPECT_EQ(counter, 7999);
  EXPECT_EQ(State().m_live.flashDecisionPreEv, 400);
  // Further away: a new decision, and the counter is reset.
  m_pf.ev = 476;
  EXPECT_EQ(Decide(1, 0), 0);
  EXPECT_EQ(counter, kCaptureInfoFlashReset);
  // At the reset value nothing is reused.
  ASSERT_EQ(Decide(400, 1024), 2);
  EXPECT_EQ(Decide(1, 0), 0);
}

TEST_F(IntensityControl, RunsOnlyOnTheFlashDiagramsOfTheWideAndTeleSensors) {
  m_info.normPreFlashY = 200;  // Ln = 160
  m_info.normPreFlashClusterY = 400;  // Lc = 360, r = 576
  m_pf.ev = 300;
  Exposure().evCompTableFlag = 1;
  F().UpdateParameter();
  struct Case {
    int32_t diagram;
    int16_t nfSv;
    int32_t sensor, sdk, compTable;
    int32_t k;
  };
  const Case cases[] = {
      {32, 1536, 0, 0, 1, 1}, {49, 1536, 1, 0, 1, 1}, {50, 1536, 0, 0, 1, 1}, {43, 2048, 0, 0, 1, 1},
      {43, 1536, 0, 0, 1, 0}, {1, 1536, 0, 0, 1, 0},  {32, 1536, 2, 0, 1, 0}, {32, 1536, 0, 1, 1, 0},
      {32, 1536, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    V().expDiagram = c.diagram;
    V().sensorNumber = c.sensor;
    V().sdkAppInfo = c.sdk;
    Exposure().evCompTableFlag = c.compTable;
    m_nf.sv = c.nfSv;
    State().m_live.captureInfo[kCaptureInfoFlashSlot] = kCaptureInfoFlashReset;
    const SFlashCondition cond = Solve(400);
    EXPECT_EQ(cond.intensityControl, c.k) << c.diagram << " " << c.sensor << " " << c.sdk;
    EXPECT_EQ(State().m_live.flashIntensityDecision, c.k);
    EXPECT_EQ(Dbg().flashIntensityControl, c.k);
    EXPECT_EQ(Dbg().flashAlgo[3], c.k * 256);
    // The condition still names the main-flash intensity.
    EXPECT_EQ(cond.intensity, 1712);
    // The state keeps the frame's flash contribution and the pre-flash EV and Bv.
    EXPECT_EQ(State().m_live.flashLn, 160);
    EXPECT_EQ(State().m_live.flashPreEv, 300);
    EXPECT_EQ(State().m_live.flashPreBv, -900);
  }
}

// Target changes over a flash-statistics record whose every gate is open
// unless a case closes one.
class TargetChange : public MainFlash {
 public:
  void SetUp() override {
    MainFlash::SetUp();
    m_nf.bv = -1600;
    m_pf.bv = -500;
    m_info.noFlashY = 100;
    m_info.normPreFlashY = 200;
    m_info.noFlashClusterY = 100;
    m_info.normPreFlashClusterY = 200;  // r = 256
    int16_t* ex = m_info.extremesRun;
    ex[0] = 2200;               // dark-window minimum
    ex[1] = 1900, ex[2] = 2100;  // class-6 log Y range 200
    ex[3] = 0, ex[4] = 20;      // class-6 log R/G range 20
    ex[5] = 2400, ex[6] = 2500;  // filtered log Y 2400..2500
    ex[7] = 0, ex[8] = 20;      // filtered log R/G range 20
    m_info.logMaxCrossY = 2500;
  }
  int16_t Tmo() { return F().GetTargetChangeForTmo(&m_nf, &m_pf, &m_info); }
  int16_t Lift() { return F().FlashAlgoritm_GetTargetChange(&m_nf, &m_pf, &m_info); }
};

TEST_F(TargetChange, ToneMappingLiftFollowsTheProductOfItsGates) {
  EXPECT_EQ(Tmo(), 179);
  m_nf.bv = -1280;  // 204: on the curve (128, 140), (256, 179)
  EXPECT_EQ(Tmo(), 140 + 76 * 39 / 128);
  m_nf.bv = -1600;
  m_info.normPreFlashClusterY = 100 + 175;  // r = 448: N = 128
  EXPECT_EQ(Tmo(), 140);
  m_info.normPreFlashClusterY = 200;
  struct Closer {
    const char* what;
    void (*close)(TargetChange&);
  };
  const Closer closers[] = {
      {"no-flash Bv", [](TargetChange& t) { t.m_nf.bv = -1152; }},
      {"pre-flash Bv", [](TargetChange& t) { t.m_pf.bv = 308; }},
      {"colour spread", [](TargetChange& t) { t.m_info.colourRun[7] = 256; }},
      {"luma spread", [](TargetChange& t) { t.m_info.colourRun[8] = 320; }},
      {"centre luma", [](TargetChange& t) { t.m_info.colourRun[4] = 210; }},
      {"centre colour", [](TargetChange& t) { t.m_info.colourRun[2] = -90; }},
      {"ratio", [](TargetChange& t) { t.m_info.normPreFlashClusterY = 100 + 200; }},
  };
  const SExposureFactors nf = m_nf, pf = m_pf;
  const SFlashStatisticsInfo info = m_info;
  for (const Closer& c : closers) {
    c.close(*this);
    EXPECT_EQ(Tmo(), 0) << c.what;
    m_nf = nf;
    m_pf = pf;
    m_info = info;
  }
}

TEST_F(TargetChange, ClusterSpreadLiftIsTheGatedAndTheScaledTerm) {
  // The unwritten field keeps l at 51: gated 256 x 51 / 256 x 89 / 256 = 17,
  // scaled (64 x 256) x 51 / 256 >> 8 = 12.
  EXPECT_EQ(Lift(), 17 + 12);
  // A dark window closes only the gated term.
  m_info.extremesRun[0] = 2380;
  EXPECT_EQ(Lift(), 12);
  m_info.extremesRun[0] = 2200;
  // A negative smallest flash gain closes both.
  m_info.minFlashGain = -1;
  EXPECT_EQ(Lift(), 0);
  m_info.minFlashGain = 0;
  // Outside the pre-flash Bv window both are 0.
  m_pf.bv = 333;
  EXPECT_EQ(Lift(), 0);
  m_pf.bv = -897;
  EXPECT_EQ(Lift(), 0);
  // A strong pre-flash gain fades the scaled term out.
  m_pf.bv = -500;
  m_nf.bv = -500 - 2817;
  EXPECT_EQ(Lift(), 17);
  // A bright no-flash frame closes the gated term.
  m_nf.bv = 385;
  EXPECT_EQ(Lift(), 12);
}

TEST_F(TargetChange, DispatcherAddsBothChangesToTheMainFlashTarget) {
  const int16_t t1 = Tmo(), t2 = Lift();
  ASSERT_GT(t1, 0);
  ASSERT_GT(t2, 0);
  M().GetMainFlashExposureFactors(&m_nf, &m_pf, &m_info);
  EXPECT_EQ(Dbg().mfFirstTargetChange, t1);
  EXPECT_EQ(Dbg().mfSecondTargetChange, t2);
  const int16_t with = Dbg().mfTarget;
  // The tone-mapping gate closes on the no-flash Bv; the other terms keep
  // their values there.
  m_nf.bv = -1100;
  M().GetMainFlashExposureFactors(&m_nf, &m_pf, &m_info);
  EXPECT_EQ(Dbg().mfFirstTargetChange, 0);
  EXPECT_EQ(Dbg().mfSecondTargetChange, t2);
  EXPECT_EQ(with - Dbg().mfTarget, t1);
  EXPECT_EQ(Dbg().mfStatsDiff[0], 100);
  EXPECT_EQ(Dbg().mfStatsDiff[1], 100);
}

TEST_F(TargetChange, ASinglePointTargetCurveHoldsItsLevelAtItsPoint) {
  // The main-flash target curve by the pre-flash Bv: one point gives its
  // level on both sides of it and at it (never a zero target).
  SS16Table& curve = Scene().algorithm.table158;
  const SS16Table kept = curve;
  curve = SS16Table{};
  M().GetMainFlashExposureFactors(&m_nf, &m_pf, &m_info);
  const int32_t without = Dbg().mfTarget;
  for (int16_t x : {int16_t(m_pf.bv - 100), m_pf.bv, int16_t(m_pf.bv + 100)}) {
    const int16_t point[2] = {x, 2000};
    curve = SS16Table{2, {}, point};
    M().GetMainFlashExposureFactors(&m_nf, &m_pf, &m_info);
    EXPECT_EQ(Dbg().mfTarget - without, 2000) << x;
  }
  curve = kept;
}

TEST_F(Flash, PreFlashLatchTakesTheClusterRunsAndTheNormalisedLuminances) {
  CAlgorithm& a = A();
  a.m_centreLogRG = 11;
  a.m_class6DevY = 19;
  a.m_darkWindowMin = 2100;
  a.m_filtMaxLogRG = 77;
  CContext* c = CContext::GetInstance();
  c->SetZornaFlashState(kFlashPreFlashLatched);
  SFlashStatisticsInfo& fs = V().flashStats;
  EXPECT_EQ(fs.colourRun[0], 11);
  EXPECT_EQ(fs.colourRun[8], 19);
  EXPECT_EQ(fs.extremesRun[0], 2100);
  EXPECT_EQ(fs.extremesRun[8], 77);
  // The pre-flash frame one EV above the no-flash one: its luminances count
  // twice at the no-flash exposure; extreme values saturate.
  V().exposure[CExposure::kNoFlash].m_factors.ev = 1000;
  V().exposure[CExposure::kPreFlash].m_factors.ev = 1256;
  fs.preFlashY = 900;
  fs.preFlashClusterY = 1500;
  c->FlashExposureFactorsNor(0);
  EXPECT_EQ(fs.normPreFlashY, 1800);
  EXPECT_EQ(fs.normPreFlashClusterY, 3000);
  V().exposure[CExposure::kPreFlash].m_factors.ev = 1000 + 4096;
  fs.preFlashClusterY = 65535;
  c->FlashExposureFactorsNor(0);
  EXPECT_EQ(fs.normPreFlashClusterY, INT32_MAX);  // 65535 x 2^16 does not fit
}

TEST(FlashEquation, SolvesEachQuantityWithoutOverflowingInDarkScenes) {
  using namespace QvAe::Flash;
  constexpr int16_t kBase = 1024, kHighest = 2657;
  // A dark scene at a long time and a high gain: t0 x g0 x T is about 3e12.
  // With the target at the luminance the flash gives, each solution is the
  // exposure in force.
  const auto dark = [](int32_t target) {
    SFlashEquation eq{};
    eq.l0 = 400;
    eq.tv0 = 1000;
    eq.sv0 = 2400;
    eq.j = 200;
    eq.ir = 256;
    eq.intensity = 256 * 18;  // Lf = 18 x 200 + 400 = 4000
    eq.target = target;
    eq.sv = 2400;
    eq.tv = 1000;
    return eq;
  };
  SFlashEquation eq = dark(4000);
  ASSERT_EQ(SolveFlashEquation(&eq, kSolveSv, kBase, kHighest), 0);
  EXPECT_NEAR(eq.sv, 2400, 2);
  EXPECT_EQ(eq.svExcess, 0);
  eq = dark(4000);
  ASSERT_EQ(SolveFlashEquation(&eq, kSolveTv, kBase, kHighest), 0);
  EXPECT_NEAR(eq.tv, 1000, 2);
  eq = dark(4000);
  ASSERT_EQ(SolveFlashEquation(&eq, kSolveIntensity, kBase, kHighest), 0);
  EXPECT_NEAR(eq.intensity, 256 * 18, 40);
  // Three times the target needs log2(3) EV more gain, above the highest Sv.
  eq = dark(12000);
  ASSERT_EQ(SolveFlashEquation(&eq, kSolveSv, kBase, kHighest), 0);
  EXPECT_EQ(eq.sv, kHighest);
  EXPECT_NEAR(eq.svExcess, 2400 + 406 - kHighest, 3);
  // The solved gain is held at 128 x unity: 7 EV above the base Sv.
  eq = dark(40000);
  ASSERT_EQ(SolveFlashEquation(&eq, kSolveSv, kBase, kHighest), 0);
  EXPECT_NEAR(eq.svExcess, kBase + 7 * 256 - kHighest, 1);
  EXPECT_EQ(SolveFlashEquation(&eq, kSolveNothing, kBase, kHighest), 0);
}

TEST(FlashEquation, UnsolvableEquationsFail) {
  using namespace QvAe::Flash;
  SFlashEquation eq{};
  eq.tv0 = eq.tv = 1000;
  eq.sv0 = eq.sv = 1024;
  eq.target = 1000;
  eq.intensity = 256;
  EXPECT_EQ(SolveFlashEquation(&eq, kSolveSv, 1024, 2657), -1);  // no pre-flash intensity
  eq.ir = 256;
  // No luminance expected: time and gain fail, the gain still holds its limit.
  EXPECT_EQ(SolveFlashEquation(&eq, kSolveTv, 1024, 2657), -1);
  eq.sv = 3000;
  EXPECT_EQ(SolveFlashEquation(&eq, kSolveSv, 1024, 2657), -1);
  EXPECT_EQ(eq.sv, 2657);
  EXPECT_EQ(eq.svExcess, 343);
  EXPECT_EQ(SolveFlashEquation(&eq, kSolveIntensity, 1024, 2657), -1);  // no flash contribution
  // A solved gain more than 8 EV below unity is 0: nothing divides by it.
  eq.l0 = 400;
  eq.j = 100;
  eq.sv = 1024 - 9 * 256;
  EXPECT_EQ(SolveFlashEquation(&eq, kSolveTv, 1024, 2657), -1);
  EXPECT_EQ(SolveFlashEquation(&eq, kSolveIntensity, 1024, 2657), -1);
}
