#include "cl_common.h"

#include <CL/cl_ext.h>
#include <android/log.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>

namespace {

constexpr const char* kTag = "PAF_GPU";

#define CL_LOGE(...) __android_log_print(ANDROID_LOG_ERROR, kTag, __VA_ARGS__)
#define CL_LOGI(...) __android_log_print(ANDROID_LOG_INFO, kTag, __VA_ARGS__)
#define CL_LOGD(...) __android_log_print(ANDROID_LOG_DEBUG, kTag, __VA_ARGS__)

// Qualcomm performance hint (cl_qcom_perf_hint); looked up at run time, absent
// on other platforms.
constexpr cl_uint kPerfHintNormalQcom = 0x40C4;
using SetPerfHintFn = cl_int (*)(cl_context, cl_uint);

// Flags of a buffer over caller memory. The kernels read the PD input, the
// window table and the level-correction tables and write the statistics
// through such buffers, so they are read-write for the device.
constexpr cl_mem_flags kHostPtrFlags = CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR;
constexpr cl_mem_flags kAllocFlags = CL_MEM_READ_WRITE | CL_MEM_ALLOC_HOST_PTR;

const char* const kErrorNames1[] = {
    "CL_DEVICE_NOT_FOUND",
    "CL_DEVICE_NOT_AVAILABLE",
    "CL_COMPILER_NOT_AVAILABLE",
    "CL_MEM_OBJECT_ALLOCATION_FAILURE",
    "CL_OUT_OF_RESOURCES",
    "CL_OUT_OF_HOST_MEMORY",
    "CL_PROFILING_INFO_NOT_AVAILABLE",
    "CL_MEM_COPY_OVERLAP",
    "CL_IMAGE_FORMAT_MISMATCH",
    "CL_IMAGE_FORMAT_NOT_SUPPORTED",
    "CL_BUILD_PROGRAM_FAILURE",
    "CL_MAP_FAILURE",
    "CL_MISALIGNED_SUB_BUFFER_OFFSET",
    "CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST",
    "CL_COMPILE_PROGRAM_FAILURE",
    "CL_LINKER_NOT_AVAILABLE",
    "CL_LINK_PROGRAM_FAILURE",
    "CL_DEVICE_PARTITION_FAILED",
    "CL_KERNEL_ARG_INFO_NOT_AVAILABLE",
};

const char* const kErrorNames30[] = {
    "CL_INVALID_VALUE",
    "CL_INVALID_DEVICE_TYPE",
    "CL_INVALID_PLATFORM",
    "CL_INVALID_DEVICE",
    "CL_INVALID_CONTEXT",
    "CL_INVALID_QUEUE_PROPERTIES",
    "CL_INVALID_COMMAND_QUEUE",
    "CL_INVALID_HOST_PTR",
    "CL_INVALID_MEM_OBJECT",
    "CL_INVALID_IMAGE_FORMAT_DESCRIPTOR",
    "CL_INVALID_IMAGE_SIZE",
    "CL_INVALID_SAMPLER",
    "CL_INVALID_BINARY",
    "CL_INVALID_BUILD_OPTIONS",
    "CL_INVALID_PROGRAM",
    "CL_INVALID_PROGRAM_EXECUTABLE",
    "CL_INVALID_KERNEL_NAME",
    "CL_INVALID_KERNEL_DEFINITION",
    "CL_INVALID_KERNEL",
    "CL_INVALID_ARG_INDEX",
    "CL_INVALID_ARG_VALUE",
    "CL_INVALID_ARG_SIZE",
    "CL_INVALID_KERNEL_ARGS",
    "CL_INVALID_WORK_DIMENSION",
    "CL_INVALID_WORK_GROUP_SIZE",
    "CL_INVALID_WORK_ITEM_SIZE",
    "CL_INVALID_GLOBAL_OFFSET",
    "CL_INVALID_EVENT_WAIT_LIST",
    "CL_INVALID_EVENT",
    "CL_INVALID_OPERATION",
    "CL_INVALID_GL_OBJECT",
    "CL_INVALID_BUFFER_SIZE",
    "CL_INVALID_MIP_LEVEL",
    "CL_INVALID_GLOBAL_WORK_SIZE",
    "CL_INVALID_PROPERTY",
    "CL_INVALID_IMAGE_DESCRIPTOR",
    "CL_INVALID_COMPILER_OPTIONS",
    "CL_INVALID_LINKER_OPTIONS",
    "CL_INVALID_DEVICE_PARTITION_COUNT",
    "CL_INVALID_PIPE_SIZE",
    "CL_INVALID_DEVICE_QUEUE",
};
static_assert(sizeof kErrorNames1 / sizeof *kErrorNames1 == 19);
static_assert(sizeof kErrorNames30 / sizeof *kErrorNames30 == 41);

char g_error_name[256];

// The OpenCL C version starts after the nine characters of "OpenCL C ".
double ParseOpenClCVersion(const char* text) {
  if (std::strlen(text) < 9) return 0.0;
  return std::strtod(text + 9, nullptr);
}

double QueryOpenClCVersion(cl_device_id device, char* text, size_t size) {
  text[0] = '\0';
  if (clGetDeviceInfo(device, CL_DEVICE_OPENCL_C_VERSION, size - 1, text, nullptr) != CL_SUCCESS)
    text[0] = '\0';
  text[size - 1] = '\0';
  return ParseOpenClCVersion(text);
}

bool HasExtension(const char* extensions, const char* name) {
  size_t n = std::strlen(name);
  for (const char* p = extensions; (p = std::strstr(p, name)) != nullptr; p += n) {
    bool start = p == extensions || p[-1] == ' ';
    bool end = p[n] == '\0' || p[n] == ' ';
    if (start && end) return true;
  }
  return false;
}

// Builds a program for one device. A build that fails is tried once more:
// a runtime that shares its compiled programs between processes (a program
// cache on disk) can fail a build while another process compiles the same
// program at the same time, and the second build then finds it complete. A
// program that does not compile fails both times.
cl_int BuildProgram(cl_program program, cl_device_id device, const char* options) {
  cl_int err = clBuildProgram(program, 1, &device, options, nullptr, nullptr);
  if (err == CL_BUILD_PROGRAM_FAILURE)
    err = clBuildProgram(program, 1, &device, options, nullptr, nullptr);
  return err;
}

}  // namespace

