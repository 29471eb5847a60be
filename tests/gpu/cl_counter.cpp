/*
 * Defines OpenCL entry points under the library's own names, so that calls from the program under
 * test arrive here first. Each wrapper finds the next definition of its name and forwards to it,
 * except when a build failure has been requested. Successful creations and releases then adjust a
 * live count per object kind, while buffer creations, kernel launches and transfers go into logs
 * that tests read through the clcount functions. Arguments are remembered per kernel as they are
 * set and copied into the log at launch. All this state is global and has no lock, so calls have
 * to come from one thread at a time.
 */
#include "cl_counter.h"

#include <cstring>

// Has to come before the OpenCL header: it makes the 2.0 declarations visible, and the next macro
// allows the older queue function to be used without deprecation warnings.
#define CL_TARGET_OPENCL_VERSION 200
#define CL_USE_DEPRECATED_OPENCL_1_2_APIS
#include <CL/cl.h>
#include <dlfcn.h>

namespace clcount {
namespace {
// Indexed by Kind. Retain calls are not intercepted, so the counts assume one release per created
// object.
int g_live[kKinds];
bool g_recording = true;
// A static inside a function is built on first use, so an OpenCL call made during another file's
// static initialisation still finds a usable log.
std::vector<BufferCreation>& BufferLog() {
  static std::vector<BufferCreation> log;
  return log;
}
template <typename F>
F Next(const char* name) {
  // RTLD_NEXT searches the objects loaded after this one, so a wrapper does not find itself. A
  // later object has to define the name. Callers keep the result in a static local, so the lookup
  // runs once per entry point.
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
void Count(Kind k, const void* created) {
  // A null handle means the creation failed and leaves nothing to release.
  if (created) ++g_live[k];
}
void Drop(Kind k, cl_int rc) {
  // A failed release leaves the object alive, so it stays counted.
  if (rc == CL_SUCCESS) --g_live[k];
}
}  // namespace

int Live(Kind kind) { return g_live[kind]; }
int LiveTotal() {
  int n = 0;
  for (int v : g_live) n += v;
  return n;
}
// Returns the log itself, not a copy. References to its elements can become invalid when another
// buffer is recorded or the log is cleared.
const std::vector<BufferCreation>& Buffers() { return BufferLog(); }

namespace {
std::vector<Launch>& LaunchLog() {
  static std::vector<Launch> log;
  return log;
}
// The last known arguments of one kernel. Both vectors have the same length and are indexed by
// argument number.
struct BoundArgs {
  const void* kernel;
  std::vector<int64_t> args;
  std::vector<const void*> mems;
};
std::vector<BoundArgs>& ArgLog() {
  static std::vector<BoundArgs> log;
  return log;
}
// Finds the kernel's record or appends an empty one, which keeps one record per handle. The
// reference holds only until the next record is added or erased.
BoundArgs& ArgsOf(const void* kernel) {
  for (BoundArgs& b : ArgLog())
    if (b.kernel == kernel) return b;
  ArgLog().push_back({kernel, {}, {}});
  return ArgLog().back();
}
}  // namespace
const std::vector<Launch>& Launches() { return LaunchLog(); }
namespace {
std::vector<Transfer>& TransferLog() {
  static std::vector<Transfer> log;
  return log;
}
}  // namespace
const std::vector<Transfer>& Transfers() { return TransferLog(); }
void ClearTransfers() { TransferLog().clear(); }
namespace {
int g_fail_builds = 0;
}  // namespace
// Replaces the remaining number instead of adding to it, so 0 cancels failures still pending.
void FailNextBuilds(int n) { g_fail_builds = n; }
// Empties the launches only. Arguments already bound to kernels are kept, as OpenCL itself keeps
// them, and show up in later launches.
void ClearLaunches() { LaunchLog().clear(); }
void ClearBuffers() { BufferLog().clear(); }
// Switches the logs, not the live counts. Arguments set while it is off are not noted, so a later
// recorded launch shows the earlier values.
void SetRecording(bool on) { g_recording = on; }

}  // namespace clcount

using namespace clcount;

extern "C" {

cl_context clCreateContext(const cl_context_properties* p, cl_uint n, const cl_device_id* d,
                           void(CL_CALLBACK* cb)(const char*, const void*, size_t, void*),
                           void* user, cl_int* err) {
  static auto next = Next<decltype(&clCreateContext)>("clCreateContext");
  cl_context c = next(p, n, d, cb, user, err);
  Count(kContext, c);
  return c;
}
cl_int clReleaseContext(cl_context c) {
  static auto next = Next<decltype(&clReleaseContext)>("clReleaseContext");
  cl_int rc = next(c);
  Drop(kContext, rc);
  return rc;
}
cl_command_queue clCreateCommandQueue(cl_context c, cl_device_id d,
                                      cl_command_queue_properties p, cl_int* err) {
  static auto next = Next<decltype(&clCreateCommandQueue)>("clCreateCommandQueue");
  cl_command_queue q = next(c, d, p, err);
  Count(kQueue, q);
  return q;
}
cl_command_queue clCreateCommandQueueWithProperties(cl_context c, cl_device_id d,
                                                    const cl_queue_properties* p, cl_int* err) {
  static auto next = Next<decltype(&clCreateCommandQueueWithProperties)>(
      "clCreateCommandQueueWithProperties");
  cl_command_queue q = next(c, d, p, err);
  // Counted under the same kind as queues from the older function, since one release function
  // serves both.
  Count(kQueue, q);
  return q;
}
cl_int clReleaseCommandQueue(cl_command_queue q) {
  static auto next = Next<decltype(&clReleaseCommandQueue)>("clReleaseCommandQueue");
  cl_int rc = next(q);
  Drop(kQueue, rc);
  return rc;
}
cl_program clCreateProgramWithSource(cl_context c, cl_uint n, const char** s, const size_t* l,
                                     cl_int* err) {
  static auto next = Next<decltype(&clCreateProgramWithSource)>("clCreateProgramWithSource");
  cl_program p = next(c, n, s, l, err);
  Count(kProgram, p);
  return p;
}
cl_program clCreateProgramWithBinary(cl_context c, cl_uint n, const cl_device_id* d,
                                     const size_t* l, const unsigned char** b, cl_int* status,
                                     cl_int* err) {
  static auto next = Next<decltype(&clCreateProgramWithBinary)>("clCreateProgramWithBinary");
  cl_program p = next(c, n, d, l, b, status, err);
  Count(kProgram, p);
  return p;
}
cl_int clBuildProgram(cl_program p, cl_uint n, const cl_device_id* d, const char* options,
                      void(CL_CALLBACK* cb)(cl_program, void*), void* user) {
  static auto next = Next<decltype(&clBuildProgram)>("clBuildProgram");
  // An injected failure returns without reaching the driver. After FailNextBuilds(2), two builds
  // fail and the third is forwarded. The program object still exists and is still counted, so the
  // caller has to release it.
  if (g_fail_builds > 0) {
    --g_fail_builds;
    return CL_BUILD_PROGRAM_FAILURE;
  }
  return next(p, n, d, options, cb, user);
}
cl_int clReleaseProgram(cl_program p) {
  static auto next = Next<decltype(&clReleaseProgram)>("clReleaseProgram");
  cl_int rc = next(p);
  Drop(kProgram, rc);
  return rc;
}
cl_kernel clCreateKernel(cl_program p, const char* name, cl_int* err) {
  static auto next = Next<decltype(&clCreateKernel)>("clCreateKernel");
  cl_kernel k = next(p, name, err);
  Count(kKernel, k);
  return k;
}
cl_int clReleaseKernel(cl_kernel k) {
  static auto next = Next<decltype(&clReleaseKernel)>("clReleaseKernel");
  cl_int rc = next(k);
  Drop(kKernel, rc);
  if (rc == CL_SUCCESS) {  // the handle may come back for a new kernel
    std::vector<BoundArgs>& log = ArgLog();
    // There is at most one record per handle, so the search stops after erasing it. Left in place,
    // it would lend its old arguments to a new kernel at the same address.
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i].kernel == k) {
        log.erase(log.begin() + static_cast<long>(i));
        break;
      }
  }
  return rc;
}
cl_mem clCreateBuffer(cl_context c, cl_mem_flags f, size_t size, void* host, cl_int* err) {
  static auto next = Next<decltype(&clCreateBuffer)>("clCreateBuffer");
  cl_mem m = next(c, f, size, host, err);
  Count(kMem, m);
  // Keeps the size, host pointer and flags as requested. Releasing the buffer does not remove the
  // entry, so the log may name handles that are no longer alive.
  if (m && g_recording) BufferLog().push_back({size, host, static_cast<unsigned long>(f), m});
  return m;
}
cl_int clReleaseMemObject(cl_mem m) {
  static auto next = Next<decltype(&clReleaseMemObject)>("clReleaseMemObject");
  cl_int rc = next(m);
  Drop(kMem, rc);
  return rc;
}
cl_int clEnqueueNDRangeKernel(cl_command_queue q, cl_kernel k, cl_uint dims, const size_t* off,
                              const size_t* global, const size_t* local, cl_uint nwait,
                              const cl_event* wait, cl_event* event) {
  static auto next = Next<decltype(&clEnqueueNDRangeKernel)>("clEnqueueNDRangeKernel");
  cl_int rc = next(q, k, dims, off, global, local, nwait, wait, event);
  // OpenCL returns an event only when the caller passes a place for it, so other launches add
  // nothing to count.
  if (rc == CL_SUCCESS && event) Count(kEvent, *event);
  if (rc == CL_SUCCESS && g_recording) {
    Launch l;
    // A name that does not fit in 64 bytes with its terminator makes the query fail, and the
    // launch is then logged with an empty name.
    char name[64] = "";
    clGetKernelInfo(k, CL_KERNEL_FUNCTION_NAME, sizeof name, name, nullptr);
    l.kernel = name;
    l.dims = dims;
    for (cl_uint i = 0; i < dims; ++i) {
      // Offset and local stay empty when the caller passed null, which keeps that apart from
      // explicit values. With dims = 2, global gets two entries.
      if (off) l.offset.push_back(off[i]);
      l.global.push_back(global[i]);
      if (local) l.local.push_back(local[i]);
    }
    const BoundArgs& b = ArgsOf(k);
    // Copied, so setting arguments for the next launch does not change this entry.
    l.args = b.args;
    l.mems = b.mems;
    LaunchLog().push_back(l);
  }
  return rc;
}
cl_int clSetKernelArg(cl_kernel k, cl_uint index, size_t size, const void* value) {
  static auto next = Next<decltype(&clSetKernelArg)>("clSetKernelArg");
  cl_int rc = next(k, index, size, value);
  if (rc == CL_SUCCESS && g_recording) {
    BoundArgs& b = ArgsOf(k);
    // Arguments may be set in any order. If index 2 comes first, both vectors grow to 3 entries,
    // and slots 0 and 1 hold 0 and null until they are set.
    if (b.args.size() <= index) {
      b.args.resize(index + 1, 0);
      b.mems.resize(index + 1, nullptr);
    }
    // The call carries no type, so size alone decides. Four bytes are stored as an integer, which
    // means a float would appear as its bit pattern.
    if (size == sizeof(int32_t)) {
      int32_t v;
      std::memcpy(&v, value, sizeof v);
      b.args[index] = v;
      b.mems[index] = nullptr;
    } else {
      // Other sizes are taken as a handle, with -1 in the integer slot. A null value, as used for
      // local memory, is stored as null. An integer argument of -1 looks the same as that, but a
      // real handle differs in mems.
      b.args[index] = -1;
      b.mems[index] = value ? *static_cast<const void* const*>(value) : nullptr;
    }
  }
  return rc;
}
cl_int clEnqueueWriteBuffer(cl_command_queue q, cl_mem m, cl_bool blocking, size_t offset,
                            size_t size, const void* ptr, cl_uint nwait, const cl_event* wait,
                            cl_event* event) {
  static auto next = Next<decltype(&clEnqueueWriteBuffer)>("clEnqueueWriteBuffer");
  cl_int rc = next(q, m, blocking, offset, size, ptr, nwait, wait, event);
  // The final true marks a write to the device; the read wrapper stores false. The entry is made
  // once the command is queued, so a non-blocking transfer may not have finished yet.
  if (rc == CL_SUCCESS && g_recording) TransferLog().push_back({m, ptr, offset, size, true});
  if (rc == CL_SUCCESS && event) Count(kEvent, *event);
  return rc;
}
cl_int clEnqueueReadBuffer(cl_command_queue q, cl_mem m, cl_bool blocking, size_t offset,
                           size_t size, void* ptr, cl_uint nwait, const cl_event* wait,
                           cl_event* event) {
  static auto next = Next<decltype(&clEnqueueReadBuffer)>("clEnqueueReadBuffer");
  cl_int rc = next(q, m, blocking, offset, size, ptr, nwait, wait, event);
  if (rc == CL_SUCCESS && g_recording) TransferLog().push_back({m, ptr, offset, size, false});
  if (rc == CL_SUCCESS && event) Count(kEvent, *event);
  return rc;
}
cl_int clReleaseEvent(cl_event e) {
  static auto next = Next<decltype(&clReleaseEvent)>("clReleaseEvent");
  cl_int rc = next(e);
  // Takes one off the count that the launch, write and read wrappers add to when they hand out an
  // event.
  Drop(kEvent, rc);
  return rc;
}

}  // extern "C"
