// Entry points of the software phase correlation engine for the tele camera.
// The AF library reaches them only behind CheckSwPafEnable.
#include "af_internal.h"

struct sPAFConfigData {
  uint8_t changed;
};
struct _sTeleMWCorrSTAT {
  uint8_t valid;
};

namespace {
sPAFConfigData g_config;
_sTeleMWCorrSTAT g_result;
}  // namespace

sPAFConfigData& tele_config_data = g_config;
_sTeleMWCorrSTAT& g_tele_corr_result = g_result;

// Pending: software correlation engine state and image buffers.
int InitTelePafCorrelation() { return 1; }
// Pending: software correlation engine level tables.
void LoadCalTele(const void*, uint8_t, uint8_t) {}
// Pending: software correlation engine scenario choice.
int ChageModeStreamONTeleConfigData(const uint16_t*, const int16_t*, const int16_t*, const int16_t*, const uint32_t*,
                                    sPAFConfigData*) {
  return 0;
}
// Pending: software correlation pipeline; no result.
int OperationTelePafCorrelation(sPAFConfigData*, const void*, _sTeleMWCorrSTAT* result) {
  if (result) result->valid = 0;
  return 0;
}
// Pending: software correlation engine state and image buffers.
void DeinitTelePafCorrelation() {}
// Pending: software correlation ROI.
int SetRoiTelePhase(sPAFConfigData*, _RoiTelePhase*) { return 0; }
