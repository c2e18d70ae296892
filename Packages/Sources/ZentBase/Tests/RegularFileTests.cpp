// Reading a file named from outside: a regular file whole, everything else refused at once.
#include "ZentBase/RegularFile.h"

#include "ZentTesting/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace zent {
namespace {

namespace fs = std::filesystem;

// The files made here stand beside two cases that need no file of their own: a missing path and a
// device.
TEST(RegularFile, ReadsARegularFileWholeAndRefusesEverythingElseWithoutBlocking) {
    zent::testing::TempFolder root;
    root.put("picture.png", "0123456789");
    // Eleven bytes against the cap of 10 used below, so this file is refused for its size alone.
    root.put("big.png", std::string(11, 'x'));
    ASSERT_EQ(::mkfifo((root.path() / "fifo.png").c_str(), 0600), 0);
    fs::create_symlink(root.path() / "picture.png", root.path() / "link.png");
    fs::create_directory(root.path() / "folder.png");

    // The file is exactly 10 bytes long, so the cap is inclusive: 10 passes and 11 is refused.
    EXPECT_EQ(readRegularFile(root.path() / "picture.png", 10), std::optional<std::string>("0123456789"));
    // A missing file is an empty answer, not a RegularFileRefused.
    EXPECT_EQ(readRegularFile(root.path() / "missing.png", 10), std::nullopt);

    const struct {
        const char* name;
        fs::path path;
        RegularFileRefused::Why why;
    } refused[] = {
        {"a FIFO without a writer", root.path() / "fifo.png", RegularFileRefused::Why::notRegular},
        {"a link to a regular file", root.path() / "link.png", RegularFileRefused::Why::notRegular},
        {"a folder", root.path() / "folder.png", RegularFileRefused::Why::notRegular},
        {"a device that never ends", "/dev/zero", RegularFileRefused::Why::notRegular},
        {"one byte over the cap", root.path() / "big.png", RegularFileRefused::Why::tooLarge},
    };
    for (const auto& c : refused) {
        auto started = std::chrono::steady_clock::now();
        try {
            readRegularFile(c.path, 10);
            // Reached on any normal return, so an empty optional fails the case just as content
            // would.
            ADD_FAILURE() << c.name << " was read";
        } catch (const RegularFileRefused& e) {
            EXPECT_EQ(e.why, c.why) << c.name << ": " << e.what();
        }
        // Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end to read
        // to.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << c.name;
    }
}

}  // namespace
}  // namespace zent
