// Built-in tuning, scene binding, EV programs and the context core on the
// library's objects.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ae_framework.h"
#include "qvae_api.h"
#include "tuning/tuning.h"

using namespace QvAe;

namespace {

// One block per sensor, laid end to end; the Block helper relies on this layout.
constexpr uint64_t kTotal = 3 * sizeof(SAeSensorBlock);

// Binds the library's objects directly to a zeroed buffer, so tests can compare what the calls
// return with what the sensor blocks hold. The buffer is made of 64-bit words to give the blocks
// 8-byte alignment.
class Ae : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QvAeResource_Init(reinterpret_cast<uint64_t>(buffer.data()), kTotal), 0);
  }
  void TearDown() override { QvAeResource_Destory(); }
  // The index counts from 0, as QvAeCamera_Select does, while the sensor enum is one higher: kWide
  // is block 0 and kTele block 1.
  SAeSensorBlock* Block(int i) { return reinterpret_cast<SAeSensorBlock*>(buffer.data()) + i; }
  CSceneKeeper* Keeper() { return CSceneKeeper::GetInstance(); }
  SAeProperty* Property(eDualSensor s = kCurrent) { return CParamKeeper::GetInstance()->GetAeProperty(s); }

  std::vector<uint64_t> buffer = std::vector<uint64_t>(kTotal / 8, 0);
};

// EV-program image built word by word.
struct Evp {
  std::vector<int16_t> w{10, 0, 0, 0};
  size_t sceneAt = 0;
  Evp& Scene(uint16_t hysteresis = 204) {
    // Kept as an index because later insertions may move the vector's storage.
    sceneAt = w.size();
    w.insert(w.end(), {0, static_cast<int16_t>(hysteresis), 0, 0});
    ++w[1];
    return *this;
  }
  Evp& Table(std::vector<SEvpPoint> points, int16_t baseSv = 1024, int16_t maxSv = 2657) {
    w.push_back(static_cast<int16_t>(points.size()));
    // The two gain limits land in params[5] and params[6] of the table header, where the built-in
    // program test reads them.
    w.insert(w.end(), {0, 0, 0, 0, 0, baseSv, maxSv});
    for (const SEvpPoint& p : points) w.insert(w.end(), {p.av, p.tv, p.sv, 0});
    return End();
  }
  Evp& Empty() {
    w.push_back(0);
    return End();
  }
  Evp& End() {
    // The record length is worked out again after every table, so a test that falsifies it must do
    // so after the last table is added.
    w[sceneAt] = static_cast<int16_t>(w.size() - sceneAt);
    return *this;
  }
  // The slot only points into w. The Evp has to outlive every use of it, and adding words
  // afterwards may leave the pointer dangling.
  SS16Table Slot() const { return SS16Table{static_cast<uint16_t>(w.size()), {}, w.data()}; }
};

// For example Av 434, Tv 1000 and Sv 1024 give 434 + 1000 - 1024 + 1280 = 1690.
int32_t PointEv(const SEvpPoint& p) { return p.av + p.tv - p.sv + 1280; }

}  // namespace

TEST_F(Ae, BuiltInWideSceneZeroResolvesItsTables) {
  const SAeConfigData* c = GetAeConfigDataWide();
  ASSERT_TRUE(CSceneKeeper::IsValidEvpData(c->evpData));
  EXPECT_EQ(Block(0)->scene.sceneQuantity, 30u);
  const CEvProgram& p = Block(0)->scene.evProgram;
  ASSERT_NE(p.m_pTables[0], nullptr);
  EXPECT_EQ(p.m_pSceneHeader->avHysteresis, 204);
  // Equal pointers show that types 1 and 2 use table 0 itself and type 6 uses table 3, without
  // copies. The point counts below agree: 9 for the first three, 6 for types 3 and 6.
  EXPECT_EQ(p.m_pTables[1], p.m_pTables[0]);
  EXPECT_EQ(p.m_pTables[2], p.m_pTables[0]);
  EXPECT_EQ(p.m_pTables[6], p.m_pTables[3]);
  const uint16_t counts[7] = {9, 9, 9, 6, 9, 11, 6};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(p.m_pTables[k][0], counts[k]) << k;
  SEvpBody body = Keeper()->GetCurrentEvpBody(0, kWide);
  EXPECT_EQ(body.header.params[5], 1024);  // base Sv
  EXPECT_EQ(body.header.params[6], 2657);  // highest Sv
  EXPECT_EQ(body.points[0].av, 434);
  EXPECT_EQ(body.points[0].tv, 1000);
}

