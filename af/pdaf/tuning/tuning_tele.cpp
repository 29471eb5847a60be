// Built-in AF tuning record of the tele camera (camera 1). The PDAF sections are
// the module's tuning; the leading block is the wide record's, carried
// unchanged.
#include <cstring>

#include "pdaf_tuning.h"

namespace {
_AfTuningData TeleRecord() {
  _AfTuningData r = {
    {},
    {1, 80240, 6000, 1000, 500, 1000, 400, 400, 400, 248, 184, 248, 136, 188, 184, 120, 248, 176, 104, 0, 0, 0, 0, 72, 20, 3, 0},
    {{
      0, 80, 40, 20, 12, 3400, 80, 2000, 30, 1000, 200, 200, 400,
      800, 500, 1500, 1000, 512, 4000, 8000, 51, 1536, 614, 0, 1, 400,
      800, 200, 400, 30, 2, 60, 70, 350, 400, 1434, 870, 1229, 1229,
      1126, 1126, 1126, 1126, 922, 1126, 922, 1126, 600, 400, 80, 0,
    }},
    {{
      1, 80, 40, 20, 12, 3400, 80, 2000, 30, 200, 200, 200, 400,
      800, 500, 1500, 1000, 512, 4000, 8000, 1536, 1536, 102, 0, 1, 400,
      800, 200, 400, 10, 1, 60, 70, 350, 400, 1434, 870, 1229, 1229,
      1126, 1126, 1126, 1126, 922, 1126, 922, 1126, 600, 400, 80, 0,
    }},
    0,
    {},
};
  std::memcpy(r.head, pdafcore::kWideTuning.head, sizeof r.head);
  return r;
}
}  // namespace

_AfTuningData g_AfTeleTuningData = TeleRecord();
