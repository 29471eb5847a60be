// The front scene keeper on the built-in configuration and on small
// configurations of the test's own: record walk, table fallbacks, EV
// programs, and the minimum Sv the manual setters bound by.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ae_core/evp_walk.h"
#include "ae_framework.h"
#include "qvae_api.h"

namespace {

using namespace QvAe;

// The configuration stores its tables as signed 16-bit words, while the EV program walk reads
// unsigned ones. Signed and unsigned forms of one type may alias, so the cast is allowed.
const uint16_t* Words(const SS16Table& t) { return reinterpret_cast<const uint16_t*>(t.data); }

TEST(FrontBuiltInData, EvProgramDataHoldsTwentyThreeScenesInOneThousandTwoWords) {
  const SAeConfigData* c = GetAeConfigDataMain();
  ASSERT_EQ(c->evpData.count, 1002);
  const uint16_t* w = Words(c->evpData);
  EXPECT_EQ(w[0], 10);
  ASSERT_EQ(w[1], 23);
  // The sum starts at the header and adds each record's own length word. It reaches the table's
  // word count only if the 23 records fill the data without a gap or a leftover.
  uint32_t words = EvpWalk::kEvpHeaderWords, table0Points = 0;
  std::vector<std::vector<uint16_t>> counts;
  for (uint32_t s = 0; s < 23; ++s) {
    const uint16_t* r = EvpWalk::Record(w, s);
    words += r[0];
    EXPECT_EQ(r[1], 204) << s;  // Av hysteresis width
    const uint16_t* raw[EvpWalk::kTables];
    EvpWalk::RawTables(r, raw);
    std::vector<uint16_t> n;
    // An empty table comes back from the walk as a null pointer and is counted as 0 points.
    for (const uint16_t* t : raw) {
      n.push_back(t ? t[0] : 0);
      if (t) {
        EXPECT_EQ(static_cast<int16_t>(t[6]), 1067) << s;  // minimum Sv
      }
    }
    ASSERT_GE(n[0], 1) << s;
    EXPECT_LE(n[0], 11) << s;
    table0Points += n[0];
    counts.push_back(n);
  }
  EXPECT_EQ(words, 1002u);
  EXPECT_EQ(table0Points, 111u);
  for (uint32_t s = 0; s < 23; ++s) {
    // Table 0 is dropped here, so entry k stands for table k + 1: scene 2 has 5 points in table 1,
    // scene 11 has 7 in table 4, and scene 21 has 8 each in tables 2 and 3.
    const std::vector<uint16_t> others(counts[s].begin() + 1, counts[s].end());
    std::vector<uint16_t> expected(6, 0);
    if (s == 2) expected[0] = 5;
    if (s == 11) expected[3] = 7;
    if (s == 21) expected[1] = expected[2] = 8;
    EXPECT_EQ(others, expected) << s;
  }
}

TEST(FrontBuiltInData, ConfigurationValues) {
  const SAeConfigData* c = GetAeConfigDataMain();
  EXPECT_EQ(c->version, 0x330u);
  EXPECT_EQ(c->meteringPatch[2].count, 256);
  const uint16_t counts[20] = {8, 8, 8, 8, 8, 8, 4, 12, 12, 12, 8, 30, 1024, 14, 14, 4, 51, 51, 12, 10};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(c->algorithm.tables[i].count, counts[i]) << i;
  EXPECT_EQ(c->algorithm.scalars[0], 256);
  EXPECT_EQ(c->algorithm.scalars[1], 128);
  EXPECT_EQ(c->decision[4], 2482);
  EXPECT_EQ(c->decision[33] + c->decision[35], 1024);
  EXPECT_EQ(c->flicker50.count, 20);
  // Each coefficient set must sum to 2048 because luminance is the weighted sum shifted right by
  // 11. With that sum, equal R, G and B give a Y of the same value.
  EXPECT_EQ(c->rgbCoeffFirst[0] + c->rgbCoeffFirst[1] + c->rgbCoeffFirst[2], 2048);
  EXPECT_EQ(c->rgbCoeff[0] + c->rgbCoeff[1] + c->rgbCoeff[2], 2048);
  EXPECT_EQ(c->wbNormalizedTargetDiffY, -28);
  // These two checks compare addresses: the tele camera shares the main configuration object, and
  // the super-wide camera shares the main property object.
  EXPECT_EQ(GetAeConfigData(kCamTele), c);
  EXPECT_EQ(&GetAeProperty(kCamSuperWide), &GetAePropertyMain());
}

class FrontSceneKeeper : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library works in memory the fixture owns and takes its size in bytes. The uint64_t
    // elements keep the block 8-byte aligned, and as a member it outlives TearDown.
    ASSERT_EQ(QvAeResource_Init(reinterpret_cast<uint64_t>(work.data()), work.size() * 8), 0);
    keeper = CSceneKeeper::GetInstance();
    area = keeper->m_psArea;
  }
  void TearDown() override { QvAeResource_Destory(); }

  std::vector<uint64_t> work = std::vector<uint64_t>(16712 / 8);
  CSceneKeeper* keeper = nullptr;
  SAeSceneArea* area = nullptr;
};