// Covers 3 sensors, 30 scenes and 7 program types. Neighbouring points may share an EV, but it
// must not fall from one point to the next.
TEST_F(Ae, EveryBuiltInProgramRunsFromTheLowestEvUp) {
  for (eDualSensor s : {kWide, kTele, kSuperWide}) {
    for (uint32_t scene = 0; scene < 30; ++scene) {
      ASSERT_EQ(Keeper()->SetScene(scene, s), 0);
      for (uint32_t type = 0; type < 7; ++type) {
        SEvpBody b = Keeper()->GetCurrentEvpBody(type, s);
        ASSERT_GE(b.header.count, 1);
        for (int i = 1; i < b.header.count; ++i)
          EXPECT_LE(PointEv(b.points[i - 1]), PointEv(b.points[i])) << s << " " << scene << " " << type;
      }
    }
    // 30 is one past the last scene. The loop ended on 29, so that number must survive the
    // refusal.
    EXPECT_EQ(Keeper()->SetScene(30, s), 4);
    EXPECT_EQ(Block(s - 1)->scene.sceneNumber, 29u);  // refused selection changes nothing
  }
}

TEST_F(Ae, SceneSelectionMirrorsTheConfiguration) {
  const SAeConfigData* c = GetAeConfigDataTele();
  ASSERT_EQ(Keeper()->SetScene(5, kTele), 0);
  const SAeSceneArea& a = Block(1)->scene;
  EXPECT_EQ(a.sceneNumber, 5u);
  // The decision values are an array inside the scene area and are compared by content. The
  // flicker and weight tables below are compared by address, since the area refers to the
  // configuration's own data.
  EXPECT_EQ(std::memcmp(a.decision, c->decision, sizeof a.decision), 0);
  EXPECT_EQ(a.decision[8], 18);
  EXPECT_EQ(a.flicker50.data, c->flicker50.data);
  EXPECT_EQ(a.flicker60.data[19], 1768);
  EXPECT_EQ(a.algorithm.classWeights.data, c->algorithm.classWeights.data);
  // The +0x270 slot holds the selected record.
  EXPECT_EQ(a.sceneRecord.count, static_cast<uint16_t>(a.sceneRecord.data[0]));
  // The scene header is the start of the record itself, whose first word is the record's length.
  EXPECT_EQ(a.evProgram.m_pSceneHeader, reinterpret_cast<const SEvpSceneHeader*>(a.sceneRecord.data));
}

TEST_F(Ae, MalformedEvProgramDataIsRefusedAndTheBuiltInStays) {
  const SEvpPoint p0{434, 1000, 1024, 0}, p1{434, 2000, 1024, 0};
  std::vector<SEvpPoint> tooMany(21, p0);
  // A new Evp has a scene count of 0 and no record at all.
  Evp zeroScenes;
  Evp tooManyPoints;
  tooManyPoints.Scene().Table(tooMany).Empty().Empty().Empty().Empty().Empty().Empty();
  Evp firstEmpty;
  // Table 3 holds points, yet the scene is refused because table 0 has none.
  firstEmpty.Scene().Empty().Empty().Empty().Table({p0, p1}).Empty().Empty().Empty();
  Evp pastData;
  pastData.Scene().Table({p0, p1}).Empty().Empty().Empty().Empty().Empty().Empty();
  pastData.w[pastData.sceneAt] += 5;  // the record claims more than the data holds
  Evp pastRecord;
  pastRecord.Scene().Table({p0, p1}).Empty().Empty().Empty().Empty().Empty().Empty();
  // Shortening the record by two words leaves the last two empty tables, one word each, outside
  // it. The two words appended next keep the data longer than the record, so the record's own
  // length is what fails.
  pastRecord.w[pastRecord.sceneAt] -= 2;  // the last tables run past the record
  pastRecord.w.push_back(0);
  pastRecord.w.push_back(0);
  Evp missingScene;  // claims two scenes, holds one
  missingScene.Scene().Table({p0, p1}).Empty().Empty().Empty().Empty().Empty().Empty();
  missingScene.w[1] = 2;
  struct Case {
    const char* name;
    const Evp* evp;
  } cases[] = {{"zero scenes", &zeroScenes},    {"21 points", &tooManyPoints},
               {"first table empty", &firstEmpty}, {"record past the data", &pastData},
               {"tables past the record", &pastRecord}, {"missing scene", &missingScene}};
  for (const Case& c : cases) {
    SAeConfigData config = *GetAeConfigDataWide();
    // A version unlike the built-in one would show up below if a refused configuration were partly
    // taken over.
    config.version = 0x1234;
    // Only the EV-program slot is replaced; the rest is the built-in wide configuration, so the
    // refusal must come from the EV data.
    config.evpData = c.evp->Slot();
    EXPECT_EQ(Keeper()->SetDataAddress(&config, kCurrent), 4) << c.name;
    EXPECT_EQ(Keeper()->GetDataVersion(), 0x72A11014u) << c.name;
    EXPECT_EQ(Keeper()->GetSceneQty(), 30) << c.name;
  }
  EXPECT_EQ(Keeper()->SetDataAddress(nullptr, kCurrent), 4);
  // The same shape, well formed, binds.
  Evp good;
  good.Scene().Table({p0, p1}).Empty().Empty().Empty().Empty().Empty().Empty();
  SAeConfigData config = *GetAeConfigDataWide();
  config.evpData = good.Slot();
  EXPECT_EQ(Keeper()->SetDataAddress(&config, kCurrent), 0);
  EXPECT_EQ(Keeper()->GetSceneQty(), 1);
}

