// The shared host services on the rear layout (camera 0).
#include <cstring>

#include "af_internal.h"
#include "aflib/aflib.h"
#include "af_shared/shared_services_cases.h"
#include "host/af_host.h"

namespace {

// Every service call and global here uses index 0, which has to match the camera number given to
// the host and to the link call.
struct RearLayout {
  explicit RearLayout(uint32_t chip) : host(0, chip) { AfLib_AfTableLink(host.func(), host.ref(), 0); }
  void SetHost(uint32_t scene, uint32_t qc_flash, uint32_t wrn_flash, uint32_t wrn_factory, uint32_t qc_factory,
               uint16_t validity) {
    host.v.shooting_mode = scene;
    host.v.qc_flash = qc_flash;
    host.v.wrn_flash = wrn_flash;
    // The factory word sits at the start of a block rather than in a field of its own, so its
    // bytes are copied in.
    std::memcpy(host.v.stats76, &wrn_factory, sizeof wrn_factory);
    host.v.qc_factory_binary = qc_factory;
    host.v.wide_pd_validity = validity;
  }
  // Read, modify and store: the library's globals outlive each adapter, so only the two fields
  // under test are replaced.
  void SetCal(uint8_t factory, uint8_t paf_valid) {
    _CalData cal = get_g_cal_data(0);
    cal.factory_af_flag = factory;
    cal.paf_cal_valid = paf_valid;
    set_g_cal_data(0, &cal);
  }
  int Lumora() { return CheckLumoraMode(0); }
  int Flash() { return GetFlashStatus(0); }
  uint32_t Factory() { return IsFactoryBinary(0); }
  uint16_t Validity() { return GetPafStatsValidity(0); }
  uint8_t GyroReliability(const float (&g)[3]) {
    // The magnitudes go straight into the library's variable. The set call must follow, since it
    // derives the flag that the getter returns.
    std::memcpy(g_common_variable[0].gyro, g, sizeof g);
    set_g_flag_gyro_reliability(0);
    return get_g_flag_gyro_reliability(0);
  }
  // The rate follows from the frame time in microseconds: 33333 gives 30 fps and 66666 gives 15,
  // while 0 must give 0 rather than divide.
  _ApexData Apex(int16_t bv, uint32_t frame_time_us) {
    host.v.apex[3] = bv;
    host.v.frame_duration_us = frame_time_us;
    UpdateApexData(0);
    return get_g_apex_data(0);
  }
  // On a chip type that is neither 0 nor 1 the position is expected to stay 0, where the front
  // layout expects 200.
  static constexpr bool kPositionOnOtherChips = false;
  sharedcases::MoveResult ManualMove(int code) {
    AfLib_ManualMove(code, 0);
    const auto wrn = host.CallsTo(0), qc = host.CallsTo(1);
    // The last recorded call supplies the code; the call counts are returned beside it, so a
    // repeated move fails the test as well.
    const int64_t sent = !wrn.empty() ? wrn.back().args[0] : !qc.empty() ? qc.back().args[1] : -1;
    return {wrn.size(), qc.size(), sent, host.v.lens_position};
  }
  int32_t DebugTailAfterReset(int32_t tail) {
    g_debug_queue_tail[0] = tail;
    ResetDebugQueue(0);
    return g_debug_queue_tail[0];
  }
  fakehost::AfHost host;
};

TEST(SharedServices, RearLayout) { sharedcases::RunServiceCases<RearLayout>(); }
TEST(SharedServices, RearApexAndDebugQueue) { sharedcases::RunApexAndDebugQueue<RearLayout>(); }
TEST(SharedServices, RearManualMove) { sharedcases::RunManualMoveCases<RearLayout>(); }

}  // namespace
