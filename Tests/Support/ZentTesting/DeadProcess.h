#pragma once
// The id of a process that has ended and been reaped: what a file written by a killed program
// carries in its name.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zent::testing {

inline pid_t deadProcessId() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

}  // namespace zent::testing