int32_t clCommon::ref_count_ = 0;
cl_platform_id clCommon::platform_ = nullptr;
cl_device_id clCommon::device_ = nullptr;
cl_context clCommon::context_ = nullptr;
double clCommon::opencl_c_version_ = 0.0;
cl_command_queue clCommon::queue_ = nullptr;
cl_command_queue clCommon::device_queue_ = nullptr;
cl_program clCommon::program_common_ = nullptr;
char clCommon::kernel_directory_[clCommon::kKernelDirectorySize] = "";
bool clCommon::ion_host_ptr_supported_ = false;

clCommon::clCommon(cl_device_type device_type, const char* source_file, const char* options) {
  ++ref_count_;
  device_init(device_type);
  if (source_file && !program_) program_ = program_create_with_source(source_file, nullptr, options);
}

clCommon::~clCommon() {
  mem_free_kernels_and_buffers();
  if (program_) clReleaseProgram(program_);
  program_ = nullptr;
  if (--ref_count_ <= 0) {
    ref_count_ = 0;
    device_deinit();
  }
}

void clCommon::device_init(cl_device_type device_type) {
  if (device_) return;
  cl_uint platforms = 0;
  if (clGetPlatformIDs(0, nullptr, &platforms) != CL_SUCCESS || platforms == 0) {
    CL_LOGE("cannot find opencl platform");
    return;
  }
  cl_platform_id platform = nullptr;
  if (clGetPlatformIDs(1, &platform, nullptr) != CL_SUCCESS || !platform) {
    CL_LOGE("cannot find platform, device_type = %d", static_cast<int>(device_type));
    return;
  }
  cl_device_id device = nullptr;
  cl_int err = clGetDeviceIDs(platform, device_type, 1, &device, nullptr);
  if ((err != CL_SUCCESS || !device) && device_type == CL_DEVICE_TYPE_GPU) {
    // Machines without a GPU (a development host) run the kernels on the
    // platform's CPU device; the programs are the same OpenCL C.
    err = clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, nullptr);
    if (err == CL_SUCCESS && device)
      CL_LOGI("no device of device_type = %d, using CL_DEVICE_TYPE_CPU",
              static_cast<int>(device_type));
  }
  if (err != CL_SUCCESS || !device) {
    CL_LOGE("cannot find device, device_type = %d", static_cast<int>(device_type));
    return;
  }
  platform_ = platform;
  device_ = device;

  char text[256];
  opencl_c_version_ = QueryOpenClCVersion(device_, text, sizeof text);
  size_t ext_size = 0;
  ion_host_ptr_supported_ = false;
  if (clGetDeviceInfo(device_, CL_DEVICE_EXTENSIONS, 0, nullptr, &ext_size) == CL_SUCCESS &&
      ext_size > 0) {
    char* ext = new (std::nothrow) char[ext_size + 1];
    if (ext && clGetDeviceInfo(device_, CL_DEVICE_EXTENSIONS, ext_size, ext, nullptr) == CL_SUCCESS) {
      ext[ext_size] = '\0';
      ion_host_ptr_supported_ =
          HasExtension(ext, "cl_qcom_ext_host_ptr") && HasExtension(ext, "cl_qcom_ion_host_ptr");
    }
    delete[] ext;
  }

  cl_context_properties props[] = {CL_CONTEXT_PLATFORM,
                                   reinterpret_cast<cl_context_properties>(platform_), 0};
  context_ = clCreateContext(props, 1, &device_, nullptr, nullptr, &err);
  if (err != CL_SUCCESS || !context_) {
    CL_LOGE("clCreateContext, errcode_ret = %d", err);
    context_ = nullptr;
    return;
  }
  queue_ = clCreateCommandQueue(context_, device_, CL_QUEUE_PROFILING_ENABLE, &err);
  if (err != CL_SUCCESS || !queue_) {
    CL_LOGE("clCreateCommandQueue, errcode_ret = %d, queue index = %d", err, 0);
    queue_ = nullptr;
    return;
  }
  if (opencl_c_version_ >= 2.0) {
    cl_queue_properties qprops[] = {CL_QUEUE_PROPERTIES,
                                    CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE | CL_QUEUE_ON_DEVICE |
                                        CL_QUEUE_ON_DEVICE_DEFAULT,
                                    0};
    device_queue_ = clCreateCommandQueueWithProperties(context_, device_, qprops, &err);
    if (err != CL_SUCCESS || !device_queue_) {
      CL_LOGE("clCreateCommandQueueWithProperties, device_queue_ = NULL, errcode_ret = %d %s", err,
              error_get_string(err));
      device_queue_ = nullptr;
    }
  }
  auto hint = reinterpret_cast<SetPerfHintFn>(
      clGetExtensionFunctionAddressForPlatform(platform_, "clSetPerfHintQCOM"));
  if (hint) hint(context_, kPerfHintNormalQcom);
}