TEST_F(FrontSceneKeeper, StartUpCopiesTheDefaultPropertyAndChoosesSceneZero) {
  EXPECT_EQ(std::memcmp(CParamKeeper::GetInstance()->GetAeProperty(), &GetAePropertyMain(),
                        sizeof(SAeProperty)),
            0);
  EXPECT_EQ(keeper->GetSceneNumber(), 0u);
  // The configuration is compared by address, the decision words by content.
  EXPECT_EQ(area->config, GetAeConfigDataMain());
  EXPECT_EQ(std::memcmp(area->decision, GetAeConfigDataMain()->decision, sizeof area->decision), 0);
}

TEST_F(FrontSceneKeeper, EmptyTablesFallBackToTablesZeroAndThree) {
  struct Case {
    uint32_t scene;
    bool own[7];  // whether table k is the record's own
  } cases[] = {
      {0, {true, false, false, false, false, false, false}},
      {2, {true, true, false, false, false, false, false}},
      {11, {true, false, false, false, true, false, false}},
      {21, {true, false, true, true, false, false, false}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(keeper->SetScene(c.scene), 0);
    const CEvProgram& p = area->evProgram;
    const uint16_t* record = EvpWalk::Record(Words(GetAeConfigDataMain()->evpData), c.scene);
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(p.m_pSceneHeader), record);
    EXPECT_EQ(area->sceneRecord.count, record[0]);
    const uint16_t* raw[EvpWalk::kTables];
    EvpWalk::RawTables(record, raw);
    for (int k = 0; k < 7; ++k) {
      // An empty table 1 to 3 takes the record's table 0. An empty table 4 to 6 takes table 3 as
      // already resolved, so scene 21 gives its own table 3 there, while scene 0 ends at table 0
      // for all of them.
      const uint16_t* expected = c.own[k] ? raw[k] : k <= 3 ? raw[0] : p.m_pTables[3];
      EXPECT_EQ(p.m_pTables[k], expected) << c.scene << " table " << k;
    }
  }
  EXPECT_EQ(area->evProgram.m_pTables[4], area->evProgram.m_pTables[3]);
  // Scenes run from 0 to 22, so 23 is the first number refused. The refusal leaves scene 21, the
  // last one the loop chose, in place.
  EXPECT_EQ(keeper->SetScene(23), CSceneKeeper::kStatusNoScene);
  EXPECT_EQ(keeper->GetSceneNumber(), 21u);
}

// A configuration of two scenes: scene 0 with a table 0 of 25 points and a
// table 1, scene 1 with one point.
struct SmallConfig {
  SmallConfig() {
    words = {10, 2, 0, 0};
    const size_t first = words.size();
    // The leading 0 holds the place of the record's length, which is filled in once its tables are
    // written.
    words.insert(words.end(), {0, 204, 0, 0});
    AddTable(25, 1200);
    AddTable(2, 1100);
    // A single 0 word stands for an empty table. Each record needs seven table entries, so five
    // follow the two real ones.
    for (int k = 2; k < 7; ++k) words.push_back(0);
    // The start is kept as an index because inserting may move the vector's storage. Here the
    // length is 4 + 108 + 16 + 5 = 133 words.
    words[first] = static_cast<uint16_t>(words.size() - first);
    const size_t second = words.size();
    words.insert(words.end(), {0, 204, 0, 0});
    AddTable(1, 1067);
    for (int k = 1; k < 7; ++k) words.push_back(0);
    words[second] = static_cast<uint16_t>(words.size() - second);
    config = *GetAeConfigDataMain();
    // The table points into the vector, so this must follow the last insertion. A copied
    // SmallConfig would still point at the words of its source.
    config.evpData = SS16Table{static_cast<uint16_t>(words.size()), {},
                               reinterpret_cast<const int16_t*>(words.data())};
  }
  void AddTable(uint16_t points, int16_t svMin) {
    // A table is eight header words, with the point count first and the minimum Sv at index 6,
    // then four words per point.
    words.insert(words.end(), {points, 0, 0, 0, 0, 0, static_cast<uint16_t>(svMin), 2815});
    for (uint16_t i = 0; i < points; ++i)
      words.insert(words.end(), {582, static_cast<uint16_t>(3000 - 50 * i), 1067, 0});
  }
  std::vector<uint16_t> words;
  SAeConfigData config;
};

