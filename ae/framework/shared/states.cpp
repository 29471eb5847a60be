// The handler table of the five AE states, and the transitions every state
// shares: stop and start, and the flash sequence's state changes.
#include "ae_framework.h"
#include "state_handlers.h"

namespace QvAe {

namespace State {

// The transitions run while the context exists.
inline CContext* Ctx() { return CContext::GetInstance(); }

namespace {

int32_t DefaultProcess(CState*) { return 0; }
void DefaultNothing(CState*) {}
void DefaultFlash(CState*, EFlashSeq) {}
void DefaultLeave(CState*, CState::EId) {}

SConfig g_table[5];
bool g_built = false;

}  // namespace

namespace CLiveview {

void stop(CState*) { Ctx()->ChangeState(CState::kStop); }

void flash(CState*, EFlashSeq seq) {
  if (seq == kFlashSeqPreFlashStart) Ctx()->ChangeState(CState::kFlashPrep);
  else if (seq == kFlashSeqMainFlash) Ctx()->ChangeState(CState::kFlashMain);
}

}  // namespace CLiveview

namespace CFlashMain {

void flash(CState*, EFlashSeq seq) {
  if (seq == kFlashSeqEnd) Ctx()->ChangeState(CState::kLiveview);
}

}  // namespace CFlashMain

namespace CStop {

void start(CState*) { Ctx()->ChangeState(CState::kLiveview); }

// The stop state leaves for the flash states as the live view does.
void flash(CState* st, EFlashSeq seq) { CLiveview::flash(st, seq); }

}  // namespace CStop

const SConfig* InitFuncTable() {
  if (g_built) return g_table;
  for (SConfig& c : g_table)
    c = SConfig{&DefaultProcess, &DefaultNothing, &DefaultNothing, &DefaultFlash, &DefaultNothing,
                &DefaultLeave};
  g_table[CState::kInitial].process = &CInitial::process;
  g_table[CState::kInitial].enter = &CInitial::enter;
  g_table[CState::kLiveview].process = &CLiveview::process;
  g_table[CState::kLiveview].stop = &CLiveview::stop;
  g_table[CState::kLiveview].flash = &CLiveview::flash;
  g_table[CState::kLiveview].leave = &CLiveview::leave;
  g_table[CState::kFlashPrep].process = &CFlashPrep::process;
  g_table[CState::kFlashPrep].flash = &CFlashPrep::flash;
  g_table[CState::kFlashMain].process = &CFlashMain::process;
  g_table[CState::kFlashMain].flash = &CFlashMain::flash;
  g_table[CState::kStop].process = &CStop::process;
  g_table[CState::kStop].start = &CStop::start;
  g_table[CState::kStop].flash = &CStop::flash;
  g_table[CState::kStop].leave = &CStop::leave;
  g_built = true;
  return g_table;
}

}  // namespace State

}  // namespace QvAe
