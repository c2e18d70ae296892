#include "ZentBase/LineWriter.h"

#include <sys/uio.h>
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
    if (!append(lock, line)) return false;
    return writeOut(lock);
}

bool LineWriter::gatherLine(std::string_view line) {
    std::unique_lock lock(mutex_);
    if (!append(lock, line)) return false;
    // Never hold back more than the bound: senders waiting for room would wait for good.
    if (gathered_.size() >= maxGathered) return writeOut(lock);
    return true;
}

bool LineWriter::writeGathered() {
    std::unique_lock lock(mutex_);
    return writeOut(lock);
}

bool LineWriter::writeGatheredWithoutWaiting() {
    std::unique_lock lock(mutex_);
    if (busy_ || failed_ || fd_ < 0 || gathered_.empty()) return true;
    busy_ = true;
    writing_.clear();
    writing_.swap(gathered_);
    lock.unlock();
    std::size_t written = 0;
    bool ok = true;
    while (written < writing_.size()) {
        iovec rest{writing_.data() + written, writing_.size() - written};
        ssize_t count = ::pwritev2(fd_, &rest, 1, -1, RWF_NOWAIT);
        if (count >= 0) {
            written += static_cast<std::size_t>(count);
        } else if (errno == EOPNOTSUPP) {
            ok = writeFully(fd_, std::string_view(writing_).substr(written));
            written = writing_.size();
        } else if (errno != EINTR) {
            ok = errno == EAGAIN;  // full: the rest waits
            break;
        }
    }
    lock.lock();
    if (!ok) failed_ = true;
    // Before the lines gathered meanwhile: the rest of a line may be cut off at the front.
    if (ok && written < writing_.size()) gathered_.insert(0, writing_, written);
    trim(writing_);
    busy_ = false;
    drained_.notify_all();
    return failed_ || gathered_.empty();
}

bool LineWriter::append(std::unique_lock<std::mutex>& lock, std::string_view line) {
    drained_.wait(lock, [&] { return failed_ || fd_ < 0 || gathered_.size() < maxGathered; });
    if (failed_ || fd_ < 0 || closing_) return false;
    gathered_.append(line);
    gathered_ += '\n';
    return true;
}

bool LineWriter::writeOut(std::unique_lock<std::mutex>& lock) {
    if (busy_) return !failed_;  // the thread in write() takes it on its next turn
    if (fd_ < 0) return false;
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
    writeOut(lock);  // lines gathered for later go now
    drained_.wait(lock, [&] { return failed_ || (!busy_ && gathered_.empty()); });
}

void LineWriter::close() {
    std::unique_lock lock(mutex_);
    closing_ = true;
    writeOut(lock);
    drained_.wait(lock, [&] { return failed_ || (!busy_ && gathered_.empty()); });
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    drained_.notify_all();
}

}  // namespace zent
