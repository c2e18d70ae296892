#pragma once
// Writes whole lines to a pipe from any number of threads. A line handed in while another
// thread is inside write() is gathered and goes out with that thread's next write, so a burst
// of answers costs a few system calls instead of one each, and lines never interleave.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace zent {

class LineWriter {
public:
    explicit LineWriter(int fd) : fd_(fd) {}
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // Appends a line feed. May return before the bytes are written, when another thread is
    // writing: that thread writes them next. False once writing has failed or the writer is
    // closed (the reader is gone).
    bool writeLine(std::string_view line);
    // Keeps the line for the next write (by any thread, or writeGathered()): a thread that
    // knows more lines of its own follow sends them in one write.
    bool gatherLine(std::string_view line);
    bool writeGathered();
    // Writes as much of what is gathered as the descriptor takes at once, and keeps the rest.
    // True when nothing is left for the caller to see to: all is out, writing failed, or a
    // thread inside write() carries the rest. False: lines wait and no thread is writing them;
    // the caller has writeGathered() called on a thread that may wait. A descriptor that cannot
    // be written without waiting is written as writeGathered() does.
    bool writeGatheredWithoutWaiting();
    // Waits until every line handed in so far is written (or writing failed).
    void flush();
    // Writes what is gathered, then closes the descriptor; later lines are refused.
    void close();

private:
    bool append(std::unique_lock<std::mutex>& lock, std::string_view line);
    bool writeOut(std::unique_lock<std::mutex>& lock);  // unless another thread is writing
    // Lines gathered beyond this wait for the writer: a reader that stops reading slows the
    // senders down instead of growing this buffer without end.
    static constexpr std::size_t maxGathered = 4u << 20;

    std::mutex mutex_;
    std::condition_variable drained_;
    std::string gathered_;
    std::string writing_;  // kept between turns so that its capacity is reused
    bool busy_ = false;
    bool failed_ = false;
    bool closing_ = false;
    int fd_;
};

// All of the bytes, in as many writes as it takes; false when a write fails.
bool writeFully(int fd, std::string_view bytes);

}  // namespace zent
