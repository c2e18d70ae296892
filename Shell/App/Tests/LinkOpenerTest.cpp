// Links and files opened through Qt go to the desktop's opener with the environment the shell
// gives its children: its own variables stay behind.
#include "LinkOpener.h"

#include "ShellCore/OwnVariables.h"
#include "ZentKit/Tests/TestApp.h"
#include "ZentTesting/ScopedVariable.h"
#include "ZentTesting/TempFolder.h"

#include <QDesktopServices>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A file that doesn't exist yet reads as empty text, so the waits below can poll before the opener
// has written anything.
std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LinkOpener, OpensLinksAndFilesWithXdgOpenWithoutTheShellsOwnVariables) {
    zent::test::app();
    zent::testing::TempFolder folder("zent-link-opener");
    const std::filesystem::path said = folder / "said";
    // The desktop's opener, as the test's: it says what it got, then ends.
    {
        std::ofstream opener(folder / "xdg-open");
        // The form ${NAME-unset} prints "unset" only when the variable is absent, not when it is
        // empty. Appending with >> keeps the lines of both openings in one file.
        opener << "#!/bin/sh\nprintf '%s|%s|%s\\n' \"${ZENT_LINK_ALONE-unset}\" \"$ZENT_LINK_SHARED\" \"$1\" >> '" << said.string()
               << "'\n";
    }
    std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
    // The folder comes first in PATH, so this xdg-open is found before an installed one.
    zent::testing::ScopedVariable path("PATH", folder.path().string() + ":/usr/bin:/bin");
    zent::testing::ScopedVariable alone("ZENT_LINK_ALONE", "1");
    zent::testing::ScopedVariable shared("ZENT_LINK_SHARED", "2");
    // Only the first variable is kept back; the second shows that the rest of the environment
    // still reaches the opener.
    zent::shell::keepFromChildren("ZENT_LINK_ALONE");

    zent::shell::LinkOpener opener;
    // A space and Chinese characters in the name make the encoding matter: the opener must get the
    // fully encoded file URL.
    const QUrl file = QUrl::fromLocalFile(QString::fromStdString((folder / "报告 1.txt").string()));
    EXPECT_TRUE(QDesktopServices::openUrl(QUrl(QStringLiteral("https://example.org/a?b=1"))));
    // The opener runs as a process of its own. Waiting for its first line before opening the file
    // fixes the order of the two lines.
    ASSERT_TRUE(zent::test::waitUntil([&] { return readAll(said).find('\n') != std::string::npos; }, 20000));
    EXPECT_TRUE(QDesktopServices::openUrl(file));
    ASSERT_TRUE(zent::test::waitUntil([&] {
        const std::string text = readAll(said);
        return std::count(text.begin(), text.end(), '\n') == 2;
    }, 20000));
    EXPECT_EQ(readAll(said), "unset|2|https://example.org/a?b=1\nunset|2|" + file.toString(QUrl::FullyEncoded).toStdString() + "\n");
}

}  // namespace