void clCommon::device_deinit() {
  if (program_common_) clReleaseProgram(program_common_);
  program_common_ = nullptr;
  if (queue_) clReleaseCommandQueue(queue_);
  queue_ = nullptr;
  if (device_queue_) clReleaseCommandQueue(device_queue_);
  device_queue_ = nullptr;
  if (context_) clReleaseContext(context_);
  context_ = nullptr;
  device_ = nullptr;
  platform_ = nullptr;
  ion_host_ptr_supported_ = false;
}

void clCommon::device_print_info() {
  if (!device_) return;
  char text[1024];
  auto info_text = [&](cl_device_info what) -> const char* {
    text[0] = '\0';
    if (clGetDeviceInfo(device_, what, sizeof text - 1, text, nullptr) != CL_SUCCESS) text[0] = '\0';
    text[sizeof text - 1] = '\0';
    return text;
  };
  auto info_u32 = [&](cl_device_info what) -> cl_uint {
    cl_uint v = 0;
    clGetDeviceInfo(device_, what, sizeof v, &v, nullptr);
    return v;
  };
  auto info_u64 = [&](cl_device_info what) -> cl_ulong {
    cl_ulong v = 0;
    clGetDeviceInfo(device_, what, sizeof v, &v, nullptr);
    return v;
  };
  CL_LOGI("CL_DEVICE_NAME = %s", info_text(CL_DEVICE_NAME));
  cl_device_type type = 0;
  clGetDeviceInfo(device_, CL_DEVICE_TYPE, sizeof type, &type, nullptr);
  const char* type_name = "CL_DEVICE_TYPE_DEFAULT";
  if (type & CL_DEVICE_TYPE_CPU) type_name = "CL_DEVICE_TYPE_CPU";
  else if (type & CL_DEVICE_TYPE_GPU) type_name = "CL_DEVICE_TYPE_GPU";
  else if (type & CL_DEVICE_TYPE_ACCELERATOR) type_name = "CL_DEVICE_TYPE_ACCELERATOR";
  else if (type & CL_DEVICE_TYPE_CUSTOM) type_name = "CL_DEVICE_TYPE_CUSTOM";
  CL_LOGI("CL_DEVICE_TYPE = %s", type_name);
  CL_LOGI("CL_DEVICE_VERSION = %s", info_text(CL_DEVICE_VERSION));
  opencl_c_version_ = QueryOpenClCVersion(device_, text, sizeof text);
  CL_LOGI("CL_DEVICE_OPENCL_C_VERSION = %s", text);
  CL_LOGI("CL_DEVICE_MAX_CLOCK_FREQUENCY = %d MHz",
          static_cast<int>(info_u32(CL_DEVICE_MAX_CLOCK_FREQUENCY)));
  CL_LOGI("CL_DEVICE_MAX_COMPUTE_UNITS = %d", static_cast<int>(info_u32(CL_DEVICE_MAX_COMPUTE_UNITS)));
  CL_LOGI("CL_DEVICE_GLOBAL_MEM_SIZE = %.2f MB",
          static_cast<double>(info_u64(CL_DEVICE_GLOBAL_MEM_SIZE)) / (1 << 20));
  CL_LOGI("CL_DEVICE_GLOBAL_MEM_CACHE_SIZE = %.2f KB",
          static_cast<double>(info_u64(CL_DEVICE_GLOBAL_MEM_CACHE_SIZE)) / (1 << 10));
  CL_LOGI("CL_DEVICE_GLOBAL_MEM_CACHELINE_SIZE = %d B",
          static_cast<int>(info_u32(CL_DEVICE_GLOBAL_MEM_CACHELINE_SIZE)));
  CL_LOGI("CL_DEVICE_LOCAL_MEM_SIZE = %.2f KB",
          static_cast<double>(info_u64(CL_DEVICE_LOCAL_MEM_SIZE)) / (1 << 10));
  size_t wg = 0;
  clGetDeviceInfo(device_, CL_DEVICE_MAX_WORK_GROUP_SIZE, sizeof wg, &wg, nullptr);
  CL_LOGI("CL_DEVICE_MAX_WORK_GROUP_SIZE = %d", static_cast<int>(wg));
  cl_bool unified = CL_FALSE;
  clGetDeviceInfo(device_, CL_DEVICE_HOST_UNIFIED_MEMORY, sizeof unified, &unified, nullptr);
  CL_LOGI("CL_DEVICE_HOST_UNIFIED_MEMORY = %s", unified ? "true" : "false");
  CL_LOGI("CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE = %.2f KB",
          static_cast<double>(info_u64(CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE)) / (1 << 10));
  CL_LOGI("CL_DEVICE_MAX_CONSTANT_ARGS = %d", static_cast<int>(info_u32(CL_DEVICE_MAX_CONSTANT_ARGS)));
  cl_uint dims = info_u32(CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS);
  CL_LOGI("CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS = %d", static_cast<int>(dims));
  size_t sizes[16] = {};
  if (dims > 16) dims = 16;
  clGetDeviceInfo(device_, CL_DEVICE_MAX_WORK_ITEM_SIZES, dims * sizeof(size_t), sizes, nullptr);
  char list[256] = "";
  size_t used = 0;
  for (cl_uint i = 0; i < dims && used < sizeof list; ++i) {
    int n = std::snprintf(list + used, sizeof list - used, "%zu ", sizes[i]);
    if (n < 0) break;
    used += static_cast<size_t>(n);
  }
  CL_LOGI("CL_DEVICE_MAX_WORK_ITEM_SIZES = %s", list);
  CL_LOGI("CL_DEVICE_EXTENSIONS =");
  size_t ext_size = 0;
  if (clGetDeviceInfo(device_, CL_DEVICE_EXTENSIONS, 0, nullptr, &ext_size) != CL_SUCCESS) return;
  char* ext = new (std::nothrow) char[ext_size + 1];
  if (!ext) return;
  if (clGetDeviceInfo(device_, CL_DEVICE_EXTENSIONS, ext_size, ext, nullptr) == CL_SUCCESS) {
    ext[ext_size] = '\0';
    int number = 0;
    char* save = nullptr;
    for (char* tok = strtok_r(ext, " ", &save); tok; tok = strtok_r(nullptr, " ", &save))
      CL_LOGI("\t%d. %s", ++number, tok);
  }
  delete[] ext;
}

