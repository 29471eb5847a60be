// The shared host services on the front layout.
#include <cstring>

#include "af_shared/shared_services_cases.h"
#include "front_af.h"
#include "host/front_af_host.h"

// Declared here by hand, so the signatures must match the library's: with C linkage the linker
// compares names only and would accept wrong arguments.
extern "C" int FrontAfLib_AfTableLink(_FrontAfFuncTable*, _FrontAfRefTable*);
extern "C" void FrontAfLib_ManualMove(int code);

namespace {

struct FrontLayout {
  // The host member is built before the body runs, so its tables are ready to link. After that,
  // writing host.v is enough to change what the services see.
  explicit FrontLayout(uint32_t chip) : host(chip) { FrontAfLib_AfTableLink(host.func(), host.ref()); }
  void SetHost(uint32_t scene, uint32_t qc_flash, uint32_t wrn_flash, uint32_t wrn_factory, uint32_t qc_factory,
               uint16_t validity) {
    host.v.shooting_mode = scene;
    host.v.qc_flash = qc_flash;
    host.v.wrn_flash = wrn_flash;
    std::memcpy(host.v.block73, &wrn_factory, sizeof wrn_factory);
    host.v.qc_factory_flag = qc_factory;
    host.v.paf_stats_valid = validity;
  }
  // Copies the current record, changes two fields and stores it back, so the other calibration
  // values survive.
  void SetCal(uint8_t factory, uint8_t paf_valid) {
    _FrontCalData cal = front_get_g_cal_data();
    cal.factory_af_flag = factory;
    cal.paf_cal_valid = paf_valid;
    set_g_cal_data(&cal);
  }
  int Lumora() { return CheckLumoraMode(); }
  int Flash() { return GetFlashStatus(); }
  uint32_t Factory() { return IsFactoryBinary(); }
  uint16_t Validity() { return GetPafStatsValidity(); }
  // Taking the array by reference keeps sizeof g at 12 bytes; a pointer parameter would copy only
  // the pointer's size.
  uint8_t GyroReliability(const float (&g)[3]) {
    std::memcpy(front_g_common_variable.gyro_abs, g, sizeof g);
    set_g_flag_gyro_reliability();
    return get_g_flag_gyro_reliability();
  }
  _ApexData Apex(int16_t bv, uint32_t frame_time_us) {
    host.v.apex[3] = bv;
    host.v.frame_time_us = frame_time_us;
    UpdateApexData();
    return front_get_g_apex_data();
  }
  static constexpr bool kPositionOnOtherChips = true;
  sharedcases::MoveResult ManualMove(int code) {
    FrontAfLib_ManualMove(code);
    const auto wrn = host.CallsTo(0), qc = host.CallsTo(1);
    // Slot 0 takes the code as its first argument, slot 1 after the context. With no move at all
    // the result is -1, which can't be mistaken for code 200.
    const int64_t sent = !wrn.empty() ? wrn.back().args[0] : !qc.empty() ? qc.back().args[1] : -1;
    return {wrn.size(), qc.size(), sent, host.v.lens_position};
  }
  // The tail starts at a nonzero value, so a reset that did nothing would be noticed.
  int32_t DebugTailAfterReset(int32_t tail) {
    front_g_debug_queue_tail = tail;
    ResetDebugQueue();
    return front_g_debug_queue_tail;
  }
  fakehost::FrontAfHost host;
};

TEST(SharedServices, FrontLayout) { sharedcases::RunServiceCases<FrontLayout>(); }
TEST(SharedServices, FrontApexAndDebugQueue) { sharedcases::RunApexAndDebugQueue<FrontLayout>(); }
TEST(SharedServices, FrontManualMove) { sharedcases::RunManualMoveCases<FrontLayout>(); }

}  // namespace
