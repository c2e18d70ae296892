/*
 * Keeps the config, the timer and the history as JSON files in one folder. Each file is loaded on
 * its own, so a damaged one costs only its own contents, and its name is noted in bad_. The next
 * save under that name first renames the damaged file and only then replaces it. Read and write
 * errors end as log messages, if a log was given, and the caller carries on.
 */
#include "pomodoro/Core/PomoStore.h"

#include "pomodoro/Core/PomoLimits.h"

#include "ZentBase/AtomicWrite.h"
#include "ZentProto/RecordCodec.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace pomodoro {
namespace {

const std::string configFile = "config.json";
const std::string taskFile = "task.json";
const std::string historyFile = "history.json";

}  // namespace

PomoStore::PomoStore(std::filesystem::path dir, Log log) : dir_(std::move(dir)), log_(std::move(log)) {}

void PomoStore::report(const std::string& message) const {
    if (log_) log_(message);
}

template <class T>
std::optional<T> PomoStore::read(const std::string& name) {
    std::filesystem::path path = dir_ / name;
    std::error_code missing;
    if (!std::filesystem::exists(path, missing)) return std::nullopt;  // a fresh folder: nothing to keep
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("无法打开");
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return zent::decodeJSON<T>(bytes.str());
    } catch (const std::exception& error) {
        // Only remembered here: loading leaves the damaged file where it is until a save needs its
        // place.
        bad_.insert(name);
        report(name + " 无法读取,按空白处理,下次写入前另存为 " + name + ".bad:" + error.what());
        return std::nullopt;
    }
}

PomoStore::Contents PomoStore::load() {
    Contents contents;
    if (auto config = read<PomoConfig>(configFile)) contents.config = limits::clamped(*config);
    if (auto timer = read<PomoTimer>(taskFile)) contents.timer = limits::clamped(*timer);
    if (auto history = read<std::vector<PomoHistoryItem>>(historyFile)) contents.history = std::move(*history);
    return contents;
}

void PomoStore::moveAsideIfBad(const std::string& name) {
    // Names enter bad_ only through a failed read, so ordinary saves return here.
    if (!bad_.contains(name)) return;
    std::error_code error;
    std::filesystem::rename(dir_ / name, dir_ / (name + ".bad"), error);
    // Gone already (removed by hand) is fine; any other failure keeps the file from being replaced.
    if (error && error != std::errc::no_such_file_or_directory)
        throw std::system_error(error, name + " 无法另存");
    // Reached only once the old file is out of the way; after a failed rename the name stays, so
    // the next save tries again.
    bad_.erase(name);
}

template <class T>
void PomoStore::write(const std::string& name, const T& value) {
    try {
        // Encoded before the move, so a value that fails to encode leaves the files untouched.
        std::string bytes = zent::encodeJSON(value, {.pretty = true});
        moveAsideIfBad(name);
        zent::atomicWrite(bytes, dir_ / name);
    } catch (const std::exception& error) {
        // The state in memory stays right; the next successful write brings the file in line.
        report(name + " 写入失败:" + error.what());
    }
}

void PomoStore::saveConfig(const PomoConfig& config) {
    write(configFile, config);
}

void PomoStore::saveTimer(const std::optional<PomoTimer>& timer) {
    if (timer) {
        write(taskFile, *timer);
        return;
    }
    // Clearing the timer still keeps a damaged task.json as task.json.bad; if that rename fails,
    // the return spares the file from the removal below.
    try {
        moveAsideIfBad(taskFile);
    } catch (const std::exception& error) {
        report(std::string(error.what()));
        return;
    }
    std::error_code ignored;  // a file that is already gone is what we want
    std::filesystem::remove(dir_ / taskFile, ignored);
}

void PomoStore::saveHistory(const std::vector<PomoHistoryItem>& history) {
    write(historyFile, history);
}

}  // namespace pomodoro