const char* clCommon::error_get_string(cl_int code) {
  const char* name = "";
  if (code <= -1 && code >= -19) name = kErrorNames1[-code - 1];
  else if (code <= -30 && code >= -70) name = kErrorNames30[-code - 30];
  std::snprintf(g_error_name, sizeof g_error_name, "%s", name);
  return g_error_name;
}

// ---- programs

char* clCommon::program_load_code(const char* file_name, size_t* size) {
  if (!file_name) return nullptr;
  char path[kKernelDirectorySize + 512];
  size_t dir_len = std::strlen(kernel_directory_);
  // An empty directory means the working directory, never the root.
  const char* sep = (dir_len > 0 && kernel_directory_[dir_len - 1] != '/') ? "/" : "";
  int n = std::snprintf(path, sizeof path, "%s%s%s", kernel_directory_, sep, file_name);
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) {
    CL_LOGE("File Open Error!! %s", file_name);
    return nullptr;
  }
  CL_LOGD("load kernel code input file name %s ", path);
  FILE* f = std::fopen(path, "rb");
  // Only a regular file has a size to read (a directory opens too).
  struct stat st;
  if (f && (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode))) {
    std::fclose(f);
    f = nullptr;
  }
  if (!f) {
    CL_LOGE("File Open Error!! %s", path);
    return nullptr;
  }
  const size_t len = static_cast<size_t>(st.st_size);
  char* data = new (std::nothrow) char[len + 1];
  if (data && std::fread(data, 1, len, f) != len) {
    delete[] data;
    data = nullptr;
  }
  std::fclose(f);
  if (!data) {
    CL_LOGE("File Open Error!! %s", path);
    return nullptr;
  }
  data[len] = '\0';
  if (size) *size = len;
  return data;
}

cl_program clCommon::program_create_with_source(const char* file_name, const char* source,
                                                const char* options) {
  if (!context_) return nullptr;
  char* loaded = nullptr;
  if (file_name) {
    size_t size = 0;
    loaded = program_load_code(file_name, &size);
    if (!loaded) return nullptr;
    source = loaded;
  }
  if (!source) return nullptr;
  cl_int err = CL_SUCCESS;
  cl_program program = clCreateProgramWithSource(context_, 1, &source, nullptr, &err);
  delete[] loaded;
  if (err != CL_SUCCESS || !program) {
    CL_LOGE("clCreateProgramWithSource errcode_ret = %d", err);
    return nullptr;
  }
  err = BuildProgram(program, device_, options);
  if (err != CL_SUCCESS) {
    CL_LOGE("clBuildProgram result = %d %s", err, error_get_string(err));
    program_print_build_error(program);
  }
  return program;
}

cl_program clCommon::program_create_with_binary(const char* file_name, const unsigned char* binary,
                                                size_t size, const char* options) {
  if (!context_) return nullptr;
  char* loaded = nullptr;
  if (file_name) {
    size_t file_size = 0;
    loaded = program_load_code(file_name, &file_size);
    if (loaded && file_size > 0) {
      binary = reinterpret_cast<const unsigned char*>(loaded);
      size = file_size;
    }
  }
  cl_int status = CL_SUCCESS;
  cl_int err = CL_INVALID_BINARY;
  cl_program program = nullptr;
  if (binary && size > 0)
    program = clCreateProgramWithBinary(context_, 1, &device_, &size, &binary, &status, &err);
  if (status != CL_SUCCESS || err != CL_SUCCESS || !program) {
    CL_LOGE("clCreateProgramWithBinary binary_status = %d, errcode_ret = %d", status, err);
    CL_LOGE("clCreateProgramWithBinary binary_length = %d, program_binary_data = %d",
            static_cast<int>(size), binary && size > 0 ? static_cast<int>(binary[0]) : 0);
    if (program) clReleaseProgram(program);
    delete[] loaded;
    return nullptr;
  }
  delete[] loaded;
  if (BuildProgram(program, device_, options) != CL_SUCCESS) program_print_build_error(program);
  return program;
}

void clCommon::program_print_build_error(cl_program program) {
  if (!program || !device_) return;
  size_t size = 0;
  if (clGetProgramBuildInfo(program, device_, CL_PROGRAM_BUILD_LOG, 0, nullptr, &size) !=
          CL_SUCCESS ||
      size <= 1)
    return;
  char* log = new (std::nothrow) char[size + 1];
  if (!log) return;
  if (clGetProgramBuildInfo(program, device_, CL_PROGRAM_BUILD_LOG, size, log, nullptr) ==
      CL_SUCCESS) {
    log[size] = '\0';
    if (log[0] != '\0') CL_LOGE("%s", log);
  }
  delete[] log;
}

