// What the backends keep in their data folders is the user's own: no file there may be
// readable by the group or by others, whatever the creation mask.
#include "BackendOptions.h"

#include "ZentTesting/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using zent::JSONValue;

struct Use {
    const char* module;
    const char* method;
    JSONValue params;
};

TEST(PrivateFileTest, NoBackendLeavesAFileOthersCanRead) {
    zent::testing::TempFolder root("private-files");
    fs::path outside = root.put("outside/shelved.txt", "x");
    const Use uses[] = {
        {"calendar", "agenda.add", JSONValue::object({{"dates", JSONValue::array({JSONValue("2026-03-01")})}, {"title", "x"}})},
        {"pomodoro", "pomo.setDefaults", JSONValue::object({{"workMin", 30}})},
        {"shelf", "shelf.add", JSONValue::object({{"paths", JSONValue::array({JSONValue(outside.string())})}})},
        {"clipboard", "pb.changed", JSONValue::object({{"kind", "text"}, {"text", "x"}})},
        {"note", "note.save", JSONValue::object({{"id", 1}, {"markdown", "x"}})},
    };
    // The widest mask a user may run with: only the backends' own care keeps files private.
    mode_t previous = ::umask(0);
    for (const Use& use : uses) {
        SCOPED_TRACE(use.module);
        zent::shell::FakeShell shell(zent::testing::backendOptions(root.path(), use.module));
        shell.request(use.method, use.params);
        shell.backend().closeInput();
        EXPECT_EQ(shell.backend().waitExit(std::chrono::seconds(10)), 0) << shell.backend().stderrText();
    }
    ::umask(previous);

    std::vector<std::string> open;
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root.path() / "modules")) {
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        ++files;
        if (info.st_mode & 077) open.push_back(entry.path().string());
    }
    EXPECT_GE(files, std::size(uses)) << "every backend keeps something";
    EXPECT_EQ(open, std::vector<std::string>());
}

}  // namespace
