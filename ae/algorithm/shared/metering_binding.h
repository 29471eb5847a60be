// The metering's cached entry, bound by CMetering::UpdateParameter of each
// library; the metering entries read the frame's SAeEntry through it.
#pragma once

#include "ae_framework.h"

namespace QvAe::Metering {

extern SAeEntry* s_psAeEntry;

}  // namespace QvAe::Metering