char* clCommon::program_convert_option_to_define(const char* options, char* output,
                                                 size_t capacity) {
  if (!output || capacity == 0) return output;
  size_t used = std::strlen(output);
  if (used >= capacity) used = capacity - 1;
  auto append = [&](const char* text, size_t n) {
    size_t room = capacity - 1 - used;
    if (n > room) n = room;
    std::memcpy(output + used, text, n);
    used += n;
    output[used] = '\0';
  };
  for (const char* p = options ? std::strstr(options, "-D ") : nullptr; p;
       p = std::strstr(p, "-D ")) {
    p += 3;
    const char* name_end = p;
    while (*name_end && *name_end != '=' && *name_end != ' ') ++name_end;
    append("#define ", 8);
    append(p, static_cast<size_t>(name_end - p));
    append(" ", 1);
    const char* value = *name_end == '=' ? name_end + 1 : name_end;
    const char* value_end = value;
    while (*value_end && *value_end != ' ') ++value_end;
    append(value, static_cast<size_t>(value_end - value));
    append("\n", 1);
    p = value_end;
  }
  append("\n", 1);
  return output;
}

bool clCommon::program_save(const char* path) {
  cl_uint devices = 0;
  if (!program_ ||
      clGetProgramInfo(program_, CL_PROGRAM_NUM_DEVICES, sizeof devices, &devices, nullptr) !=
          CL_SUCCESS ||
      devices == 0) {
    CL_LOGE("cannot find program");
    return false;
  }
  size_t* sizes = new (std::nothrow) size_t[devices]();
  unsigned char** binaries = new (std::nothrow) unsigned char*[devices]();
  bool ok = sizes && binaries &&
            clGetProgramInfo(program_, CL_PROGRAM_BINARY_SIZES, devices * sizeof(size_t), sizes,
                             nullptr) == CL_SUCCESS;
  for (cl_uint i = 0; ok && i < devices; ++i) {
    binaries[i] = new (std::nothrow) unsigned char[sizes[i] > 0 ? sizes[i] : 1];
    ok = binaries[i] != nullptr;
  }
  if (ok)
    ok = clGetProgramInfo(program_, CL_PROGRAM_BINARIES, devices * sizeof(unsigned char*),
                          binaries, nullptr) == CL_SUCCESS;
  FILE* f = nullptr;
  if (ok) {
    f = std::fopen(path, "wb");
    if (!f) {
      CL_LOGE("cannot open \"%s\".", path);
      ok = false;
    }
  }
  for (cl_uint i = 0; ok && i < devices; ++i)
    ok = std::fwrite(binaries[i], 1, sizes[i], f) == sizes[i];
  if (f) std::fclose(f);
  if (ok) CL_LOGI("save_program \"%s\".", path);
  for (cl_uint i = 0; binaries && i < devices; ++i) delete[] binaries[i];
  delete[] binaries;
  delete[] sizes;
  return ok;
}

// ---- kernels and events

void clCommon::mem_alloc_kernels_and_buffers(int kernel_count, int buffer_count) {
  mem_free_kernels_and_buffers();
  if (kernel_count >= 0) {
    kernels_ = new (std::nothrow) cl_kernel[kernel_count > 0 ? kernel_count : 1]();
    kernel_names_ = new (std::nothrow) char[kernel_count > 0 ? kernel_count : 1][kKernelNameSize]();
    events_ = new (std::nothrow) EventEntry[kernel_count > 0 ? kernel_count : 1]();
    if (kernels_ && kernel_names_ && events_) {
      kernel_count_ = kernel_count;
    } else {
      delete[] kernels_;
      delete[] kernel_names_;
      delete[] events_;
      kernels_ = nullptr;
      kernel_names_ = nullptr;
      events_ = nullptr;
    }
    event_count_ = 0;
  }
  if (buffer_count >= 0) {
    buffers_ = new (std::nothrow) cl_mem[buffer_count > 0 ? buffer_count : 1]();
    if (buffers_) buffer_count_ = buffer_count;
  }
}

void clCommon::mem_free_kernels_and_buffers() {
  if (buffers_) {
    for (int i = 0; i < buffer_count_; ++i)
      if (buffers_[i]) clReleaseMemObject(buffers_[i]);
    delete[] buffers_;
    buffers_ = nullptr;
  }
  if (kernels_) {
    for (int i = 0; i < kernel_count_; ++i)
      if (kernels_[i]) clReleaseKernel(kernels_[i]);
    delete[] kernels_;
    kernels_ = nullptr;
  }
  delete[] kernel_names_;
  kernel_names_ = nullptr;
  if (events_) {
    kernel_flush_event_profiling_info();
    delete[] events_;
    events_ = nullptr;
  }
  kernel_count_ = 0;
  buffer_count_ = 0;
  event_count_ = 0;
}

cl_kernel clCommon::kernel_create(int slot, const char* name, cl_program program) {
  if (!valid_kernel_slot(slot) || !name) return nullptr;
  if (!program) program = program_;
  cl_int err = CL_INVALID_PROGRAM;
  cl_kernel kernel = program ? clCreateKernel(program, name, &err) : nullptr;
  if (err != CL_SUCCESS || !kernel) {
    CL_LOGE("clCreateKernel error: %d %s", err, error_get_string(err));
    kernel = nullptr;
  }
  if (kernels_[slot]) clReleaseKernel(kernels_[slot]);
  kernels_[slot] = kernel;
  std::snprintf(kernel_names_[slot], kKernelNameSize, "%s", name);
  return kernel;
}

cl_kernel clCommon::kernel_get(int slot) const {
  return valid_kernel_slot(slot) ? kernels_[slot] : nullptr;
}

const char* clCommon::kernel_get_name(int slot) const {
  return valid_kernel_slot(slot) ? kernel_names_[slot] : nullptr;
}

