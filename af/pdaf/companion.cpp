// Companion-chip memory and the software-correlation enable: constant answers
// in this build (no companion buffers are needed, the software engine is off).
#include "af_internal.h"

int CheckSwPafEnable(int) { return 0; }
int AllocateCompanionMemoryWrn(int) { return 1; }
int AllocateCompanionMemoryQc(int) { return 1; }
void DeallocateCompanionMemoryWrn(int) {}
void DeallocateCompanionMemoryQc(int) {}