// A wide-open aperture program: gain only at the dark end, then time, then an
// aperture step at the bright end.
class EvProgram : public Ae {
 protected:
  // Binds a one-scene configuration with hysteresis 100 and builds the type 0 program. The image
  // and configuration are fixture members, so the data stays alive after Load returns. Loading
  // again restores the points after a test has rewritten them.
  void Load(std::vector<SEvpPoint> points) {
    evp = Evp{};
    evp.Scene(100).Table(points).Empty().Empty().Empty().Empty().Empty().Empty();
    config = *GetAeConfigDataWide();
    config.evpData = evp.Slot();
    ASSERT_EQ(Keeper()->SetDataAddress(&config, kWide), 0);
    program = Keeper()->MakeEvProgram(0, kWide);
  }
  Evp evp;
  SAeConfigData config;
  CEvProgram* program = nullptr;
};

TEST_F(EvProgram, TargetAlongThePoints) {
  // EVs: 0, 1690, 2690, 3202.
  Load({{434, 1000, 2714, 0}, {434, 1000, 1024, 0}, {434, 2000, 1024, 0}, {690, 2256, 1024, 0}});
  // With the built-in offset of -66 a target of 1690 would be looked up at 1624; zero lets the
  // targets below be read directly against the point EVs.
  Property(kWide)->exposure.svOffset = 0;
  // Target 1000 lies between EVs 0 and 1690, where only Sv differs: 434 + 1000 + 1280 - 1000 =
  // 1714. Target 3000 lies on the aperture step, so Av 690 and Sv 1024 come from the next point
  // and Tv makes up the rest: 3000 - 690 + 1024 - 1280 = 2054.
  struct Case {
    int16_t ev;
    int16_t av, tv, sv;
    int32_t under, over;
  } cases[] = {
      {-500, 434, 1000, 2714, 1, 0},  // below the first point
      {0, 434, 1000, 2714, 1, 0},     // on the first point
      {1000, 434, 1000, 1714, 0, 0},  // gain segment: Sv moves
      {1690, 434, 1000, 1024, 0, 0},  // exactly on a point takes it
      {2190, 434, 1500, 1024, 0, 0},  // time segment
      {3000, 690, 2054, 1024, 0, 0},  // aperture step: Tv of the next point's Av and Sv
      {3202, 690, 2256, 1024, 0, 1},  // on the last point
      {5000, 690, 2256, 1024, 0, 1},
  };
  for (const Case& c : cases) {
    SExposureFactors f{};
    program->GetExposureFactors(&f, c.ev, kWide);
    EXPECT_EQ(f.av, c.av) << c.ev;
    EXPECT_EQ(f.tv, c.tv) << c.ev;
    EXPECT_EQ(f.sv, c.sv) << c.ev;
    EXPECT_EQ(f.under, c.under) << c.ev;
    EXPECT_EQ(f.over, c.over) << c.ev;
    EXPECT_EQ(f.ev, f.av + f.tv - f.sv + 1280) << c.ev;
  }
}

