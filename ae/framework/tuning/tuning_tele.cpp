// Built-in tuning of the rear tele camera.
#include "tuning_defaults.h"

namespace QvAe {

namespace {

// Aperture, version, Sv offset and decision table; the aperture is this
// build's default.
constexpr Tuning::SCameraFacts kTeleFacts = {
    647,
    0x72CE1018,
    -206,
    {1712, 256, 0, 25, 2262, 512, 581, 7, 18, 8,
     18, 130, 199, 256, 325, 1196, 1265, 1781, 1850, 1075,
     1144, 2647, 2716, 1536, 1605, 714, 783, 512, 581, 1280,
     1349, 1971, 2040, 432, 8, 592, 16}};

}  // namespace

const SAeConfigData* GetAeConfigDataTele() { return &Tuning::kBuiltInConfig<kTeleFacts>; }

SAeProperty GetAePropertyTele() { return Tuning::CBuiltInTuning<kTeleFacts>::Property(); }

}  // namespace QvAe
