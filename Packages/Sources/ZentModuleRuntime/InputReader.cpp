#include "ZentModuleRuntime/InputReader.h"

#include "ZentModuleRuntime/DetachedThread.h"
#include "ZentProto/RPC.h"

#include <poll.h>
#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace zent {
namespace {

// The turn of the reader this thread is, 0 on every other thread. While its turn lasts, a
// reader gathers the answers it writes and sends them when it finds the input empty; once it
// has handed the reading on, what it still writes (a slow request's events) leaves at once.
thread_local std::uint64_t readerTurn = 0;
// Set on the threads that must never wait for room in the output: the readers, and the watch
// that starts the next one. The shell answers our calls from the thread that reads our output,
// and while it waits for room in our input it reads none of it: a reader waiting for the shell
// to read would stop the input that lets the shell go on.
thread_local bool neverWaitToWrite = false;

}  // namespace

InputReader::InputReader(int input, LineWriter& output, std::function<void()> atEnd)
    : InputReader(input, output, std::move(atEnd), Gathering{}) {}

InputReader::InputReader(int input, LineWriter& output, std::function<void()> atEnd, Gathering gathering)
    : input_(input),
      output_(output),
      gathering_(gathering),
      atEnd_(std::move(atEnd)),
      framer_(RPC::maxFrameBytes) {}

InputReader::~InputReader() {
    std::unique_lock lock(threadsMutex_);
    threadsDone_.wait(lock, [&] { return threads_ == 0; });
}

bool InputReader::start() {
    turn_.fetch_add(1);
    return startTurn();
}

bool InputReader::startTurn() {
    // The new reader takes the turn as it starts: nothing starts another before it reads.
    if (startThread(readOn)) return true;
    turn_.fetch_sub(1);  // the reader before it goes on, holding its answers back again
    return false;
}

bool InputReader::startThread(void* (*body)(void*)) {
    {
        std::lock_guard guard(threadsMutex_);
        ++threads_;
    }
    if (startDetachedThread(body, this)) return true;
    threadEnded();
    return false;
}

void InputReader::threadEnded() {
    std::lock_guard guard(threadsMutex_);
    --threads_;
    threadsDone_.notify_all();
}

void* InputReader::readOn(void* self) {
    auto* reader = static_cast<InputReader*>(self);
    reader->read();
    reader->threadEnded();
    return nullptr;
}

void InputReader::writeLine(std::string_view line) {
    // A failed write means the shell closed the channel; the end of input ends us.
    const bool holding = readerTurn != 0 && readerTurn == turn_.load();
    if (holding || neverWaitToWrite) {
        output_.gatherLine(line);
        if (!holding) writeGathered();
    } else {
        output_.writeLine(line);
    }
}

void InputReader::writeGathered() {
    if (!neverWaitToWrite) {
        output_.writeGathered();
        return;
    }
    // What the output has no room for now goes on a thread of its own, which may wait.
    if (output_.writeGatheredWithoutWaiting()) return;
    if (startThread(writeOn)) return;
    output_.writeGathered();
}

void* InputReader::writeOn(void* self) {
    ::pthread_setname_np(::pthread_self(), "writer");
    auto* reader = static_cast<InputReader*>(self);
    reader->output_.writeGathered();
    reader->threadEnded();
    return nullptr;
}

bool InputReader::continueReading() {
    // Called by the watch, which must not wait for the output either: it starts the reader
    // that lets the shell go on. A slow request must not hold back the answers its reader
    // gathered before it.
    neverWaitToWrite = true;
    // The turn ends first, so that what the slow request writes from now on leaves at once;
    // then what its reader gathered before it goes.
    turn_.fetch_add(1);
    writeGathered();
    return startTurn();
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

ssize_t InputReader::waitAndRead(std::string& chunk, bool likelyEmpty) {
    if (release_.waitMs() < 0) return ::read(input_, chunk.data(), chunk.size());
    // The free memory goes back once the input has been quiet for a while, and is kept for the
    // next message meanwhile. Input already there (the rest of a long line, say) is read at
    // once, at the cost of a plain read; only empty input is waited for with a time-out.
    if (!likelyEmpty) {
        ssize_t count = readWithoutWaiting(chunk);
        if (count >= 0 || errno == EINTR) return count;
    }
    if (!inputWithin(std::chrono::milliseconds(release_.waitMs()))) release_.quiet();
    return ::read(input_, chunk.data(), chunk.size());
}

void InputReader::read() {
    ::pthread_setname_np(::pthread_self(), "reader");
    neverWaitToWrite = true;
    readerTurn = turn_.load();
    std::string chunk(64 * 1024, '\0');
    // Whether this thread may have gathered answers since its last write, and since when.
    bool gathered = false;
    auto gatheredSince = std::chrono::steady_clock::time_point();
    auto readAt = gatheredSince;
    for (;;) {
        if (lines_.empty()) {
            ssize_t count = -1;
            bool likelyEmpty = false;
            if (gathered) {
                if (std::chrono::steady_clock::now() - readAt >= gathering_.lookAgainAfter) {
                    // Requests that came while the last ones were served are served before the
                    // answers gathered so far leave, so that all go out in one write.
                    count = readWithoutWaiting(chunk);
                    if (count < 0 && errno == EINTR) continue;
                }
                // Found empty, or served so quickly that nothing is likely to have come.
                likelyEmpty = true;
            }
            if (count < 0) {
                if (gathered) writeGathered();
                gathered = false;
                count = waitAndRead(chunk, likelyEmpty);
            }
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) {
                output_.flush();  // what this reader answered leaves before the end
                std::function<void()> atEnd = atEnd_;  // the reader may go once it has run
                atEnd();
                return;
            }
            release_.traffic();
            readAt = std::chrono::steady_clock::now();
            for (std::string& line : framer_.push(std::string_view(chunk.data(), static_cast<std::size_t>(count))))
                lines_.push_back(std::move(line));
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
        if (gathered && std::chrono::steady_clock::now() - gatheredSince >= gathering_.longest) {
            writeGathered();
            gathered = false;
        }
        // False: this thread ran a slow request meanwhile, and another one reads on.
        if (!link_->receive(std::move(frame))) {
            writeGathered();
            return;
        }
        if (!gathered) {
            gathered = true;
            gatheredSince = std::chrono::steady_clock::now();
        }
    }
}

}  // namespace zent