bool clCommon::kernel_run(cl_command_queue queue, cl_kernel kernel, const char* name, cl_uint dims,
                          const size_t* global_offset, const size_t* global_size,
                          const size_t* local_size, bool wait) {
  char run_name[256];
  std::snprintf(run_name, sizeof run_name, "%s_kernel", name ? name : "default");
  cl_event event = nullptr;
  cl_int err = clEnqueueNDRangeKernel(queue, kernel, dims, global_offset, global_size, local_size,
                                      0, nullptr, &event);
  if (err != CL_SUCCESS) {
    CL_LOGE("clEnqueueNDRangeKernel error = %d %s", err, error_get_string(err));
    return false;
  }
  if (wait) {
    clFinish(queue);
    kernel_print_event_profiling_info(event, run_name, true);
  } else {
    clFlush(queue);
    kernel_push_event_profiling_info(event, run_name);
  }
  return true;
}

cl_int clCommon::kernel_finish(int index) {
  cl_command_queue queue = index == 0 ? queue_ : nullptr;
  return clFinish(queue);
}

void clCommon::kernel_push_event_profiling_info(cl_event event, const char* name) {
  if (!events_ || kernel_count_ <= 0) {
    if (event) clReleaseEvent(event);
    return;
  }
  EventEntry& entry = events_[event_count_ % kernel_count_];
  // A full ring drops its oldest event rather than leaking it.
  if (entry.event) clReleaseEvent(entry.event);
  entry.event = event;
  std::snprintf(entry.name, sizeof entry.name, "%s", name ? name : "");
  ++event_count_;
}

void clCommon::kernel_print_event_profiling_info(cl_event event, const char* name, bool release) {
  (void)name;
  if (release && event) clReleaseEvent(event);
}

void clCommon::kernel_flush_event_profiling_info() {
  if (events_) {
    for (int i = 0; i < kernel_count_; ++i) {
      if (events_[i].event) clReleaseEvent(events_[i].event);
      events_[i].event = nullptr;
    }
  }
  event_count_ = 0;
}

cl_event clCommon::get_event_kernel(int index) const {
  return index >= 0 && index < kEventArraySize ? kernel_event_[index] : nullptr;
}

// ---- buffers

bool clCommon::buffer_create(int slot, size_t size, void* host_ptr) {
  if (!valid_buffer_slot(slot) || buffers_[slot]) return false;
  cl_int err = CL_INVALID_CONTEXT;
  cl_mem mem = nullptr;
  if (context_)
    mem = clCreateBuffer(context_, host_ptr ? kHostPtrFlags : kAllocFlags, size, host_ptr, &err);
  if (err != CL_SUCCESS || !mem) {
    CL_LOGE("clCreateBuffer error_code = %d buffers_ = %p", err, static_cast<void*>(buffers_));
    return false;
  }
  buffers_[slot] = mem;
  return true;
}

bool clCommon::buffer_create(int slot, size_t size, void* host_ptr, int ion_fd) {
  if (ion_fd < 0 || !ion_host_ptr_supported_) return buffer_create(slot, size, host_ptr);
  if (!valid_buffer_slot(slot) || buffers_[slot]) return false;
  cl_mem_ion_host_ptr ion{};
  ion.ext_host_ptr.allocation_type = CL_MEM_ION_HOST_PTR_QCOM;
  ion.ext_host_ptr.host_cache_policy = CL_MEM_HOST_UNCACHED_QCOM;
  ion.ion_filedesc = ion_fd;
  ion.ion_hostptr = host_ptr;
  cl_int err = CL_INVALID_CONTEXT;
  cl_mem mem = nullptr;
  if (context_)
    mem = clCreateBuffer(context_, CL_MEM_USE_HOST_PTR | CL_MEM_EXT_HOST_PTR_QCOM, size, &ion, &err);
  if (err != CL_SUCCESS || !mem) {
    CL_LOGE("clCreateBuffer error_code = %d buffers_ = %p", err, static_cast<void*>(buffers_));
    return false;
  }
  buffers_[slot] = mem;
  return true;
}

bool clCommon::buffer_create(int slot, const gpu_ion_mem_info* mem) {
  if (!mem) return false;
  // Buffer sizes are 32-bit here: a longer descriptor would silently become
  // a buffer of its low 32 bits.
  if (mem->len > UINT32_MAX) {
    CL_LOGE("clCreateBuffer error_code = %d buffers_ = %p", CL_INVALID_BUFFER_SIZE,
            static_cast<void*>(buffers_));
    return false;
  }
  return buffer_create(slot, static_cast<uint32_t>(mem->len), mem->host_ptr, mem->fd);
}

void clCommon::buffer_release(int slot) {
  if (!valid_buffer_slot(slot) || !buffers_[slot]) return;
  cl_int err = clReleaseMemObject(buffers_[slot]);
  if (err != CL_SUCCESS)
    CL_LOGE("clReleaseMemObject error = %d, %s, buffer_id = %d", err, error_get_string(err), slot);
  buffers_[slot] = nullptr;
}

cl_mem clCommon::buffer_get(int slot) const {
  return valid_buffer_slot(slot) ? buffers_[slot] : nullptr;
}

cl_mem* clCommon::buffer_get_pointer(int slot) {
  return valid_buffer_slot(slot) ? &buffers_[slot] : nullptr;
}

size_t clCommon::buffer_get_size(int slot) const {
  cl_mem mem = buffer_get(slot);
  size_t size = 0;
  if (mem && clGetMemObjectInfo(mem, CL_MEM_SIZE, sizeof size, &size, nullptr) != CL_SUCCESS)
    size = 0;
  return size;
}

