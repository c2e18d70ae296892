#include "ZentModuleRuntime/InputReader.h"

#include "ZentModuleRuntime/DetachedThread.h"
#include "ZentProto/MemoryRelease.h"
#include "ZentProto/RPC.h"

#include <unistd.h>

#include <cerrno>

namespace zent {
namespace {

// Set on a reader thread while more lines of the same read wait behind the one it handles:
// the answers it writes meanwhile are gathered instead of written one by one.
thread_local bool answersFollow = false;

}  // namespace

InputReader::InputReader(int input, LineWriter& output, std::function<void()> atEnd)
    : input_(input), output_(output), atEnd_(std::move(atEnd)), framer_(RPC::maxFrameBytes) {}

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

void InputReader::read() {
    std::string chunk(64 * 1024, '\0');
    // Whether this thread may have gathered answers since its last write. Kept apart from
    // answersFollow, which the last line of a read clears: when that line is no request (an
    // answer to one of our calls, a notification), nothing else would write what came before.
    bool gathered = false;
    for (;;) {
        if (lines_.empty()) {
            answersFollow = false;
            if (gathered) output_.writeGathered();
            gathered = false;
            // Once the large lines of the last chunk and their copies are freed, not before.
            if (largeSeen_) giveBackFreeMemory();
            largeSeen_ = false;
            ssize_t count = ::read(input_, chunk.data(), chunk.size());
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) {
                std::function<void()> atEnd = atEnd_;  // the reader may go once it has run
                atEnd();
                return;
            }
            reads_.fetch_add(1, std::memory_order_relaxed);
            std::int64_t droppedBefore = framer_.dropped();
            for (std::string& line : framer_.push(std::string_view(chunk.data(), static_cast<std::size_t>(count)))) {
                if (line.size() > largeFrameBytes) largeSeen_ = true;
                lines_.push_back(std::move(line));
            }
            if (framer_.dropped() != droppedBefore) largeSeen_ = true;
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
        answersFollow = !lines_.empty();
        gathered = gathered || answersFollow;
        // False: this thread ran a slow request meanwhile, and another one reads on.
        if (!link_->receive(std::move(frame))) {
            answersFollow = false;
            output_.writeGathered();
            return;
        }
    }
}

}  // namespace zent
