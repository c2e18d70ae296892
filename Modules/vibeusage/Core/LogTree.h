#pragma once
// The log files below one folder, listed as walkJSONL lists them. Without a watch every
// listing walks the folder. Once watching, the tree follows its folder and every folder below
// it through an inotify descriptor of its own (while the folder is missing, the folders on the
// way to it from the home folder instead); a listing then walks again only after folders came
// or went, and otherwise looks again at just the files that events named since the last one.
#include "vibeusage/Core/LogListing.h"

#include <sys/inotify.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vibeusage {

class LogTree {
public:
    LogTree() = default;
    ~LogTree();
    LogTree(const LogTree&) = delete;
    LogTree& operator=(const LogTree&) = delete;

    // Watches from now on; false without inotify (none left, or none in the kernel).
    bool watch();
    // Readable while events wait; -1 when not watching.
    int descriptor() const { return inotify_; }
    // Takes the waiting events; true when the next listing may differ.
    bool drain();

    // Every regular .jsonl file below `root` modified at or after `cutoffMs`, in path order;
    // false when the root itself cannot be listed (missing, say). `base` is the highest folder
    // watched on the way to a missing root.
    bool list(const std::filesystem::path& root, const std::filesystem::path& base, std::int64_t cutoffMs,
              std::vector<LogFile>& into);

    // Every folder that matters is watched, so only events call for a new listing.
    bool watched() const;

private:
    bool take(const inotify_event& event);  // with lock_ held
    void walk();                             // with lock_ held
    bool watchFolder(const std::filesystem::path& folder);
    void watchWayTo();

    mutable std::mutex lock_;
    int inotify_ = -1;
    std::filesystem::path root_, base_;
    bool walkNeeded_ = true;
    bool rootListed_ = false;
    bool complete_ = false;                         // the last walk could watch all it needed
    std::map<std::string, FileFacts> files_;        // every log below the root, whatever its age
    std::set<std::string> changed_;                 // files named by events since the last listing
    std::map<int, std::filesystem::path> folders_;  // watch -> folder inside the tree
    std::map<int, std::string> wayTo_;             // watch -> the name on the way to the root
};

}  // namespace vibeusage
