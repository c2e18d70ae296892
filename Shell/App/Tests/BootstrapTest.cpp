// scripts/bootstrap against stand-ins for dpkg-query, apt-get and npm: one question to dpkg for
// the whole list, so that the run with everything present is quick, and exactly the packages
// dpkg does not report installed are asked of apt-get.
#include "ZentBase/ChildProcess.h"
#include "ZentTesting/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace zent {
namespace {

namespace fs = std::filesystem;

class BootstrapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // dpkg-query answers "ii  NAME" for every package it is asked about, except those in $MISSING.
        tool("dpkg-query", R"(echo dpkg-query >> "$LOG"
for a in "$@"; do case "$a" in -*) ;; *) case " $MISSING " in *" $a "*) ;; *) printf 'ii  %s\n' "$a" ;; esac ;; esac; done)");
        tool("apt-get", R"(echo "apt-get $*" >> "$LOG")");
        tool("sudo", R"(exec "$@")");
        tool("npm", "true");
    }
    void tool(const std::string& name, const std::string& body) {
        fs::path file = folder.put("bin/" + name, "#!/bin/sh\n" + body + "\n");
        fs::permissions(file, fs::perms::owner_all);
    }
    ChildResult run(const std::string& missing) {
        ChildOptions options;
        options.environment = {{"PATH", folder.str("bin") + ":/usr/bin:/bin"}, {"LOG", folder.str("log")}, {"MISSING", missing}};
        return runChild({"bash", std::string(ZENT_SOURCE_DIR) + "/scripts/bootstrap"}, options);
    }
    std::vector<std::string> log() const {
        std::vector<std::string> lines;
        std::istringstream in(folder.has("log") ? folder.read("log") : std::string());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    testing::TempFolder folder{"zent-bootstrap"};
};

TEST_F(BootstrapTest, WithEverythingPresentDpkgIsAskedOnceAndNothingIsInstalled) {
    ChildResult result = run("");
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(log(), std::vector<std::string>{"dpkg-query"});
}

TEST_F(BootstrapTest, OnlyThePackagesDpkgDoesNotReportAreInstalled) {
    ChildResult result = run("xclip openbox");
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    std::vector<std::string> lines = log();
    ASSERT_EQ(lines.size(), 3u) << result.err;
    EXPECT_EQ(lines[0], "dpkg-query");
    EXPECT_EQ(lines[1], "apt-get update -qq");
    EXPECT_EQ(lines[2], "apt-get install -y -qq --no-install-recommends xclip openbox");
}

}  // namespace
}  // namespace zent
