// The front AE library's host exposure helpers through dlopen: the super-night
// diagrams, the tripod diagram and the flicker compensation of a Tv/Sv pair.
#include <gtest/gtest.h>

#include <memory>

#include "front_dl_host.h"

using namespace frontae;

namespace {

#define FN(name) FRONT_FN(lib, name)

struct SPair {
  int16_t tv, sv;
};

struct SPairCase {
  SPair in, out;
};

class FrontAeExposureApi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.Loaded()) << dlerror();
    ASSERT_EQ(FN(QvAeResource_Init)(work.Address(), kBlockSize), 0);
    property = FN(QvAeResource_GetAeProperty)();
    ASSERT_NE(property, nullptr);
  }
  void TearDown() override { FN(QvAeResource_Destory)(); }

  template <typename F>
  void ExpectPairs(F entry, std::initializer_list<SPairCase> cases) {
    for (const SPairCase& c : cases) {
      SPair p = c.in;
      entry(&p.tv, &p.sv);
      EXPECT_EQ(p.tv, c.out.tv) << c.in.tv << "," << c.in.sv;
      EXPECT_EQ(p.sv, c.out.sv) << c.in.tv << "," << c.in.sv;
    }
  }

  Library lib;
  GuardedBuffer work{kBlockSize};
  SAeProperty* property = nullptr;
};

TEST_F(FrontAeExposureApi, SuperNightDiagramCapsTheGainThenMapsTheExposure) {
  ExpectPairs(FN(QvAeSet_Ext_SuperNightExpDiagram), {
                                                        {{700, 1200}, {768, 1268}},
                                                        {{800, 900}, {800, 900}},
                                                        {{-500, 1024}, {512, 2036}},
                                                        {{-900, 1024}, {449, 2373}},
                                                        {{-1000, 1024}, {407, 2431}},
                                                        {{300, 1024}, {768, 1492}},
                                                        {{100, 1024}, {574, 1498}},
                                                        {{-942, 1024}, {407, 2373}},  // e = 2734
                                                        {{-943, 1024}, {407, 2374}},
                                                    });
}

TEST_F(FrontAeExposureApi, TripodDiagramHoldsLongerTimesAtLowerGain) {
  ExpectPairs(FN(QvAeSet_Ext_SuperNightExpDiagram_Tripod), {
                                                               {{300, 1024}, {768, 1492}},
                                                               {{100, 1024}, {574, 1498}},
                                                               {{-500, 1024}, {256, 1780}},
                                                               {{-242, 1024}, {256, 1522}},
                                                               {{800, 1100}, {768, 1068}},  // Tv 724 after the cap
                                                           });
}

TEST_F(FrontAeExposureApi, FlickerCompensationMovesToTheNextSafeTimeIn50HzMode) {
  FN(QvAE_FlickerCompensationMode_set)(0);
  ExpectPairs(FN(QvAeSet_Ext_FlickerComp), {{{600, 1100}, {600, 1100}}, {{1500, 1100}, {1500, 1100}}});
  FN(QvAE_FlickerCompensationMode_set)(1);
  // The 50 Hz values run 594, 613, ... 1445, 1701.
  ExpectPairs(FN(QvAeSet_Ext_FlickerComp), {
                                               {{500, 1100}, {500, 1100}},    // below the first
                                               {{594, 1100}, {594, 1100}},    // at the first
                                               {{600, 1100}, {613, 1113}},    // between
                                               {{701, 1100}, {701, 1100}},    // at a value
                                               {{1500, 1100}, {1701, 1301}},  // above the second-to-last
                                               {{1701, 1100}, {1701, 1100}},  // at the last
                                               {{1800, 1100}, {1800, 1100}},  // above the last
                                           });
}

TEST_F(FrontAeExposureApi, ManualIsoAtTheHoldSensitivityKeepsTheShortestTimes) {
  FN(QvAE_FlickerCompensationMode_set)(1);
  SExposureProperty& e = property->exposure;
  e.manualIsoFlag = 1;
  e.svOffset = 0;
  e.manualSv = 2304;
  ExpectPairs(FN(QvAeSet_Ext_FlickerComp), {{{1500, 2304}, {1500, 2304}}, {{600, 2304}, {613, 2317}}});
  // Any other manual sensitivity moves as without manual ISO.
  e.manualSv = 2303;
  ExpectPairs(FN(QvAeSet_Ext_FlickerComp), {{{1500, 2304}, {1701, 2505}}});
}

TEST_F(FrontAeExposureApi, ANullTimeOrGainDoesNothing) {
  FN(QvAE_FlickerCompensationMode_set)(1);
  int16_t v = 600;
  for (auto entry : {FN(QvAeSet_Ext_FlickerComp), FN(QvAeSet_Ext_SuperNightExpDiagram),
                     FN(QvAeSet_Ext_SuperNightExpDiagram_Tripod)}) {
    v = 600;
    entry(&v, nullptr);
    EXPECT_EQ(v, 600);
    v = 1100;
    entry(nullptr, &v);
    EXPECT_EQ(v, 1100);
  }
}

// A host that destroys the library, releases its buffer and starts again in
// another one: the live-view factors' capture flags read the new buffer's
// scene before the state machine's init.
TEST_F(FrontAeExposureApi, ANewBufferAfterDestroyIsReadAloneBeforeTheStateInit) {
  auto first = std::make_unique<GuardedBuffer>(kBlockSize);
  FN(QvAeResource_Destory)();
  ASSERT_EQ(FN(QvAeResource_Init)(first->Address(), kBlockSize), 0);
  ASSERT_EQ(FN(QvAeState_Init)(), 0);
  FN(QvAeResource_Destory)();
  first.reset();  // unmapped: any read of it faults
  ASSERT_EQ(FN(QvAeResource_Init)(work.Address(), kBlockSize), 0);
  const SExposureFactors* f = FN(QvAeResource_GetValue)(kValueLiveview);
  ASSERT_NE(f, nullptr);
}

}  // namespace
