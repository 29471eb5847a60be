// Heap growth per cycle (a measuring program, not a test): the GPU library's
// init/deinit cycles against a bare OpenCL loop that replays the create calls
// the library made in its first cycle (the same context properties, queues,
// program sources and build options, kernels and buffer sizes and flags) and
// then releases everything. Prints the process heap's growth per cycle of
// each, so growth of the runtime's own can be told from the library's.
//   gpu_heap_probe [cycles, default 200]
#define CL_TARGET_OPENCL_VERSION 200
#define CL_USE_DEPRECATED_OPENCL_1_2_APIS
#include <CL/cl.h>
#include <dlfcn.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/gpu_host.h"

namespace {
// Interposes on the OpenCL create and build calls: each function below has the API's own name and
// forwards to the next definition in load order. While g_rec is set, a create call also appends an
// Op to g_ops, and a build adds its options to the Op of its program. main sets g_rec for a single
// library cycle, then BareCycle walks g_ops to repeat those calls without the library. The replay
// passes through the same functions, so g_rec must be off by then: an append during the walk would
// invalidate the loop's iterators.
bool g_rec = false;
// One flat record serves all kinds, and a kind fills just its own fields. For example, text holds
// the joined source for kind 3 but the kernel's name for kind 4, and props holds key and value
// pairs without the closing zero.
struct Op {
  int kind = 0;  // 0 context, 1 queue, 2 queue with props, 3 program+build, 4 kernel, 5 buffer
  std::vector<intptr_t> props;
  cl_command_queue_properties qp = 0;
  std::string text, options;
  // Index into g_prog_handles, which is also the index into BareCycle's programs; -1 means that no
  // recorded program matched.
  int program = -1;
  cl_mem_flags flags = 0;
  size_t size = 0;
  bool host_ptr = false;
};
std::vector<Op> g_ops;
// The handles are just compared by value, never used for a call, so it does no harm that they are
// stale after the recorded cycle.
std::vector<void*> g_prog_handles;  // recorded program handles, index = program number
template <typename F>
F Next(const char* n) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, n)); }
// uordblks counts the bytes in use from malloc's arenas. Large blocks that malloc maps separately
// are counted in another field, so they don't show here.
long Heap() { return static_cast<long>(mallinfo2().uordblks); }
}  // namespace

