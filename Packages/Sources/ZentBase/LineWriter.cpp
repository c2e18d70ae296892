#include "ZentBase/LineWriter.h"

#include <unistd.h>

#include <cerrno>

namespace zent {
namespace {

// Large buffers go back after a burst instead of staying at their peak.
void trim(std::string& buffer) {
    constexpr std::size_t kept = 64 * 1024;
    if (buffer.capacity() > kept) {
        buffer.clear();
        buffer.shrink_to_fit();
    }
}

}  // namespace

bool writeFully(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool LineWriter::writeLine(std::string_view line) {
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [&] { return failed_ || fd_ < 0 || gathered_.size() < maxGathered; });
    if (failed_ || fd_ < 0 || closing_) return false;
    gathered_.append(line);
    gathered_ += '\n';
    if (busy_) return true;  // the thread in write() takes it on its next turn
    busy_ = true;
    while (!gathered_.empty() && !failed_) {
        writing_.clear();
        writing_.swap(gathered_);
        lock.unlock();
        bool ok = writeFully(fd_, writing_);
        trim(writing_);
        lock.lock();
        if (!ok) failed_ = true;
        drained_.notify_all();  // room for senders held at maxGathered
    }
    trim(gathered_);
    busy_ = false;
    drained_.notify_all();
    return !failed_;
}

void LineWriter::flush() {
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [&] { return failed_ || (!busy_ && gathered_.empty()); });
}

void LineWriter::close() {
    std::unique_lock lock(mutex_);
    closing_ = true;
    drained_.wait(lock, [&] { return failed_ || (!busy_ && gathered_.empty()); });
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    drained_.notify_all();
}

}  // namespace zent
