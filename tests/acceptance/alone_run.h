// Runs a script in a forked fresh process, for the tests that compare a
// library's results in a shared process with those of the library alone.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace alone {

// Calls body(emit) in a child process; the values it emits come back in
// order. The child must exit normally.
template <typename Body>
std::vector<uint64_t> Run(Body body) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    bool ok = true;
    body([&](uint64_t v) { ok = ok && write(fds[1], &v, sizeof v) == sizeof v; });
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  std::vector<uint64_t> out;
  if (FILE* in = fdopen(fds[0], "rb")) {
    uint64_t v = 0;
    while (fread(&v, sizeof v, 1, in) == 1) out.push_back(v);
    fclose(in);
  } else {
    close(fds[0]);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return out;
}

}  // namespace alone
