// Built-in tuning of the rear super-wide camera.
#include "tuning_defaults.h"

namespace QvAe {

namespace {

// Aperture, version, Sv offset and decision table; the aperture is this
// build's default.
constexpr Tuning::SCameraFacts kSuperWideFacts = {
    582,
    0x72CE1018,
    -47,
    {1712, 256, 0, 25, 2262, 512, 581, 7, 18, 8,
     18, 130, 199, 256, 325, 1196, 1265, 1781, 1850, 1075,
     1144, 2647, 2716, 1536, 1605, 714, 783, 512, 581, 1280,
     1349, 1971, 2040, 432, 8, 592, 16}};

}  // namespace

const SAeConfigData* GetAeConfigDataSuperWide() { return &Tuning::kBuiltInConfig<kSuperWideFacts>; }

SAeProperty GetAePropertySuperWide() { return Tuning::CBuiltInTuning<kSuperWideFacts>::Property(); }

}  // namespace QvAe