unsigned char* clCommon::buffer_get_data(int slot, size_t* size) {
  size_t n = buffer_get_size(slot);
  if (n == 0) return nullptr;
  unsigned char* data = new (std::nothrow) unsigned char[n];
  if (!data) return nullptr;
  cl_int err = clEnqueueReadBuffer(queue_, buffers_[slot], CL_TRUE, 0, n, data, 0, nullptr, nullptr);
  if (err != CL_SUCCESS) {
    CL_LOGE("clEnqueueReadBuffer error_code = %d %s", err, error_get_string(err));
    delete[] data;
    return nullptr;
  }
  if (size) *size = n;
  return data;
}

bool clCommon::buffer_read(int slot, void* dst, int length, int offset, int dst_offset, bool wait) {
  cl_mem mem = buffer_get(slot);
  if (!mem || !dst || offset < 0 || dst_offset < 0) return false;
  size_t total = buffer_get_size(slot);
  size_t n = length < 1 ? total : static_cast<size_t>(length);
  if (static_cast<size_t>(offset) > total || n > total - static_cast<size_t>(offset)) {
    // The region the map would be asked for lies past the buffer's end.
    CL_LOGE("clEnqueueMapBuffer error_code = %d %s", CL_INVALID_VALUE,
            error_get_string(CL_INVALID_VALUE));
    return false;
  }
  cl_int err = CL_SUCCESS;
  void* p = clEnqueueMapBuffer(queue_, mem, CL_TRUE, CL_MAP_READ, static_cast<size_t>(offset), n, 0,
                               nullptr, nullptr, &err);
  if (err != CL_SUCCESS || !p) {
    CL_LOGE("clEnqueueMapBuffer error_code = %d %s", err, error_get_string(err));
    return false;
  }
  std::memcpy(static_cast<unsigned char*>(dst) + dst_offset, p, n);
  clEnqueueUnmapMemObject(queue_, mem, p, 0, nullptr, nullptr);
  if (wait) clFinish(queue_);
  return true;
}

bool clCommon::buffer_write(int slot, const void* src, int length, int offset, int src_offset,
                            bool wait) {
  cl_mem mem = buffer_get(slot);
  if (!mem || !src || offset < 0 || src_offset < 0) return false;
  size_t total = buffer_get_size(slot);
  size_t n = length < 1 ? total : static_cast<size_t>(length);
  if (static_cast<size_t>(offset) > total || n > total - static_cast<size_t>(offset)) return false;
  cl_int err = CL_SUCCESS;
  void* p = clEnqueueMapBuffer(queue_, mem, CL_TRUE, CL_MAP_WRITE, static_cast<size_t>(offset), n,
                               0, nullptr, nullptr, &err);
  if (err != CL_SUCCESS || !p) {
    CL_LOGE("clEnqueueMapBuffer error_code = %d %s", err, error_get_string(err));
    return false;
  }
  std::memcpy(p, static_cast<const unsigned char*>(src) + src_offset, n);
  err = clEnqueueUnmapMemObject(queue_, mem, p, 0, nullptr, nullptr);
  CL_LOGE("clEnqueueUnmapMemObject error_code = %d ", err);
  if (wait) clFinish(queue_);
  return err == CL_SUCCESS;
}

void* clCommon::buffer_map(int slot, bool blocking, bool write) {
  cl_mem mem = buffer_get(slot);
  if (!mem) return nullptr;
  cl_int err = CL_SUCCESS;
  void* p = clEnqueueMapBuffer(queue_, mem, blocking ? CL_TRUE : CL_FALSE,
                               write ? CL_MAP_WRITE : CL_MAP_READ, 0, buffer_get_size(slot), 0,
                               nullptr, nullptr, &err);
  if (err != CL_SUCCESS || !p) {
    CL_LOGE("clEnqueueMapBuffer error_code = %d", err);
    return nullptr;
  }
  return p;
}

bool clCommon::buffer_unmap(int slot, void* ptr) {
  cl_mem mem = buffer_get(slot);
  if (!mem || !ptr) return false;
  return clEnqueueUnmapMemObject(queue_, mem, ptr, 0, nullptr, nullptr) == CL_SUCCESS;
}

bool clCommon::buffer_clear(int slot) {
  cl_mem mem = buffer_get(slot);
  if (!mem) return false;
  size_t size = buffer_get_size(slot);
  bool ok = true;
  if (opencl_c_version_ < 1.2) {
    void* p = buffer_map(slot, true, true);
    if (!p) return false;
    std::memset(p, 0, size);
    ok = buffer_unmap(slot, p);
  } else {
    const unsigned char zero = 0;
    cl_int err = clEnqueueFillBuffer(queue_, mem, &zero, 1, 0, size, 0, nullptr, nullptr);
    if (err != CL_SUCCESS) {
      CL_LOGE("clEnqueueFillBuffer error_code  = %d %s", err, error_get_string(err));
      ok = false;
    }
  }
  clFinish(queue_);
  return ok;
}

bool clCommon::buffer_fill(int slot, const void* pattern, size_t pattern_size) {
  cl_mem mem = buffer_get(slot);
  if (!mem) return false;
  size_t size = buffer_get_size(slot);
  if (!pattern) {
    // From 1.2 on the fill command itself refuses a missing pattern.
    if (opencl_c_version_ >= 1.2)
      CL_LOGE("clEnqueueFillBuffer error_code  = %d %s", CL_INVALID_VALUE,
              error_get_string(CL_INVALID_VALUE));
    else
      CL_LOGE("buffer_fill pattern_buf error");
    return false;
  }
  bool ok = true;
  if (opencl_c_version_ >= 1.2) {
    cl_int err = clEnqueueFillBuffer(queue_, mem, pattern, pattern_size, 0, size, 0, nullptr, nullptr);
    if (err != CL_SUCCESS) {
      CL_LOGE("clEnqueueFillBuffer error_code  = %d %s", err, error_get_string(err));
      ok = false;
    }
  } else {
    if (pattern_size == 0 || size % pattern_size != 0) {
      CL_LOGE("buffer_fill pattern_size error (%d)", static_cast<int>(pattern_size));
      return false;
    }
    unsigned char* p = static_cast<unsigned char*>(buffer_map(slot, true, true));
    if (!p) return false;
    for (size_t at = 0; at < size; at += pattern_size) std::memcpy(p + at, pattern, pattern_size);
    ok = buffer_unmap(slot, p);
  }
  clFinish(queue_);
  return ok;
}

