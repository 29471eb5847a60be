// The correlation frame allocates nothing: frames of every stream scenario,
// with the vector stages the frame runs and with their scalar reference,
// count no heap allocation once the engine exists.
#include <gtest/gtest.h>

#include <vector>

#include "host/alloc_counter.h"
#include "xcorr_internal.h"

namespace {

TEST(XcorrAlloc, FramesAllocateNothing) {
  ASSERT_EQ(InitTelePafCorrelation(), 1);
  LoadCalTele(nullptr, 0, 0);
  std::vector<uint16_t> stream(size_t{504} * 744);
  for (size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<uint16_t>(100 + (i * 13) % 800);
  _sTeleMWCorrSTAT stat{};
  for (_TelePhaseRatio scenario : {TELE_PHASE_504x744, TELE_PHASE_504x560, TELE_PHASE_376x744, TELE_PHASE_504x472}) {
    sPAFConfigData cfg{};
    BeginTeleConfigData(&cfg, scenario, 1);
    cfg.i_alc_on = 1;
    allocs::Start();
    for (int frame = 0; frame < 3; ++frame) {
      ASSERT_EQ(OperationTelePafCorrelation(&cfg, stream.data(), &stat), 1);
      ASSERT_EQ(paf_run_frame(g_tele_paf_param, stream.data(), &stat, kPafScalarStages), 0);
    }
    EXPECT_EQ(allocs::Stop(), 0u) << "scenario " << scenario;
    EXPECT_EQ(stat.mm_corr_valid, 1);
  }
  DeinitTelePafCorrelation();
}

}  // namespace
