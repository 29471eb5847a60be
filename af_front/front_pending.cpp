// Front components that later work builds: the K8 and
// filter setters, the engine and factory AF. Each keeps its final
// signature and answers neutrally.
#include "front_engine.h"

// Pending: K8 PAF register setting; nothing is sent.
void Front_SetK8PafReg() {}
// Pending: K8 PAF filter setting; nothing is sent.
void Front_SetFilterK8() {}
// Pending: K8 WDR block; nothing is sent.
void SetK8PafWdr() {}
// Pending: front factory AF; nothing to do.
void Front_FactoryAfInit() {}
// Pending: front factory AF; nothing to do.
void Front_FactoryAfExecute() {}
// Pending: front AP filter (QC); nothing is sent.
void Front_SetFilterQcAp() {}
// Pending: front AP filter (Wrn); nothing is sent.
void Front_SetFilterWrnAp() {}
