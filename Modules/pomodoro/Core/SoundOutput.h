#pragma once
// The engine's sounds on this machine. A sound that cannot play (no theme file, no player) is
// said once on stderr, not at every tick of the focus that asks for it again each second.
#include "ZentBase/SoundPlayer.h"

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace pomodoro {

class SoundOutput {
public:
    using Log = std::function<void(std::string_view line)>;

    SoundOutput(zent::SoundPlayer::Options options, Log log);

    // From any thread; returns at once.
    void play(const std::string& name, int volumePercent);

private:
    zent::SoundPlayer player_;
    Log log_;
    std::mutex mutex_;
    std::set<std::string> silent_;  // names already reported as unplayable
};

}  // namespace pomodoro
