// Which sound file and which player a name leads to; nothing is really played.
#include "ZentBase/SoundPlayer.h"

#include "ZentTesting/TempFolder.h"

#include <gtest/gtest.h>

#include <set>

namespace zent {
namespace {

// Stands in for the machine: a temporary sound folder, a set of installed programs, and records of
// what would have been launched or logged.
struct SoundFixture {
    testing::TempFolder sounds;
    std::set<std::string> installed{"paplay", "pw-play", "aplay"};
    std::vector<std::vector<std::string>> launched;
    std::vector<std::string> logged;

    // The callbacks capture this fixture, so it must stay in place and outlive the player. They
    // read installed at each call, so a test can change the set after the player is made.
    SoundPlayer player() {
        SoundPlayer::Options options;
        options.soundFolders = {sounds.path()};
        options.findProgram = [this](const std::string& name) -> std::optional<std::filesystem::path> {
            if (!installed.contains(name)) return std::nullopt;
            return std::filesystem::path("/usr/bin") / name;
        };
        options.launch = [this](std::vector<std::string> argv) { launched.push_back(std::move(argv)); };
        options.log = [this](std::string_view line) { logged.emplace_back(line); };
        return SoundPlayer(std::move(options));
    }
};

TEST(SoundPlayer, OnlyLettersAndDigitsNameASound) {
    // Letters are not limited to ASCII: the Chinese name passes, while the lone byte \xff below,
    // which is not valid UTF-8, fails.
    for (const char* good : {"Ping", "Glass2", "铃声", "bell"}) EXPECT_TRUE(SoundPlayer::isAcceptableName(good)) << good;
    for (const char* bad : {"", "Ping.aiff", "../Ping", "a/b", "Ping Pong", "Ping-2", "Ping\n", "\xff"})
        EXPECT_FALSE(SoundPlayer::isAcceptableName(bad)) << bad;
}

// Ping is mapped to another file name, dialog-information, while bell finds the file of its own
// name.
TEST(SoundPlayer, ClassicNamesPlayTheirThemeSound) {
    SoundFixture f;
    f.sounds.put("dialog-information.oga", "x");
    f.sounds.put("bell.oga", "x");
    auto player = f.player();
    player.play("Ping");
    player.play("bell");
    ASSERT_EQ(f.launched.size(), 2u);
    EXPECT_EQ(f.launched[0], (std::vector<std::string>{"/usr/bin/paplay", (f.sounds / "dialog-information.oga").string()}));
    EXPECT_EQ(f.launched[1][1], (f.sounds / "bell.oga").string());
    EXPECT_TRUE(f.logged.empty());
}

TEST(SoundPlayer, BadOrMissingSoundsPlayNothing) {
    SoundFixture f;
    f.sounds.put("dialog-information.oga", "x");
    auto player = f.player();
    // The sound file for Ping exists, so the extension and the path prefix are what stop these
    // names.
    for (const char* name : {"", "Ping.aiff", "../Ping"}) player.play(name);
    EXPECT_TRUE(f.logged.empty());  // silently: nothing was asked that could play
    player.play("Hero");            // a good name without a file on this machine
    EXPECT_TRUE(f.launched.empty());
    EXPECT_EQ(f.logged.size(), 1u);
}

// With both installed, pw-play is chosen before aplay.
TEST(SoundPlayer, PlayersAreTriedInOrderAndAplayTakesOnlyWav) {
    SoundFixture f;
    f.sounds.put("dialog-information.oga", "x");
    f.installed = {"pw-play", "aplay"};
    f.player().play("Ping");
    ASSERT_EQ(f.launched.size(), 1u);
    EXPECT_EQ(f.launched[0][0], "/usr/bin/pw-play");

    f.installed = {"aplay"};
    f.player().play("Ping");
    EXPECT_EQ(f.launched.size(), 1u);  // an Ogg file and only aplay: skipped, said so
    EXPECT_EQ(f.logged.size(), 1u);

    // Glass leads to complete, found here as a .wav, which aplay accepts. The launch count goes
    // from 1 to 2 while Ping's Ogg file stays unplayed.
    f.sounds.put("complete.wav", "x");
    f.player().play("Glass");
    ASSERT_EQ(f.launched.size(), 2u);
    EXPECT_EQ(f.launched[1], (std::vector<std::string>{"/usr/bin/aplay", (f.sounds / "complete.wav").string()}));
}

// An empty result means the sound can be played; otherwise it holds the reason. With both file and
// player missing, the file is reported first, and the player only once the file exists.
TEST(SoundPlayer, SaysWhyNoSoundCanBePlayed) {
    SoundFixture f;
    f.installed.clear();
    auto player = f.player();
    ASSERT_TRUE(player.cannotPlay("Ping"));
    EXPECT_NE(player.cannotPlay("Ping")->find("sound-theme-freedesktop"), std::string::npos);
    f.sounds.put("dialog-information.oga", "x");
    ASSERT_TRUE(player.cannotPlay("Ping"));
    EXPECT_NE(player.cannotPlay("Ping")->find("播放器"), std::string::npos);
    f.installed = {"aplay"};  // reads WAV only, and the theme is Ogg
    EXPECT_TRUE(player.cannotPlay("Ping"));
    // The same player object now answers differently, so the lookup must not be fixed when it is
    // built.
    f.installed = {"pw-play"};
    EXPECT_FALSE(player.cannotPlay("Ping"));
}

TEST(SoundPlayer, VolumeReachesEachPlayerInItsOwnUnits) {
    SoundFixture f;
    f.sounds.put("complete.wav", "x");
    struct Case {
        std::set<std::string> installed;
        int percent;
        std::vector<std::string> options;  // between the program and the file
    };
    const Case cases[] = {
        {{"paplay"}, 100, {}},                    // full loudness: the plain command line
        {{"paplay"}, 50, {"--volume=32768"}},     // paplay counts to 65536
        {{"paplay"}, 250, {}},                    // clamped to full
        {{"pw-play"}, 30, {"--volume=0.30"}},     // pw-play takes a fraction
        {{"aplay"}, 30, {}},                      // aplay has no volume: full
    };
    for (const Case& c : cases) {
        f.installed = c.installed;
        // Emptied for each case, so launched[0] below belongs to this case and not an earlier one.
        f.launched.clear();
        f.player().play("Glass", c.percent);
        ASSERT_EQ(f.launched.size(), 1u) << c.percent;
        // Drops the program at the front and the sound file at the back, leaving just the volume
        // options to compare.
        std::vector<std::string> options(f.launched[0].begin() + 1, f.launched[0].end() - 1);
        EXPECT_EQ(options, c.options) << *c.installed.begin() << " " << c.percent;
    }
    f.launched.clear();
    f.player().play("Glass", 0);  // muted: nothing starts at all
    EXPECT_TRUE(f.launched.empty());
}

}  // namespace
}  // namespace zent