TEST_F(FrontSceneKeeper, AProgramTakesAtMostTwentyPointsAndSkipsAMissingTable) {
  SmallConfig small;
  ASSERT_EQ(keeper->SetDataAddress(&small.config), 0);
  EXPECT_EQ(keeper->GetSceneQty(), 2);
  ASSERT_EQ(keeper->SetScene(0), 0);
  CEvProgram* p = keeper->MakeEvProgram(0);
  ASSERT_EQ(p, &area->evProgram);
  EXPECT_EQ(p->m_tableHeader.count, CEvProgram::kMaxPoints);
  // Tv falls by 50 a point, so the last point kept reads 2050, which shows that the first twenty
  // of the 25 were taken in order.
  EXPECT_EQ(p->m_points[19].tv, 3000 - 50 * 19);
  EXPECT_EQ(p->m_pSceneHeader, reinterpret_cast<const SEvpSceneHeader*>(small.words.data() + 4));
  EXPECT_EQ(p->m_sceneHeader.avHysteresis, 204);
  // The copy is needed because the keeper rebuilds the program in place and p keeps pointing at
  // it.
  const CEvProgram before = *p;
  keeper->MakeEvProgram(9);  // no such table
  EXPECT_EQ(std::memcmp(&before, p, sizeof before), 0);
  EXPECT_EQ(keeper->MakeEvProgram(1)->m_tableHeader.count, 2);
  EXPECT_EQ(p->m_index, 1u);
}

TEST_F(FrontSceneKeeper, ManualSvIsBoundByTheProgramsMinimumSvOrTableZerosBeforeOne) {
  SmallConfig small;
  ASSERT_EQ(keeper->SetDataAddress(&small.config), 0);
  ASSERT_EQ(keeper->SetScene(0), 0);
  SExposureProperty* e = CParamKeeper::GetInstance()->GetExposureProperty();
  // No program has been made since the scene was chosen, so the bound must come from the scene's
  // table 0. Making program 1 below lowers it from 1200 to 1100.
  QvAE_ManualSv_set(500);
  EXPECT_EQ(e->manualSv, 1200);  // table 0 of the scene
  keeper->MakeEvProgram(1);
  QvAE_ManualSv_set(500);
  EXPECT_EQ(e->manualSv, 1100);  // the program made
  QvAE_ManualSv_set(3000);
  EXPECT_EQ(e->manualSv, 2815);
}

// The linear luminance of the last metering's log2 value: 2^(L / 256),
// nothing below 2^0 and the u32 maximum at the top.
TEST_F(FrontSceneKeeper, AverageLuminanceIsTheLinearFormOfTheMeasuredLog) {
  // One unit is 1/256 of a power of two: 2432 / 256 = 9.5, and 2^9.5 is 724 after truncation. The
  // entry -256 would be one half and gives 0.
  struct Case {
    int16_t logY;
    uint32_t linear;
  } cases[] = {{0, 1}, {2304, 512}, {2432, 724}, {3072, 4096}, {-256, 0}, {32767, 0xFFFFFFFFu}};
  CContext* c = CContext::GetInstance();
  for (const Case& k : cases) {
    c->CurrentDebugInfo()->measuredLogY = k.logY;
    EXPECT_EQ(c->GetAverageY(), k.linear) << k.logY;
  }
}

// The internal statistics take the configuration's coefficients through the
// context: Y = (697 R + 872 G + 479 B) >> 11.
TEST_F(FrontSceneKeeper, InternalStatisticsUseTheFrontCoefficients) {
  struct Case {
    int32_t depth;
    uint16_t r, g, b;  // samples at the depth
    // Samples are brought to 12 bits by shifting: 250 at 10 bits is 250 x 4 = 1000, and 4000 at 14
    // bits is 4000 / 4 = 1000. Depth 11 is not handled and leaves the statistics alone.
    uint16_t r12;      // the red mean at 12 bits; 0 = not rebuilt
  } cases[] = {{12, 1000, 2000, 3000, 1000}, {10, 250, 500, 750, 1000}, {14, 4000, 8000, 12000, 1000},
               {11, 1000, 2000, 3000, 0}};
  for (const Case& c : cases) {
    // Uniform planes make every cell's mean equal to the sample, so checking single cells is
    // enough.
    std::vector<uint16_t> r(64 * 48, c.r), g(64 * 48, c.g), b(64 * 48, c.b);
    SAeEntry* e = CParamKeeper::GetInstance()->GetAeEntry();
    e->redPlane = r.data();
    e->greenPlane = g.data();
    e->bluePlane = b.data();
    // The statistics are cleared for each case; otherwise the depth 11 case would find the values
    // left by the one before.
    SInternalStats* st = CParamKeeper::GetInstance()->GetInternalStats();
    *st = SInternalStats{};
    CParamKeeper::GetInstance()->GetAeEntryRtHdrInternal(c.depth, 64, 48);
    EXPECT_EQ(st->r[0], c.r12) << c.depth;
    EXPECT_EQ(st->r[255], c.r12) << c.depth;
    // The expected value is 3878000 >> 11 = 1893, with the fraction dropped.
    const uint16_t y = c.r12 ? (1000 * 697 + 2000 * 872 + 3000 * 479) >> 11 : 0;
    EXPECT_EQ(st->y[17], y) << c.depth;
  }
}

}  // namespace
