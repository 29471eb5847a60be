// Fixture of the front engine unit tests: the fake front host linked, a
// clean common state, far 100 / near 300 locus tables and contrast AF.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "front_engine.h"
#include "host/front_af_host.h"
#include "qvlog/capture.h"

extern "C" int FrontAfLib_AfTableLink(_FrontAfFuncTable*, _FrontAfRefTable*);

namespace frontfixture {

using fakehost::FrontAfHost;

// True only when one captured line has the text, the library's tag and priority 6 together; the
// same text under another tag or priority does not count.
inline bool Logged(const std::string& text) {
  for (const qvlog::Line& l : qvlog::Lines())
    if (l.text.find(text) != std::string::npos && l.tag == "FRONT_AF_DEBUG" && l.priority == 6) return true;
  return false;
}

// The engine keeps its state in globals that outlive a test, so each construction links the host's
// tables again and clears that state. Settings a test needs must come after the clearing: the
// contrast method is set last because resetting the common variable would wipe it.
struct FrontCurve : ::testing::Test {
  explicit FrontCurve(uint32_t chip = 0) : host(chip) {
    FrontAfLib_AfTableLink(host.func(), host.ref());
    front_g_common_variable = _FrontAfCommonVariable{};
    Front_ResetIntakeState();
    Front_ResetPhaseChangeHistory();
    Front_ResetSelectMainFv();
    Front_AfLibVar = _FrontAfLibVariable{};
    Calibrate(100, 300);
    C().af_method = AF_METHOD_CONTRAST;
  }
  static _FrontAfCommonVariable& C() { return front_g_common_variable; }
  // A test may call this again for other codes. The table builder takes no arguments, so the
  // calibration data has to be stored first.
  void Calibrate(uint32_t far_code, uint32_t near_code, uint8_t pdaf = 1) {
    _FrontCalData cal{};
    cal.far_code = far_code;
    cal.near_code = near_code;
    cal.paf_cal_valid = pdaf;
    set_g_cal_data(&cal);
    Front_MakeLocusTable();
  }
  // Fills all three position entries with one code, leaving no difference between them.
  static void Lens(int32_t code) { C().lens_position[0] = C().lens_position[1] = C().lens_position[2] = code; }
  static void Bv(int32_t bv) { C().apex_data.bv = bv; }
  FrontAfHost host;
};
// Chip 1 selects the QC host; the base default 0 is Wrn.
struct FrontCurveQc : FrontCurve {
  FrontCurveQc() : FrontCurve(1) {}
};

}  // namespace frontfixture
