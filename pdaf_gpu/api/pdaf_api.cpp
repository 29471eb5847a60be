// Exported entry points of the GPU phase correlation library.
#include "paf_driver.h"

#define PAF_EXPORT extern "C" __attribute__((visibility("default")))

PAF_EXPORT int PdAfLib_multiAfTableLink(void* func_table, sPAFRefTable* ref_table) {
  return paf_table_link(func_table, ref_table);
}

PAF_EXPORT void PdAfLib_multiAlgorithmInit() { paf_algorithm_init(); }

PAF_EXPORT void PdAfLib_multiExecuteMain() { paf_execute_main(); }

PAF_EXPORT void PdAfLib_multiAlgorithmDeinit() { paf_algorithm_deinit(); }