TEST_F(EvProgram, SvOffsetShiftsTheTargetAndIsClamped) {
  Load({{434, 1000, 2714, 0}, {434, 1000, 1024, 0}, {434, 2000, 1024, 0}});
  struct Case {
    int16_t offset, ev, tv, sv, evOut;
  } cases[] = {
      {-66, 2000, 1244, 1024, 2000},   // target 1934 on the time segment
      {-700, 2000, 1000, 1308, 2000},  // offset clamped to -594: target 1406
      {400, 2000, 1459, 1024, 2000},   // offset clamped to 149: target 2149
  };
  for (const Case& c : cases) {
    Property(kWide)->exposure.svOffset = c.offset;
    SExposureFactors f{};
    program->GetExposureFactors(&f, c.ev, kWide);
    EXPECT_EQ(f.tv, c.tv) << c.offset;
    EXPECT_EQ(f.sv, c.sv) << c.offset;
    // The reported EV has the offset taken out again. With -66 the factors themselves add up to
    // 434 + 1244 - 1024 + 1280 = 1934, and 2000 is returned.
    EXPECT_EQ(f.ev, c.evOut) << c.offset;
  }
}

TEST_F(EvProgram, SameAvAndTvEverywhereMovesOnlySv) {
  // The EVs are 410, 1178 and 1946, so every target below lies within the program, the last one
  // exactly on its final point.
  Load({{434, 1256, 2560, 0}, {434, 1256, 1792, 0}, {434, 1256, 1024, 0}});
  Property(kWide)->exposure.svOffset = 0;
  // With Av and Tv fixed, Sv carries the whole change: target 500 needs 434 + 1256 + 1280 - 500 =
  // 2470.
  for (int16_t ev : {500, 1000, 1500, 1946}) {
    SExposureFactors f{};
    program->GetExposureFactors(&f, ev, kWide);
    EXPECT_EQ(f.av, 434);
    EXPECT_EQ(f.tv, 1256);
    EXPECT_EQ(f.ev, ev) << ev;
  }
}

TEST_F(EvProgram, ManualRewrites) {
  const std::vector<SEvpPoint> base = {{434, 1000, 2714, 0}, {434, 1000, 1024, 0}, {434, 2000, 1024, 0}};
  SExposureProperty& e = Property(kWide)->exposure;
  e.svOffset = -66;
  // Shutter and gain fixed, with the exposure difference only above Tv 256.
  struct Case {
    int16_t diff, sv, tv, svOut, kept;
  } cases[] = {
      {100, 1280, 1256, 1380, 100}, {100, 1280, 256, 1280, 0}, {900, 1280, 1256, 1873, 593},
      {0, 500, 1256, 1024, 0},      {-50, 2900, 1256, 2881, 0},
  };
  for (const Case& c : cases) {
    // SetManualSvTv overwrites the points in place, so each case starts from a fresh program.
    Load(base);
    e.manualExpDifference = c.diff;
    program->SetManualSvTv(c.sv, c.tv, kWide);
    // All points get the same gain and time, which makes the result independent of the target.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(program->m_points[i].sv, c.svOut) << c.diff << " " << c.tv;
      EXPECT_EQ(program->m_points[i].tv, c.tv);
    }
    // The part of the difference actually applied is stored in the sensor's state, not in the
    // property.
    EXPECT_EQ(Block(0)->state.m_values.manualExpDifference, c.kept);
  }
  // Manual gain: the darkest point (odd count) gets 338 more in manual mode.
  e.exposureMode = kExposureManual;
  Load(base);
  program->SetManualSv(1280, kWide);
  // Only the first point is lifted, to 1618; the next one keeps the requested gain.
  EXPECT_EQ(program->m_points[0].sv, 1280 + 338);
  EXPECT_EQ(program->m_points[1].sv, 1280);
  // The same request in program mode leaves the first point at 1280, so the lift depends on the
  // exposure mode.
  e.exposureMode = kExposureProgram;
  Load(base);
  program->SetManualSv(1280, kWide);
  EXPECT_EQ(program->m_points[0].sv, 1280);
}

TEST_F(EvProgram, HysteresisLowersTheTvAroundTheApertureStep) {
  Load({{434, 1000, 1024, 0}, {434, 2000, 1024, 0}, {690, 2256, 1024, 0}, {690, 3000, 1024, 0}});
  program->ApplyHysterisys(690, kWide);
  // The loaded hysteresis of 100 comes off both points beside the change from Av 434 to 690, and
  // the outer two stay. The EVs become 1690, 2590, 3102 and 3946, so they still rise.
  const int16_t tv[4] = {1000, 2000 - 100, 2256 - 100, 3000};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(program->m_points[i].tv, tv[i]) << i;
}

