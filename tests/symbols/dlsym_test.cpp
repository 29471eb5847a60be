// Usage: symbols_dlsym <library>=<export list> ...
// Loads every deliverable into one process, as the host does, and resolves
// every listed name in its own library.
#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto eq = arg.find('=');
    if (eq == std::string::npos) return 2;
    std::string lib = arg.substr(0, eq), list = arg.substr(eq + 1);
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      std::fprintf(stderr, "dlopen %s: %s\n", lib.c_str(), dlerror());
      ++failures;
      continue;
    }
    std::ifstream in(list);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
      line = line.substr(0, line.find('#'));
      auto b = line.find_first_not_of(" \t\r"), e = line.find_last_not_of(" \t\r");
      if (b == std::string::npos) continue;
      line = line.substr(b, e - b + 1);
      ++n;
      if (!dlsym(h, line.c_str())) {
        std::fprintf(stderr, "%s: %s does not resolve\n", lib.c_str(), line.c_str());
        ++failures;
      }
    }
    std::printf("%s: %d names resolved\n", lib.c_str(), n);
  }
  return failures == 0 ? 0 : 1;
}
