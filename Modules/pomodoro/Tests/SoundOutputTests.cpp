// The engine's sound output says once that a sound cannot play, however often it is asked.
#include "pomodoro/Core/SoundOutput.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <set>

namespace pomodoro {
namespace {

// Lookup and launch are replaced by lambdas, so no real player is searched for or started, and the
// outcome does not depend on the machine's programs.
TEST(SoundOutput, AnUnplayableSoundIsReportedOnceAndAPlayableOneStarts) {
    testing::TempFolder sounds;
    std::set<std::string> installed;
    std::vector<std::vector<std::string>> launched;
    std::vector<std::string> logged;
    zent::SoundPlayer::Options options;
    options.soundFolders = {sounds.path()};
    options.findProgram = [&](const std::string& name) -> std::optional<std::filesystem::path> {
        if (!installed.contains(name)) return std::nullopt;
        return std::filesystem::path("/usr/bin") / name;
    };
    options.launch = [&](std::vector<std::string> argv) { launched.push_back(std::move(argv)); };
    SoundOutput output(options, [&](std::string_view line) { logged.emplace_back(line); });

    sounds.put("audio-volume-change.oga", "x");
    for (int second = 0; second < 60; ++second) output.play("Tink", 24);  // a minute of ticking, no player
    sounds.put("complete.oga", "x");
    output.play("Glass", 80);
    ASSERT_EQ(logged.size(), 2u);  // once per sound
    EXPECT_NE(logged[0].find("Tink"), std::string::npos);
    // The sound file exists by now, so the message has to name the missing player ("播放器") as the
    // cause.
    EXPECT_NE(logged[0].find("播放器"), std::string::npos);
    EXPECT_TRUE(launched.empty());

    // The finder holds this set by reference, so the same output sees the player appear. An
    // earlier report silences further messages but must not stop later attempts to play.
    installed = {"paplay"};
    output.play("Tink", 24);
    ASSERT_EQ(launched.size(), 1u);
    // Volume 24 is a percentage of paplay's full scale of 65536: 15728.64, cut to 15728.
    EXPECT_EQ(launched[0], (std::vector<std::string>{"/usr/bin/paplay", "--volume=15728", (sounds / "audio-volume-change.oga").string()}));
    EXPECT_EQ(logged.size(), 2u);
}

}  // namespace
}  // namespace pomodoro