extern "C" {
cl_context clCreateContext(const cl_context_properties* p, cl_uint n, const cl_device_id* d,
                           void(CL_CALLBACK* cb)(const char*, const void*, size_t, void*), void* u, cl_int* e) {
  static auto next = Next<decltype(&clCreateContext)>("clCreateContext");
  if (g_rec) {
    Op o; o.kind = 0;
    // The list is pairs ended by a zero key. It is copied because the caller's array need not
    // outlive the call.
    for (const cl_context_properties* q = p; q && *q; q += 2) o.props.insert(o.props.end(), {q[0], q[1]});
    g_ops.push_back(o);
  }
  return next(p, n, d, cb, u, e);
}
cl_command_queue clCreateCommandQueue(cl_context c, cl_device_id d, cl_command_queue_properties p, cl_int* e) {
  static auto next = Next<decltype(&clCreateCommandQueue)>("clCreateCommandQueue");
  if (g_rec) { Op o; o.kind = 1; o.qp = p; g_ops.push_back(o); }
  return next(c, d, p, e);
}
cl_command_queue clCreateCommandQueueWithProperties(cl_context c, cl_device_id d, const cl_queue_properties* p,
                                                    cl_int* e) {
  static auto next = Next<decltype(&clCreateCommandQueueWithProperties)>("clCreateCommandQueueWithProperties");
  if (g_rec) {
    Op o; o.kind = 2;
    for (const cl_queue_properties* q = p; q && *q; q += 2) o.props.insert(o.props.end(), {(intptr_t)q[0], (intptr_t)q[1]});
    g_ops.push_back(o);
  }
  return next(c, d, p, e);
}
cl_program clCreateProgramWithSource(cl_context c, cl_uint n, const char** s, const size_t* l, cl_int* e) {
  static auto next = Next<decltype(&clCreateProgramWithSource)>("clCreateProgramWithSource");
  // The real call comes first here, unlike in the other functions, because the record needs the
  // handle it returns.
  cl_program p = next(c, n, s, l, e);
  if (g_rec) {
    Op o; o.kind = 3;
    // A null length array or a zero length means that the string ends at its NUL, as the API
    // defines. The pieces are joined, so the replay can pass a single string.
    for (cl_uint i = 0; i < n; ++i) o.text += l && l[i] ? std::string(s[i], l[i]) : std::string(s[i]);
    o.program = static_cast<int>(g_prog_handles.size());
    g_prog_handles.push_back(p);
    g_ops.push_back(o);
  }
  return p;
}
cl_int clBuildProgram(cl_program p, cl_uint n, const cl_device_id* d, const char* opt,
                      void(CL_CALLBACK* cb)(cl_program, void*), void* u) {
  static auto next = Next<decltype(&clBuildProgram)>("clBuildProgram");
  // The build has no Op of its own: its options go to the program's record, and the replay builds
  // right after creating the program.
  if (g_rec)
    for (Op& o : g_ops)
      if (o.kind == 3 && g_prog_handles[o.program] == p) o.options = opt ? opt : "";
  return next(p, n, d, opt, cb, u);
}
cl_kernel clCreateKernel(cl_program p, const char* name, cl_int* e) {
  static auto next = Next<decltype(&clCreateKernel)>("clCreateKernel");
  if (g_rec) {
    Op o; o.kind = 4;
    o.text = name;
    for (size_t i = 0; i < g_prog_handles.size(); ++i)
      if (g_prog_handles[i] == p) o.program = static_cast<int>(i);
    g_ops.push_back(o);
  }
  return next(p, name, e);
}
cl_mem clCreateBuffer(cl_context c, cl_mem_flags f, size_t size, void* h, cl_int* e) {
  static auto next = Next<decltype(&clCreateBuffer)>("clCreateBuffer");
  // Of the host pointer only its presence is kept; the replay supplies memory of its own.
  if (g_rec) { Op o; o.kind = 5; o.flags = f; o.size = size; o.host_ptr = h != nullptr; g_ops.push_back(o); }
  return next(c, f, size, h, e);
}
}

