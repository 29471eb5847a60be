// The GPU library's driver: the operations table between the host API and
// the OpenCL side, and the driver state the API and the tests reach.
#pragma once

#include "paf_types.h"

class clPAF;

// The three driver operations; each returns 0 or -1.
struct core_ocl_ops_t {
  int (*init)(sPAFParamInternal* paf);
  int (*deinit)(sPAFParamInternal* paf);
  int (*proc)(sPAFParamInternal* paf);
};

int paf_init(sPAFParamInternal* paf);
int paf_deinit(sPAFParamInternal* paf);
int paf_proc(sPAFParamInternal* paf);

// Host API steps (the exported entries call these).
int paf_table_link(void* func_table, sPAFRefTable* ref_table);
void paf_algorithm_init();
void paf_execute_main();
void paf_algorithm_deinit();

// Fills the window table behind paf->roi from the record, in plane
// coordinates.
void roi_info_update(sPAFParamInternal* paf);
// Whether the descriptor's buffer can be mapped.
bool memvalid(const gpu_ion_mem_info* mem);

namespace paf_driver_state {
sPAFParamInternal* Param();
clPAF* MainLauncher();
clPAF* MultiLauncher();
clPAF* ActiveLauncher();
}  // namespace paf_driver_state
