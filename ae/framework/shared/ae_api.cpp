// Exported entries that act on the current state block alone: resources,
// the state machine and flash, host hints and queries.
#include "ae_core/apex.h"
#include "ae_framework.h"
#include "qvae_api.h"
#include "api_access.h"

using namespace QvAe;
using namespace QvAe::Api;

// Gives the host plain C-style access to the current sensor's state: most entries find the context
// or its values, then forward one call or move one field. When the library is not initialised, the
// lookups give null, and the entries answer with zero, null or no action. The singletons are
// created and deleted as a group, so a valid context also vouches for the keepers. Init or ReInit
// needs a bound configuration before it will run.
int32_t QvAeResource_Destory() {
  DeleteSingletons();
  return 0;
}

uint32_t QvAeResouce_GetCurrentSceneNumber() { return Ctx() ? Scenes()->GetSceneNumber() : 0; }

int32_t QvAeResource_GetSceneQty() { return Ctx() ? Scenes()->GetSceneQty() : 0; }

SAeEntry* QvAeResource_GetAeEntry() {
  return Ctx() ? CParamKeeper::GetInstance()->GetAeEntry() : nullptr;
}

SAeProperty* QvAeResource_GetAeProperty() { return Ctx() ? Property() : nullptr; }

SAeDebugInfo* QvAe_Get_DebugInfo() { return Debug(); }

int32_t QvAeState_Init() {
  // A missing context also counts as zero scenes, so this one test covers both cases and Ctx() can
  // be used below without a check. The host sees 3 for either.
  if (QvAeResource_GetSceneQty() <= 0) return 3;
  Ctx()->Initialize();
  return 0;
}

int32_t QvAeState_ReInit() {
  if (QvAeResource_GetSceneQty() <= 0) return 3;
  Ctx()->ReInitialize();
  return 0;
}

// A return of 0 can also mean that the library is not ready, as no separate error code is given.
int32_t QvAeState_Main() { return Ctx() ? Ctx()->Process() : 0; }

void QvAE_start() {
  if (CContext* c = Ctx()) c->Start();
}

void QvAE_stop() {
  if (CContext* c = Ctx()) c->Stop();
}

void QvAeFlashState_Change(EFlashSeq seq) {
  if (CContext* c = Ctx()) c->ChangeFlashState(seq);
}

// Before init the state reads as idle, so a host that polls it does not wait for a flash sequence.
EFlashState QvAeFlash_GetState() { return Ctx() ? Ctx()->GetZornaFlashState() : kFlashIdle; }

void QvAeFlash_SetState(EFlashState state) {
  if (CContext* c = Ctx()) c->SetZornaFlashState(state);
}

// Needs no guard: the conversion works on its argument alone and can be called before init.
uint32_t QvAeResource_Tv2microSec(int16_t tv) { return Fix::TvToXsec(tv, Fix::kMicroSec); }

EExpDiagram QvAeResource_GetExposureDiagram() {
  SStateValues* v = Values();
  return static_cast<EExpDiagram>(v ? v->expDiagram : 0);
}

int16_t QvAeGet_MinEv() {
  CContext* c = Ctx();
  return c ? c->GetCurrentScene_MinEv() : 0;
}

void QvAE_UpdateCaptureInfo() {
  if (CContext* c = Ctx()) c->UpdateCaptureInfo();
}

int32_t QvAeFlickerDetectionUpdate(uint16_t type, uint32_t kind, int16_t hz) {
  CContext* c = Ctx();
  return c ? c->UpdateFlickerDetection(type, kind, hz) : 0;
}

// Both values are passed by pointer, so tv and sv are in and out arguments of the context's
// exposure code; before init they are left as the caller set them.
void QvAeSet_Ext_FlickerComp(int16_t* tv, int16_t* sv) {
  if (Ctx()) CExposure::ExternalReduceFlicker(tv, sv, false);
}

void QvAeSet_Ext_SuperNightExpDiagram(int16_t* tv, int16_t* sv) {
  if (Ctx()) CExposure::ExternalSuperNightExpDiagram(tv, sv);
}

void QvAeSet_Ext_SuperNightExpDiagram_Tripod(int16_t* tv, int16_t* sv) {
  if (Ctx()) CExposure::ExternalSuperNightExpDiagram_Tripod(tv, sv);
}

// This and the hint setters below store the value without a range check, and a hint given before
// init is dropped, so the host has to send it again afterwards.
void QvAe_SetHdrModeUI(int32_t mode) {
  if (SStateValues* v = Values()) v->hdrModeUi = mode;
}

void QvAe_SetCaptureIntentValue(int16_t intent) {
  if (SStateValues* v = Values()) v->captureIntent = intent;
}

void QvAe_SetSuperNightEnable(int32_t enable) {
  if (SStateValues* v = Values()) v->superNightEnable = enable;
}

void QvAe_SetSdkAppInfo(int32_t info) {
  if (SStateValues* v = Values()) v->sdkAppInfo = info;
}

void QvAe_SetHighResCaptureMode(int32_t mode) {
  if (SStateValues* v = Values()) v->highResCaptureMode = mode;
}

void QvAe_SetBelvaneCaptureHint(int32_t hint) {
  if (SStateValues* v = Values()) v->captureHint = hint;
}

int32_t QvAeGet_BvChanged() {
  CContext* c = Ctx();
  // Just the lowest bit is reported, so the host gets 0 or 1 whatever other bits the result
  // carries.
  return c ? (c->CalcBvChanged() & 1) : 0;
}

// The pointer leads into the state block that is current now. Fetch it again after a camera switch
// or a new init instead of keeping it.
int32_t* QvAeGet_ColorChartData() {
  SStateValues* v = Values();
  return v ? &v->colorChartData : nullptr;
}

float QvAeGet_fdPreGammaFactor() {
  SStateValues* v = Values();
  // The stored factor has 8 fraction bits: 384 is returned as 1.5. A result of 0.0 is also the
  // answer before init, so it should not be used as a divisor unchecked.
  return v ? static_cast<float>(v->fdPreGamma) / 256.0f : 0.0f;
}

float QvAeGet_fdPreGainFactor() {
  SStateValues* v = Values();
  // Same scale as the gamma factor: 256 stands for a gain of 1.0.
  return v ? static_cast<float>(v->fdPreGain) / 256.0f : 0.0f;
}
