#pragma once
// A temporary home for one run of the note backend (data folder, Trash, outside folder) and
// the backend itself, driven by the test host as the shell drives it.
#include "ShellTestHost/FakeShell.h"
#include "ZentProto/RPC.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace note::testing {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void spit(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The backend names default notes by the local date; a test run across midnight may fail.
inline std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

inline std::string defaultNote(int id) { return today() + "-note" + std::to_string(id) + ".md"; }

inline zent::JSONValue params(std::initializer_list<zent::JSONObject::Member> pairs) {
    return zent::JSONValue::object(pairs);
}

inline zent::JSONValue settingsWithSaveDir(const std::string& saveDir) {
    return params({{"moduleSettings", params({{"note", params({{"saveDir", saveDir}})}})}});
}

class NoteShell : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "note-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Resolved, so that paths the backend hands back compare equal to ours.
        root = fs::canonical(pattern);
        data = root / "data";
        notes = data / "notes";
        xdg = root / "xdg";
        fs::create_directories(data);
    }
    void TearDown() override {
        shell.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    zent::shell::FakeShell& start(zent::JSONValue settings = zent::JSONValue(zent::JSONObject())) {
        zent::shell::FakeShell::Options options;
        options.executable = fs::path(ZENT_BIN_DIR) / "zent-mod-note";
        options.dataDir = data;
        options.settings = std::move(settings);
        options.environment["XDG_DATA_HOME"] = xdg.string();
        shell = std::make_unique<zent::shell::FakeShell>(std::move(options));
        return *shell;
    }

    zent::JSONValue call(const std::string& method, zent::JSONValue p = zent::JSONValue(zent::JSONObject())) {
        return shell->request(method, std::move(p));
    }

    // The error a request fails with; a request that succeeds fails the test.
    zent::RPCError failure(const std::string& method, zent::JSONValue p) {
        try {
            zent::JSONValue answer = shell->request(method, std::move(p));
            ADD_FAILURE() << method << " answered " << answer.compactString();
        } catch (const zent::RPCError& error) {
            return error;
        }
        return {};
    }

    fs::path root, data, notes, xdg;
    std::unique_ptr<zent::shell::FakeShell> shell;
};

}  // namespace note::testing