bool clCommon::buffer_copy(int src_slot, int dst_slot, size_t offset, long size, bool wait) {
  cl_mem src = buffer_get(src_slot);
  cl_mem dst = buffer_get(dst_slot);
  if (!src || !dst) return false;
  size_t n;
  if (size < 0) {
    size_t a = buffer_get_size(src_slot);
    size_t b = buffer_get_size(dst_slot);
    size_t smaller = a < b ? a : b;
    if (offset > smaller) return false;
    n = smaller - offset;
  } else {
    n = static_cast<size_t>(size);
  }
  cl_int err = clEnqueueCopyBuffer(queue_, src, dst, offset, offset, n, 0, nullptr, nullptr);
  if (err != CL_SUCCESS) {
    CL_LOGE("clEnqueueCopyBuffer error_code  = %d %s", err, error_get_string(err));
    return false;
  }
  if (wait) clFinish(queue_);
  return true;
}

bool clCommon::buffer_host_to_device(int slot) {
  cl_mem mem = buffer_get(slot);
  void* host = nullptr;
  if (!mem || clGetMemObjectInfo(mem, CL_MEM_HOST_PTR, sizeof host, &host, nullptr) != CL_SUCCESS ||
      !host)
    return false;
  cl_int err = clEnqueueWriteBuffer(queue_, mem, CL_TRUE, 0, buffer_get_size(slot), host, 0,
                                    nullptr, nullptr);
  if (err != CL_SUCCESS) {
    CL_LOGE("clEnqueueWriteBuffer error_code = %d %s", err, error_get_string(err));
    return false;
  }
  return true;
}

bool clCommon::buffer_device_to_host(int slot) {
  cl_mem mem = buffer_get(slot);
  void* host = nullptr;
  if (!mem || clGetMemObjectInfo(mem, CL_MEM_HOST_PTR, sizeof host, &host, nullptr) != CL_SUCCESS ||
      !host)
    return false;
  cl_int err = clEnqueueReadBuffer(queue_, mem, CL_TRUE, 0, buffer_get_size(slot), host, 0,
                                   nullptr, nullptr);
  if (err != CL_SUCCESS) {
    CL_LOGE("clEnqueueReadBuffer error_code = %d %s", err, error_get_string(err));
    return false;
  }
  return true;
}

// ---- images

bool clCommon::image_create(int slot, int width, int height, int channels, void* host_ptr) {
  if (!valid_buffer_slot(slot) || buffers_[slot] || !context_ || width < 1 || height < 1)
    return false;
  cl_image_format format{};
  format.image_channel_order = channels == 2 ? CL_RG : channels == 3 ? CL_RGB
                             : channels == 4 ? CL_RGBA : CL_R;
  format.image_channel_data_type = CL_UNSIGNED_INT8;
  cl_image_desc desc{};
  desc.image_type = CL_MEM_OBJECT_IMAGE2D;
  desc.image_width = static_cast<size_t>(width);
  desc.image_height = static_cast<size_t>(height);
  desc.image_row_pitch = host_ptr ? static_cast<size_t>(width) : 0;
  cl_int err = CL_SUCCESS;
  cl_mem image = clCreateImage(context_, host_ptr ? kHostPtrFlags : kAllocFlags, &format, &desc,
                               host_ptr, &err);
  if (err != CL_SUCCESS || !image) {
    CL_LOGE("clCreateImage error = %d %s", err, error_get_string(err));
    return false;
  }
  buffers_[slot] = image;
  return true;
}

namespace {
void ImageRegion(cl_mem image, int width, int height, size_t region[3]) {
  size_t w = 0, h = 0;
  if (width < 1) clGetImageInfo(image, CL_IMAGE_WIDTH, sizeof w, &w, nullptr);
  if (height < 1) clGetImageInfo(image, CL_IMAGE_HEIGHT, sizeof h, &h, nullptr);
  region[0] = width < 1 ? w : static_cast<size_t>(width);
  region[1] = height < 1 ? h : static_cast<size_t>(height);
  region[2] = 1;
}
}  // namespace

bool clCommon::image_read(int slot, void* dst, int width, int height) {
  cl_mem image = buffer_get(slot);
  if (!image || !dst) return false;
  size_t origin[3] = {0, 0, 0}, region[3];
  ImageRegion(image, width, height, region);
  cl_int err = clEnqueueReadImage(queue_, image, CL_TRUE, origin, region, 0, 0, dst, 0, nullptr,
                                  nullptr);
  if (err != CL_SUCCESS) CL_LOGE("clEnqueueReadImage error = %d", err);
  return err == CL_SUCCESS;
}

bool clCommon::image_write(int slot, const void* src, int width, int height) {
  cl_mem image = buffer_get(slot);
  if (!image || !src) return false;
  size_t origin[3] = {0, 0, 0}, region[3];
  ImageRegion(image, width, height, region);
  cl_int err = clEnqueueWriteImage(queue_, image, CL_TRUE, origin, region, 0, 0, src, 0, nullptr,
                                   nullptr);
  if (err != CL_SUCCESS) CL_LOGE("clEnqueueWriteImage error = %d", err);
  return err == CL_SUCCESS;
}
