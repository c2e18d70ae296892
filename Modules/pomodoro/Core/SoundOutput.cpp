/*
 * Asks the player first whether a name can sound, then plays it or logs the reason once per name.
 */
#include "pomodoro/Core/SoundOutput.h"

namespace pomodoro {

SoundOutput::SoundOutput(zent::SoundPlayer::Options options, Log log) : player_(std::move(options)), log_(std::move(log)) {}

void SoundOutput::play(const std::string& name, int volumePercent) {
    if (auto why = player_.cannotPlay(name)) {
        std::lock_guard guard(mutex_);
        // insert yields true only when the name is new.
        if (silent_.insert(name).second && log_) log_("声音 " + name + " 无法播放:" + *why);
        return;
    }
    player_.play(name, volumePercent);
}

}  // namespace pomodoro
