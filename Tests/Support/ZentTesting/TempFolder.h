#pragma once
// A fresh folder per test, removed afterwards, with small helpers to lay out fixtures in it.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace zent::testing {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "zent-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& relative) const { return path_ / relative; }
    std::string str(const std::string& relative) const { return (path_ / relative).string(); }

    // Writes a file, creating the folders on its way.
    std::filesystem::path put(const std::string& relative, const std::string& bytes) const {
        std::filesystem::path file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    std::string read(const std::string& relative) const { return readFile(path_ / relative); }
    bool has(const std::string& relative) const { return std::filesystem::exists(path_ / relative); }
    void folder(const std::string& relative) const { std::filesystem::create_directories(path_ / relative); }
    void link(const std::string& relative, const std::filesystem::path& target) const {
        std::filesystem::create_directories((path_ / relative).parent_path());
        std::filesystem::create_symlink(target, path_ / relative);
    }
    std::filesystem::file_time_type modified(const std::string& relative) const {
        return std::filesystem::last_write_time(path_ / relative);
    }

    static std::string readFile(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

private:
    std::filesystem::path path_;
};

}  // namespace zent::testing
