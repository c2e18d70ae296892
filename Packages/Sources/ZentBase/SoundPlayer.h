#pragma once
// Plays an alert sound by name. The names are the classic desktop alert names the modules
// offer (Ping, Glass, Hero, ...); on Linux each maps onto a file of the freedesktop sound
// theme, played by whichever of paplay, pw-play or aplay is installed. A sound that cannot be
// played is skipped with one line on stderr: reminders and timers go on without it.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zent {

class SoundPlayer {
public:
    using Launch = std::function<void(std::vector<std::string> argv)>;
    using FindProgram = std::function<std::optional<std::filesystem::path>(const std::string& name)>;
    using Log = std::function<void(std::string_view line)>;

    struct Options {
        std::vector<std::filesystem::path> soundFolders{"/usr/share/sounds/freedesktop/stereo"};
        FindProgram findProgram;  // default: zent::findProgram
        Launch launch;            // default: runChild on a thread of its own, not waited for
        Log log;
    };

    explicit SoundPlayer(Options options);

    // Only letters and digits: a name never reaches a path as "../x" or "a/b".
    static bool isAcceptableName(std::string_view name);
    // The sound file a name stands for, none when the machine has none.
    std::optional<std::filesystem::path> soundFile(const std::string& name) const;
    // The installed program that can play the file, none when there is none.
    std::optional<std::filesystem::path> playerFor(const std::filesystem::path& file) const;
    // Why no sound can be played on this machine (no sound theme, or no player), for the user;
    // none when the named sound plays.
    std::optional<std::string> cannotPlay(const std::string& name) const;
    // Starts playing and returns at once; never fails. The volume is a percentage of full
    // loudness (clamped to 0...100); aplay has no volume of its own and plays at full.
    void play(const std::string& name, int volumePercent = 100) const;

private:
    Options options_;
};

}  // namespace zent
