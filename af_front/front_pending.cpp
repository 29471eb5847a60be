// Front component that later work builds: factory AF. Each keeps its final
// signature and answers neutrally.
#include "front_engine.h"

// Pending: front factory AF; nothing to do.
void Front_FactoryAfInit() {}
// Pending: front factory AF; nothing to do.
void Front_FactoryAfExecute() {}