TEST_F(Ae, StateBlocksAreWiredAndKeptApartPerSensor) {
  // The filter callbacks are checked before QvAeState_Init, so they must already be in place after
  // QvAeResource_Init alone.
  CContext* ctx = CContext::GetInstance();
  for (int i = 0; i < 3; ++i) {
    CState& st = Block(i)->state;
    EXPECT_EQ(st.m_main.filter.m_psFunc, &FrameBuffer::sFilterdEvBufferFunc);
    EXPECT_EQ(st.m_long.buffers.video.m_psFunc, &FrameBuffer::sVideoFilterEvBufferFunc);
    EXPECT_EQ(st.m_nightEv.m_psFunc, &FrameBuffer::sNightEvBufferFunc);
    EXPECT_EQ(st.m_rings.offsetEv.m_psFunc, &FrameBuffer::sOffsetEvBufferFunc);
  }
  ASSERT_EQ(QvAeState_Init(), 0);
  // Every sensor went through the initial state into live view, seeded with
  // its initial proper EV.
  for (int i = 0; i < 3; ++i) {
    CState& st = Block(i)->state;
    EXPECT_EQ(st.m_eId, CState::kLiveview) << i;
    EXPECT_EQ(st.m_values.returnedEv, 2304) << i;
    // Pushing the seed value again gives it back, which shows that the filter was started from
    // 2304 as well.
    EXPECT_EQ(st.m_main.filter.PushAndFilter(2304, 0), 2304) << i;
    EXPECT_EQ(st.m_values.exposure[2].m_role, 2) << i;
    EXPECT_EQ(st.m_values.expDiagram, 32) << i;
  }
  EXPECT_EQ(ctx->Current(), &Block(0)->state);
  // Changes reach only the current sensor's block.
  QvAeCamera_Select(1);
  ctx->ChangeState(CState::kStop);
  QvAeFlash_SetState(kFlashPreFlashLatched);
  // Written straight into the block so that the return to idle at the end of the test has
  // something to clear.
  Block(1)->state.m_values.flashStats.mainFlashWait = 9;
  EXPECT_EQ(Block(1)->state.m_eId, CState::kStop);
  EXPECT_EQ(Block(0)->state.m_eId, CState::kLiveview);
  EXPECT_EQ(Block(2)->state.m_values.flashState, kFlashIdle);
  QvAeCamera_Select(0);
  EXPECT_EQ(QvAeGet_AeState(), CState::kLiveview);
  EXPECT_EQ(QvAeFlash_GetState(), kFlashIdle);
  QvAeCamera_Select(1);
  EXPECT_EQ(QvAeGet_AeState(), CState::kStop);
  EXPECT_EQ(QvAeFlash_GetState(), kFlashPreFlashLatched);
  // Idle clears the whole flash record, the wait counter included.
  QvAeFlash_SetState(kFlashIdle);
  EXPECT_EQ(Block(1)->state.m_values.flashStats.mainFlashWait, 0);
}

TEST_F(Ae, StateChangesOutsideTheStatesRunNoHandler) {
  ASSERT_EQ(QvAeState_Init(), 0);
  CContext* ctx = CContext::GetInstance();
  CState& st = Block(0)->state;
  // None of these ids names a state, so the change is ignored and the sensor stays in live view.
  for (int id : {5, -1, 100}) {
    ctx->ChangeState(static_cast<CState::EId>(id));
    EXPECT_EQ(st.m_eId, CState::kLiveview) << id;
  }
  // Re-entering the initial state runs its enter handler (a fresh seed).
  st.m_values.startupFlag = 0;
  ctx->ChangeState(CState::kInitial);
  EXPECT_EQ(st.m_values.startupFlag, 1);
  st.m_values.startupFlag = 0;
  ctx->ChangeState(CState::kInitial);  // already there: nothing runs
  EXPECT_EQ(st.m_values.startupFlag, 0);
  // A state block with a broken id: the drive does nothing.
  st.m_eId = static_cast<CState::EId>(7);
  // A value unlike the seed 2304 shows that Process hands back the last returned EV without
  // computing a new one.
  st.m_values.returnedEv = 1234;
  EXPECT_EQ(ctx->Process(), 1234);
  ctx->Start();
  ctx->Stop();
  ctx->ChangeFlashState(kFlashSeqMainFlash);
  // The start, stop and flash calls must also leave the broken id as it is instead of moving to
  // some valid state.
  EXPECT_EQ(st.m_eId, 7);
}
