// Front components that later work builds: the engine and factory AF. Each keeps its final
// signature and answers neutrally.
#include "front_engine.h"

// Pending: front factory AF; nothing to do.
void Front_FactoryAfInit() {}
// Pending: front factory AF; nothing to do.
void Front_FactoryAfExecute() {}
// Pending: front AF engine; nothing to do.
void Front_AfInit() {}
// Pending: front AF engine; nothing to do.
void Front_AfExecute() {}

// Pending: engine gyro-shaking test; reports no shaking.
int Front_CheckGyroShaking(_FrontAfLibVariable*) { return 0; }
