// Correlation configuration text of the parameter record: lines of
// "key = value", read into the record and printed back to the log.
#pragma once

#include "paf_types.h"

// Sets the fields named by the lines of the file at `path`, then converts
// the band filter coefficients from their register fields. 1 when the file
// was read, 0 when it cannot be opened (the record is then unchanged).
int paf_read_cfg(const char* path, sPAFParamInternal* paf);

// Logs the header and one "key = value" line per key.
void paf_print_cfg(const sPAFParamInternal* paf);

namespace paf_cfg {
// Number of keys the text knows.
int KeyCount();
}  // namespace paf_cfg
