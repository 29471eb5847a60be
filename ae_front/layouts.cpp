// The front AE library's host-visible layouts, pinned by the static
// assertions of their headers in every build of the library.
#include "ae_blocks.h"
#include "ae_debug_info.h"
#include "ae_records.h"
#include "ae_tuning.h"
