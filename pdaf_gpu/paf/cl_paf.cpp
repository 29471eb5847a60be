#include "cl_paf.h"

// Pending: kernel programs and launchers. Until the programs are embedded, the
// launcher builds no program and creates no kernel; its stages enqueue
// nothing and the statistics of a frame stay zero.

const unsigned char paf_cl_bin_main_data[1] = {0};
const uint32_t paf_cl_bin_main_data_size = 0;
const unsigned char paf_cl_bin_multi_data[1] = {0};
const uint32_t paf_cl_bin_multi_data_size = 0;

clPAF::clPAF(const char* source_file, const char* source, const char* binary_file,
             const unsigned char* binary, size_t binary_size, cl_device_type device_type)
    : clCommon(device_type) {
  mem_alloc_kernels_and_buffers(kKernelCount, kBufferCount);
  init_vector_info();
  init_programs(source_file, source, binary_file, binary, binary_size);
  init_kernels();
}

void clPAF::init_vector_info() {
  divide_binning_width_ = true;
  for (bool& skip : skip_kernel_) skip = false;
  vector_size_ = kVectorSize;
  for (uint64_t& word : reserved_) word = 0;
}

void clPAF::init_programs(const char* source_file, const char* source, const char* binary_file,
                          const unsigned char* binary, size_t binary_size) {
  // Pending: kernel programs (options string, program from source or binary).
  (void)source_file;
  (void)source;
  (void)binary_file;
  (void)binary;
  (void)binary_size;
}

void clPAF::init_kernels() {
  // Pending: kernel programs (the seven kernels by name).
}

bool clPAF::kernels_ready() const {
  // Pending: kernel programs. Without them no stage runs, which frames report
  // as empty statistics rather than as a failure.
  return true;
}

// Pending: kernel launchers. Each stage enqueues nothing and reports success.
bool clPAF::binning_multi(int, int, int, int, int, int, int, int, int, int, int, int, int, int, int,
                          int, int, int, int, int, int, int, int, int, int, int, int, int, int,
                          int, int, int) {
  return true;
}
bool clPAF::binning_main(int, int, int, int, int, int, int, int, int, int, int, int, int, int, int,
                         int, int, int, int, int, int, int, int, int, int, int, int, int, int, int,
                         int, int, int, int, int, int) {
  return true;
}
bool clPAF::hist_multi(int, int, int) { return true; }
bool clPAF::hist_main(int, int, int) { return true; }
bool clPAF::satu_multi(int, int) { return true; }
bool clPAF::satu_main(int, int) { return true; }
bool clPAF::alc_multi(int, int, int, int, int, int, int, int, int, int, int, int, int, int) {
  return true;
}
bool clPAF::alc_main(int, int, int, int, int, int, int, int, int, int, int, int, int, int, int) {
  return true;
}
bool clPAF::filter_multi(int, int, int, int) { return true; }
bool clPAF::filter_main(int, int, int, int, int) { return true; }
bool clPAF::xcor_multi(int, int, int, int) { return true; }
bool clPAF::xcor_main(int, int, int, int, int, int, int) { return true; }
bool clPAF::acc_multi(int, int, int, int, int) { return true; }
bool clPAF::acc_main(int, int, int) { return true; }
