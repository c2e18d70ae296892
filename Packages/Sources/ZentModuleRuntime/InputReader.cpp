#include "ZentModuleRuntime/InputReader.h"

#include "ZentModuleRuntime/DetachedThread.h"
#include "ZentProto/RPC.h"

#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace zent {
namespace {

// Set on a reader thread while more answers of its own follow the one it writes: the answers
// it writes meanwhile are gathered instead of written one by one.
thread_local bool answersFollow = false;

// While the client is behind, how long the reader waits for more input before writing what it
// gathered, and the bounds on what it holds back: a client that keeps sending must still hear
// back soon.
constexpr std::chrono::microseconds holdWindow{20};
constexpr std::chrono::microseconds longestHold{500};
constexpr std::size_t mostHeldLines = 256;

}  // namespace

InputReader::InputReader(int input, LineWriter& output, std::function<void()> atEnd, int outputFD)
    : input_(input), outputFD_(outputFD), output_(output), atEnd_(std::move(atEnd)), framer_(RPC::maxFrameBytes) {}

bool InputReader::start() {
    return startDetachedThread(readOn, this);
}

void* InputReader::readOn(void* reader) {
    static_cast<InputReader*>(reader)->read();
    return nullptr;
}

void InputReader::writeLine(std::string_view line) {
    // A failed write means the shell closed the channel; the end of input ends us.
    if (answersFollow)
        output_.gatherLine(line);
    else
        output_.writeLine(line);
}

bool InputReader::continueReading() {
    // A slow request must not hold back the answers its reader gathered before it.
    output_.writeGathered();
    return start();
}

bool InputReader::inputWithin(std::chrono::microseconds timeout) const {
    pollfd ready{input_, POLLIN, 0};
    timespec wait{static_cast<time_t>(timeout.count() / 1000000), static_cast<long>(timeout.count() % 1000000) * 1000};
    int count = ::ppoll(&ready, 1, timeout.count() < 0 ? nullptr : &wait, nullptr);
    if (count < 0) return errno != EINTR;  // a descriptor gone bad: the read reports it
    return count > 0;
}

ssize_t InputReader::readWithoutWaiting(std::string& chunk) const {
    // -1 with EAGAIN when the input is empty, or with another error where the kernel cannot
    // read this kind of input without waiting: either way the caller waits, then reads.
    iovec into{chunk.data(), chunk.size()};
    return ::preadv2(input_, &into, 1, -1, RWF_NOWAIT);
}

bool InputReader::clientBehind() const {
    int unread = 0;
    return outputFD_ >= 0 && ::ioctl(outputFD_, FIONREAD, &unread) == 0 && unread > 0;
}

bool InputReader::holdAnswers(std::chrono::steady_clock::time_point since, std::size_t heldLines) const {
    while (heldLines < mostHeldLines && std::chrono::steady_clock::now() - since < longestHold) {
        // Once the client has read all we wrote, it waits for these.
        if (!clientBehind()) return false;
        if (inputWithin(holdWindow)) return true;
    }
    return false;
}

void InputReader::read() {
    ::pthread_setname_np(::pthread_self(), "reader");
    // The hold window is shorter than the slack the kernel allows a thread's timers by default.
    ::prctl(PR_SET_TIMERSLACK, 1000UL);
    std::string chunk(64 * 1024, '\0');
    // Whether this thread may have gathered answers since its last write, since when, and how
    // many lines it handled meanwhile. Kept apart from answersFollow, which is cleared between
    // reads: a line that is no request (an answer to one of our calls, a notification) writes
    // nothing that would take along what came before.
    bool gathered = false;
    bool behind = false;  // the client had not read all our answers when this read came
    auto gatheredSince = std::chrono::steady_clock::time_point();
    std::size_t heldLines = 0;
    for (;;) {
        if (lines_.empty()) {
            answersFollow = false;
            if (gathered && !holdAnswers(gatheredSince, heldLines)) {
                output_.writeGathered();
                gathered = false;
                heldLines = 0;
            }
            ssize_t count;
            if (!gathered && release_.waitMs() >= 0) {
                // The free memory goes back once the input has been quiet for a while, and is
                // kept for the next message meanwhile. Input already there is read at once, at
                // the cost of a plain read; only empty input is waited for with a time-out.
                count = readWithoutWaiting(chunk);
                if (count < 0 && errno != EINTR) {
                    if (!inputWithin(std::chrono::milliseconds(release_.waitMs()))) release_.quiet();
                    count = ::read(input_, chunk.data(), chunk.size());
                }
            } else {
                count = ::read(input_, chunk.data(), chunk.size());
            }
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) {
                output_.writeGathered();
                std::function<void()> atEnd = atEnd_;  // the reader may go once it has run
                atEnd();
                return;
            }
            release_.traffic();
            for (std::string& line : framer_.push(std::string_view(chunk.data(), static_cast<std::size_t>(count))))
                lines_.push_back(std::move(line));
            behind = clientBehind();
            continue;
        }
        std::string line = std::move(lines_.front());
        lines_.pop_front();
        Frame frame;
        try {
            frame = Frame::decode(line);
        } catch (const std::exception&) {
            writeFully(STDERR_FILENO, "丢弃无法解析的帧\n");  // on failure there is nowhere left to report it
            continue;
        }
        answersFollow = !lines_.empty() || behind;
        if (answersFollow && !gathered) {
            gathered = true;
            gatheredSince = std::chrono::steady_clock::now();
            heldLines = 0;
        }
        ++heldLines;
        // False: this thread ran a slow request meanwhile, and another one reads on.
        if (!link_->receive(std::move(frame))) {
            answersFollow = false;
            output_.writeGathered();
            return;
        }
    }
}

}  // namespace zent
