// Unit tests that link the rear engine objects and free a fake host while the
// library stays in the process: the library then forgets that host's tables,
// as at load. It writes into the other camera's table too (peer hint, object
// distance) and would otherwise reach the freed host's.
#pragma once

#include "af_host.h"
#include "host/af_host.h"

namespace aftest {

inline void ForgetTables(int cam, fakehost::AfHost& host) {
  // A later host linked on the same camera keeps its tables.
  if (static_cast<void*>(g_af_func_table[cam]) != static_cast<void*>(host.func())) return;
  g_af_func_table[cam] = nullptr;
  g_af_ref_table[cam] = nullptr;
}

}  // namespace aftest
