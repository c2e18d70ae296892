/*
 * Turns an alert name into a sound file, picks an installed player for it and starts that player
 * on a detached thread. play() clamps the volume, then goes through soundFile(), playerFor() and
 * volumeArguments() to build the command line it gives to the launch hook. cannotPlay() walks the
 * same two lookups without starting anything, so its answer matches what play() would find. The
 * hooks for finding and launching programs are replaceable, and the constructor fills in those
 * left empty.
 */
#include "ZentBase/SoundPlayer.h"

#include "ZentBase/ChildProcess.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <system_error>
#include <thread>

namespace zent {
namespace {

// The alert names the bundle offers, onto the nearest freedesktop theme sound.
const std::map<std::string, std::string, std::less<>>& themeNames() {
    static const std::map<std::string, std::string, std::less<>> names = {
        {"Basso", "suspend-error"},      {"Blow", "service-logout"},      {"Bottle", "bell"},
        {"Frog", "dialog-warning"},      {"Funk", "window-question"},     {"Glass", "complete"},
        {"Hero", "alarm-clock-elapsed"}, {"Morse", "message"},            {"Ping", "dialog-information"},
        {"Pop", "device-added"},         {"Purr", "message-new-instant"}, {"Sosumi", "phone-outgoing-busy"},
        {"Submarine", "service-login"},  {"Tink", "audio-volume-change"},
    };
    return names;
}

void launchDetached(std::vector<std::string> argv, SoundPlayer::Log log) {
    // The thread owns its copies of the arguments and the log, since it may outlive the caller and
    // the player object. Exceptions derived from std::exception are caught inside, because one
    // leaving a thread function ends the whole process.
    std::thread([argv = std::move(argv), log = std::move(log)] {
        try {
            ChildOptions options;
            options.timeout = std::chrono::seconds(30);
            runChild(argv, options);
        } catch (const std::exception& failure) {
            if (log) log(std::string("无法启动 ") + argv.front() + ": " + failure.what());
        }
    }).detach();
}

}  // namespace

SoundPlayer::SoundPlayer(Options options) : options_(std::move(options)) {
    if (!options_.findProgram) options_.findProgram = [](const std::string& name) { return zent::findProgram(name); };
    if (!options_.launch) {
        // Captures a copy of the log rather than this, so the hook stays valid when the
        // SoundPlayer is moved or destroyed.
        options_.launch = [log = options_.log](std::vector<std::string> argv) { launchDetached(std::move(argv), log); };
    }
}

bool SoundPlayer::isAcceptableName(std::string_view name) {
    if (name.empty()) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    const auto length = static_cast<std::int32_t>(name.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        // U8_NEXT advances i past one code point and sets c negative on malformed UTF-8, which
        // refuses the name.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
        const auto mask = U_GET_GC_MASK(c);
        // Marks are accepted beside letters and numbers, so an accent stored as a separate
        // combining character passes. Slash, dot, space and hyphen fail: "message-new-instant" is
        // refused as a name, though "Purr" still reaches that file because the mapped stem is not
        // checked.
        if ((mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) == 0) return false;
    }
    return true;
}

std::optional<std::filesystem::path> SoundPlayer::soundFile(const std::string& name) const {
    if (!isAcceptableName(name)) return std::nullopt;
    std::vector<std::string> stems;
    if (auto mapped = themeNames().find(name); mapped != themeNames().end()) stems.push_back(mapped->second);
    stems.push_back(name);  // a theme sound asked for by its own name ("bell", "complete")
    // The folder order counts first, then the stem, then the extension. "Glass" tries
    // complete.oga, complete.ogg and complete.wav, then Glass.oga and so on, before the next
    // folder is looked at.
    for (const auto& folder : options_.soundFolders) {
        for (const std::string& stem : stems) {
            for (const char* extension : {".oga", ".ogg", ".wav"}) {
                std::error_code error;
                const std::filesystem::path file = folder / (stem + extension);
                // With the error argument, a missing or unreadable candidate counts as false
                // instead of throwing, and the search goes on.
                if (std::filesystem::is_regular_file(file, error)) return file;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> SoundPlayer::playerFor(const std::filesystem::path& file) const {
    // aplay reads only WAV; the other two read the theme's Ogg files as well.
    for (const char* player : {"paplay", "pw-play", "aplay"}) {
        // A .oga or .ogg file with only aplay installed therefore has no player, even though the
        // sound itself was found.
        if (std::string_view(player) == "aplay" && file.extension() != ".wav") continue;
        if (auto program = options_.findProgram(player)) return program;
    }
    return std::nullopt;
}

std::optional<std::string> SoundPlayer::cannotPlay(const std::string& name) const {
    auto file = soundFile(name);
    if (!file) return "没有声音文件(需要 freedesktop 声音主题 sound-theme-freedesktop)";
    if (!playerFor(*file)) return "没有可用的播放器(paplay、pw-play 或 aplay)";
    return std::nullopt;
}

namespace {

// The player's own volume option; none at full loudness, so the plain command line stays as it was.
std::vector<std::string> volumeArguments(const std::filesystem::path& player, int percent) {
    if (percent >= 100) return {};
    const std::string program = player.filename().string();
    // paplay takes an integer where 65536 is full loudness, so 50 percent becomes 32768. The
    // product is formed before the division, as percent / 100 alone would be 0 for every value
    // below 100.
    if (program == "paplay") return {"--volume=" + std::to_string(percent * 65536 / 100)};
    if (program == "pw-play") {
        // pw-play takes a fraction instead: 50 percent becomes "0.50". With percent between 1 and
        // 99 the text fits the buffer easily.
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", percent / 100.0);
        return {std::string("--volume=") + text};
    }
    return {};
}

}  // namespace

void SoundPlayer::play(const std::string& name, int volumePercent) const {
    // A negative volume becomes 0 and plays nothing, without any lookup; 150 becomes 100 and adds
    // no volume option.
    volumePercent = std::clamp(volumePercent, 0, 100);
    if (volumePercent == 0) return;
    // soundFile() would refuse such a name too, but the branch below would then put it in the log;
    // here it is dropped silently.
    if (!isAcceptableName(name)) return;
    auto file = soundFile(name);
    if (!file) {
        if (options_.log) options_.log("没有声音文件可播放 " + name + ",跳过");
        return;
    }
    if (auto program = playerFor(*file)) {
        std::vector<std::string> argv{program->string()};
        // The volume option goes between the program and the file, so the file stays the last
        // argument.
        for (std::string& argument : volumeArguments(*program, volumePercent)) argv.push_back(std::move(argument));
        argv.push_back(file->string());
        options_.launch(std::move(argv));
        return;
    }
    if (options_.log) options_.log("没有可用的播放器 (paplay, pw-play, aplay),声音 " + name + " 跳过");
}

}  // namespace zent
