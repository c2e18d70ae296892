/*
 * Gives each test its own temporary directory, filled from a named fixture or left empty, so that
 * changes made through it never touch the source tree. The object owns the directory, and paths
 * taken from root() are valid only while it lives.
 */
#pragma once
// A private copy of a machine tree under Tests/fixtures, which a test may then change file by
// file (the counters move between two samples). Removed afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace sysmon::testing {

inline std::filesystem::path fixturePath(const std::string& name) {
    return std::filesystem::path(ZENT_SOURCE_DIR) / "Modules/sysmon/Tests/fixtures" / name;
}

class FixtureTree {
public:
    explicit FixtureTree(const std::string& fixture = "") {
        // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the
        // real path.
        std::string pattern = (std::filesystem::temp_directory_path() / "sysmon-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
        root_ = pattern;
        // Links are copied as links, not followed, so one whose target does not exist survives the
        // copy.
        if (!fixture.empty())
            std::filesystem::copy(fixturePath(fixture), root_,
                                  std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    }
    ~FixtureTree() {
        // The overload with an error code does not throw for file system errors, which would end
        // the program in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // A copy would remove the same directory twice.
    FixtureTree(const FixtureTree&) = delete;
    FixtureTree& operator=(const FixtureTree&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // Creates missing parent folders and replaces the whole file.
    void put(const std::string& relative, const std::string& text) const {
        std::filesystem::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary | std::ios::trunc) << text;
    }
    void remove(const std::string& relative) const { std::filesystem::remove(root_ / relative); }

private:
    std::filesystem::path root_;
};

}  // namespace sysmon::testing