struct Made { int programs, kernels, buffers; } g_made;
// One bare cycle: the recorded creates in order, then every release.
void BareCycle(bool build) {
  cl_platform_id platform;
  clGetPlatformIDs(1, &platform, nullptr);
  cl_device_id device;
  // A machine without a GPU device falls back to the CPU device.
  if (clGetDeviceIDs(platform, CL_DEVICE_TYPE_GPU, 1, &device, nullptr) != CL_SUCCESS)
    clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, nullptr);
  cl_context ctx = nullptr;
  std::vector<cl_command_queue> queues;
  std::vector<cl_program> programs;
  std::vector<cl_kernel> kernels;
  std::vector<cl_mem> mems;
  std::vector<void*> host;
  cl_int err;
  for (const Op& o : g_ops) {
    switch (o.kind) {
      case 0: {
        std::vector<cl_context_properties> p(o.props.begin(), o.props.end());
        // The recorded platform value is replaced by the one queried in this cycle; the other
        // properties are replayed as they were.
        for (size_t i = 0; i < p.size(); i += 2)
          if (p[i] == CL_CONTEXT_PLATFORM) p[i + 1] = reinterpret_cast<cl_context_properties>(platform);
        p.push_back(0);
        ctx = clCreateContext(p.data(), 1, &device, nullptr, nullptr, &err);
        break;
      }
      case 1: queues.push_back(clCreateCommandQueue(ctx, device, o.qp, &err)); break;
      case 2: {
        std::vector<cl_queue_properties> p(o.props.begin(), o.props.end());
        p.push_back(0);
        cl_command_queue q = clCreateCommandQueueWithProperties(ctx, device, p.data(), &err);
        if (q) queues.push_back(q);
        break;
      }
      case 3: {
        const char* src = o.text.c_str();
        cl_program p = clCreateProgramWithSource(ctx, 1, &src, nullptr, &err);
        if (build) clBuildProgram(p, 1, &device, o.options.c_str(), nullptr, nullptr);
        // Stored even when creation failed, so that positions in programs keep matching the
        // recorded program numbers.
        programs.push_back(p);
        break;
      }
      case 4:
        // A kernel can only be created from a built program, so a cycle without builds has no
        // kernels either.
        if (build && o.program >= 0 && o.program < static_cast<int>(programs.size())) {
          cl_kernel k = clCreateKernel(programs[o.program], o.text.c_str(), &err);
          if (k) kernels.push_back(k);
        }
        break;
      case 5: {
        void* h = nullptr;
        if (o.host_ptr) {
          // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
          // up: 5000 becomes (5000 + 4095) / 4096 * 4096 = 8192.
          h = aligned_alloc(4096, (o.size + 4095) / 4096 * 4096);
          host.push_back(h);
        }
        cl_mem m = clCreateBuffer(ctx, o.flags, o.size, h, &err);
        if (m) mems.push_back(m);
        break;
      }
    }
  }
  // Counted before the releases. Kernels and buffers are in the lists only if their creation
  // succeeded.
  g_made = {static_cast<int>(programs.size()), static_cast<int>(kernels.size()), static_cast<int>(mems.size())};
  for (cl_mem m : mems) clReleaseMemObject(m);
  for (cl_kernel k : kernels) clReleaseKernel(k);
  for (cl_program p : programs) clReleaseProgram(p);
  for (cl_command_queue q : queues) clReleaseCommandQueue(q);
  if (ctx) clReleaseContext(ctx);
  // Host memory goes last, since a buffer created over it may use it until the buffer is gone.
  for (void* h : host) free(h);
}

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::atoi(argv[1]) : 200;
  gpuhost::GpuHost lib;
  if (!lib.Open()) return 1;
  lib.RandomFrame(7);
  // Recording starts after Open and RandomFrame and covers one full cycle with two frames, so
  // creates made lazily by the first Exec are caught too.
  g_rec = true;
  lib.Link();
  lib.Init();
  lib.Exec();
  lib.Exec();
  lib.Deinit();
  g_rec = false;
  int programs = 0, kernels = 0, buffers = 0;
  for (const Op& o : g_ops) programs += o.kind == 3, kernels += o.kind == 4, buffers += o.kind == 5;
  std::printf("recorded: %zu creates (%d programs, %d kernels, %d buffers)\n", g_ops.size(), programs, kernels, buffers);
  auto run = [&](const char* name, auto cycle) {
    // Ten uncounted cycles let caches and one-time allocations settle before the first reading.
    // After that, a growth of 20000 bytes over 200 cycles prints as 100 a cycle.
    for (int i = 0; i < 10; ++i) cycle();
    const long h0 = Heap();
    for (int i = 0; i < cycles; ++i) cycle();
    const long h1 = Heap();
    std::printf("%-34s %+9ld bytes over %d cycles, %6.0f a cycle\n", name, h1 - h0, cycles, double(h1 - h0) / cycles);
  };
  run("library: link, init, 2 frames, deinit", [&] { lib.Link(); lib.Init(); lib.Exec(); lib.Exec(); lib.Deinit(); });
  run("library: link, init, deinit", [&] { lib.Link(); lib.Init(); lib.Deinit(); });
  // One cycle ahead of the measurement fills g_made, so the line printed next can be compared with
  // the recorded counts: lower numbers mean that some creates failed in the replay.
  BareCycle(true);
  std::printf("bare cycle made %d programs, %d kernels, %d buffers\n", g_made.programs, g_made.kernels, g_made.buffers);
  run("bare: the same creates, builds", [&] { BareCycle(true); });
  run("bare: the same creates, no builds", [&] { BareCycle(false); });
  return 0;
}
