/*
 * Gives each test a private directory that stands in for the system root, and removes it when the
 * object goes out of scope. Supplies are folders and attributes are files, so tests can change
 * them between two reads.
 */
#pragma once
// A small /sys/class/power_supply under a temporary root: each test writes the supplies it
// needs, attribute by attribute. Removed afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

namespace battery::testing {

class SupplyTree {
public:
    using Attributes = std::map<std::string, std::string>;

    SupplyTree() {
        // mkdtemp overwrites the XXXXXX in place, so the string must be writable and afterwards
        // holds the real path.
        std::string pattern = (std::filesystem::temp_directory_path() / "battery-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
        root_ = pattern;
        std::filesystem::create_directories(root_ / "sys/class/power_supply");
    }
    ~SupplyTree() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // A copy would delete the same directory a second time, possibly while the other is still in
    // use.
    SupplyTree(const SupplyTree&) = delete;
    SupplyTree& operator=(const SupplyTree&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // The kernel ends every attribute with a line feed.
    void supply(const std::string& name, const Attributes& attributes) const {
        for (const auto& [key, value] : attributes) set(name, key, value);
    }
    void set(const std::string& name, const std::string& key, const std::string& value) const {
        std::filesystem::path folder = root_ / "sys/class/power_supply" / name;
        std::filesystem::create_directories(folder);
        // The temporary stream closes at the end of this statement, so a reader started afterwards
        // finds the value written.
        std::ofstream(folder / key, std::ios::trunc) << value << "\n";
    }
    void unset(const std::string& name, const std::string& key) const {
        std::filesystem::remove(root_ / "sys/class/power_supply" / name / key);
    }
    void remove(const std::string& name) const { std::filesystem::remove_all(root_ / "sys/class/power_supply" / name); }

private:
    std::filesystem::path root_;
};

}  // namespace battery::testing
