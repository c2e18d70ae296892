#pragma once
// Serving what we put on the clipboard to a program that reads it: each read on a thread of its
// own, never longer than a deadline, so a reader that stalls holds up nothing of ours.
#include <chrono>
#include <memory>
#include <string>

namespace zent::shell {

// Writes bytes to fd and closes it, on a thread of its own; gives up at the deadline.
void serveDetached(int fd, std::shared_ptr<const std::string> bytes, std::chrono::milliseconds deadline);

}  // namespace zent::shell
