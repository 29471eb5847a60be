// Built-in AF tuning record of the wide camera (camera 0), from the shared
// wide tuning values. The PDAF sections are the module's tuning; the leading
// block is carried into the tuning file unchanged.
#include <cstring>

#include "pdaf_tuning.h"

namespace {
_AfTuningData WideRecord() {
  const pdafcore::WideTuningWords& w = pdafcore::kWideTuning;
  _AfTuningData r{};
  std::memcpy(r.head, w.head, sizeof r.head);
  static_assert(sizeof r.module == sizeof w.module);
  std::memcpy(&r.module, w.module, sizeof r.module);
  pdafcore::SetWords(r.main, w.main, pdafcore::kTuningRoiWords);
  pdafcore::SetWords(r.multi, w.multi, pdafcore::kTuningRoiWords);
  return r;
}
}  // namespace

_AfTuningData g_AfTuningData = WideRecord();
