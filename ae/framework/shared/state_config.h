// Handler set of one AE state and the table of the five sets; included by
// each library's framework header after its CState.
#pragma once

namespace QvAe::State {

struct SConfig {
  int32_t (*process)(CState* state);
  void (*start)(CState* state);
  void (*stop)(CState* state);
  void (*flash)(CState* state, EFlashSeq seq);
  void (*enter)(CState* state);
  void (*leave)(CState* state, CState::EId next);
};

// Builds the five handler sets once: defaults first, then each state's own.
const SConfig* InitFuncTable();

}  // namespace QvAe::State
