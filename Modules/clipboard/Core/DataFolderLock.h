#pragma once
// An exclusive lock on a data folder for as long as the process lives: two backends writing one
// history would store every copy twice. The lock is an flock on a file in the folder, so the
// kernel lets go of it when the process ends, however it ends.
#include <filesystem>
#include <stdexcept>

namespace clipboard {

class DataFolderLock {
public:
    static constexpr const char* fileName = ".lock";

    // Throws std::runtime_error with a one-line reason when another process holds the folder or
    // the lock file cannot be made.
    explicit DataFolderLock(const std::filesystem::path& dataDir);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace clipboard
