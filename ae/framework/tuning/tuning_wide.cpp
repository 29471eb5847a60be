// Built-in tuning of the rear wide camera.
#include "tuning_defaults.h"

namespace QvAe {

namespace {

// Aperture, version, Sv offset and decision table.
constexpr Tuning::SCameraFacts kWideFacts = {
    434,
    0x72A11014,
    -66,
    {1712, 256, 0, 25, 2262, 512, 581, 7, 14, 8,
     16, 130, 199, 256, 325, 1196, 1265, 1781, 1850, 1075,
     1144, 2647, 2716, 1536, 1605, 714, 783, 0, 69, 1280,
     1349, 1971, 2040, 432, 8, 592, 16}};

}  // namespace

const SAeConfigData* GetAeConfigDataWide() { return &Tuning::kBuiltInConfig<kWideFacts>; }

SAeProperty GetAePropertyWide() { return Tuning::CBuiltInTuning<kWideFacts>::Property(); }

}  // namespace QvAe
