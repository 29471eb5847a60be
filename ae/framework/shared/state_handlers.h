// The handlers of the five AE states that the handler table points to.
#pragma once

#include "ae_framework.h"

namespace QvAe::State {

namespace CInitial {
int32_t process(CState* st);
void enter(CState* st);
}  // namespace CInitial

namespace CLiveview {
int32_t process(CState* st);
void stop(CState* st);
void flash(CState* st, EFlashSeq seq);
void leave(CState* st, CState::EId next);
}  // namespace CLiveview

namespace CFlashPrep {
int32_t process(CState* st);
void flash(CState* st, EFlashSeq seq);
}  // namespace CFlashPrep

namespace CFlashMain {
int32_t process(CState* st);
void flash(CState* st, EFlashSeq seq);
}  // namespace CFlashMain

namespace CStop {
int32_t process(CState* st);
void start(CState* st);
void flash(CState* st, EFlashSeq seq);
void leave(CState* st, CState::EId next);
}  // namespace CStop

}  // namespace QvAe::State
