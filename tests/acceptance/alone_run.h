// Runs a script in a fresh process, for the tests that compare a library's
// results in a shared process with those of the library alone. The fresh
// process is this test binary started again on the running test only (under
// qemu-user through the emulator: a forked copy of a running test does not
// finish there). In it the test runs again up to its n-th Run, which runs its
// body, sends what it emits down the pipe the parent handed over, and exits;
// the Runs before it return at once, but the rest of the test's code before
// that Run runs there too. So a case makes its Runs before it loads a
// library: a Run that finds one of the libraries loaded fails. A case needs a
// process of its own, as ctest runs them: the libraries an earlier case
// loaded stay loaded, with their state.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace alone {

// "<n>:<fd>" in the fresh process: the Run to make and the pipe to write.
inline constexpr char kEnv[] = "QV_ALONE_RUN";

// Whether one of the libraries (file names "..._libQv...") is loaded.
inline bool LibraryLoaded() {
  return dl_iterate_phdr(
             [](dl_phdr_info* info, size_t, void*) {
               return info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "_libQv") != nullptr ? 1 : 0;
             },
             nullptr) != 0;
}

// The index of the next Run in the running test.
inline int NextIndex() {
  static const ::testing::TestInfo* test = nullptr;
  static int next = 0;
  const ::testing::TestInfo* now = ::testing::UnitTest::GetInstance()->current_test_info();
  if (now != test) {
    test = now;
    next = 0;
  }
  return next++;
}

// Starts this binary on the running test with `env` added; the command
// starts with the emulator's words where there is one.
inline pid_t StartSelf(const std::string& env) {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return -1;
  exe[n] = '\0';
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::vector<std::string> words;
#ifdef QV_ALONE_EMULATOR
  // The emulator's command, its words separated by '|'.
  for (std::string rest = QV_ALONE_EMULATOR; !rest.empty();) {
    const size_t bar = rest.find('|');
    words.push_back(rest.substr(0, bar));
    rest = bar == std::string::npos ? "" : rest.substr(bar + 1);
  }
#endif
  words.push_back(exe);
  words.push_back(std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, kEnv, sizeof kEnv - 1) != 0 || (*e)[sizeof kEnv - 1] != '=') vars.push_back(*e);
  vars.push_back(env);
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The test runner's own report stays out of the parent's output.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) child = -1;
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

// Calls body(emit) in a fresh process; the values it emits come back in
// order. The fresh process must exit normally.
template <typename Body>
std::vector<uint64_t> Run(Body body) {
  const int index = NextIndex();
  if (const char* task = std::getenv(kEnv)) {
    // The fresh process: only the named Run is made.
    int wanted = -1, fd = -1;
    if (std::sscanf(task, "%d:%d", &wanted, &fd) != 2 || index != wanted) return {};
    if (LibraryLoaded()) {
      std::fprintf(stderr, "alone run %d: a library was loaded before it\n", index);
      _exit(2);
    }
    bool ok = true;
    body([&](uint64_t v) { ok = ok && write(fd, &v, sizeof v) == sizeof v; });
    _exit(ok ? 0 : 1);
  }
  int fds[2];
  if (pipe(fds) != 0) return {};
  // The read end stays in this process; the child inherits the write end.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  const pid_t child = StartSelf(std::string(kEnv) + "=" + std::to_string(index) + ":" + std::to_string(fds[1]));
  close(fds[1]);
  std::vector<uint64_t> out;
  if (FILE* in = fdopen(fds[0], "rb")) {
    uint64_t v = 0;
    while (fread(&v, sizeof v, 1, in) == 1) out.push_back(v);
    fclose(in);
  } else {
    close(fds[0]);
  }
  EXPECT_GT(child, 0) << "could not start the test binary again";
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  EXPECT_TRUE(child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return out;
}

}  // namespace alone
