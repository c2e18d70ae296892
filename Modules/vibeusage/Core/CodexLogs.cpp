#include "vibeusage/Core/CodexLogs.h"

#include "vibeusage/Core/ISOTime.h"
#include "vibeusage/Core/LogListing.h"
#include "vibeusage/Core/Saturating.h"
#include "vibeusage/Core/UsageConstants.h"

#include "ZentProto/JSONValue.h"

#include <set>

namespace vibeusage {
namespace {

using zent::JSONValue;

std::optional<std::int64_t> integerOf(const JSONValue* value) {
    if (value == nullptr) return std::nullopt;
    if (auto i = std::get_if<std::int64_t>(&value->storage())) return *i;
    if (auto d = std::get_if<double>(&value->storage())) return saturatingTrunc(*d);
    return std::nullopt;
}

bool isTokenCount(const JSONValue& object) {
    const JSONValue* type = object.get("type");
    return type != nullptr && type->stringValue() != nullptr && *type->stringValue() == "token_count";
}

// When a window resets: `resets_in_seconds` counted from the line's time, else `resets_at`
// (seconds since 1970, or a time stamp).
std::optional<std::int64_t> resetAtOf(const JSONValue& window, std::int64_t lineMs) {
    if (auto seconds = integerOf(window.get("resets_in_seconds"))) return saturatingAdd(lineMs, saturatingMul(*seconds, 1000));
    const JSONValue* at = window.get("resets_at");
    if (at == nullptr) return std::nullopt;
    if (auto seconds = integerOf(at)) return saturatingMul(*seconds, 1000);
    if (at->stringValue() != nullptr) return isoMs(*at->stringValue());
    return std::nullopt;
}

// One rate-limit window: a window without a numeric percentage leaves both fields as they were.
void readWindow(const JSONValue* window, std::int64_t lineMs, std::optional<double>& pct,
                std::optional<std::int64_t>& resetAt) {
    if (window == nullptr || window->objectValue() == nullptr) return;
    const JSONValue* used = window->get("used_percent");
    if (used == nullptr || !used->doubleValue()) return;
    pct = *used->doubleValue();
    resetAt = resetAtOf(*window, lineMs);
}

// A reported percentage holds until its window resets; one without a reset time holds for at
// most the window's length after it was written.
bool stillHolds(const std::optional<double>& pct, std::optional<std::int64_t> resetAt, std::int64_t writtenMs,
                std::int64_t windowMs, std::int64_t nowMs) {
    if (!pct) return false;
    return nowMs < resetAt.value_or(saturatingAdd(writtenMs, windowMs));
}

// Minutes left until the reset, as the tool counts them: truncated, no lower bound.
std::optional<std::int64_t> minutesLeft(std::optional<std::int64_t> resetAt, std::int64_t nowMs) {
    if (!resetAt) return std::nullopt;
    return (*resetAt - nowMs) / 60'000;
}

// What the new lines of one file hold: its last state and its events, in file order.
struct FileReading {
    std::optional<CodexLast> last;
    std::vector<Ev> events;
};

void readLine(FileReading& file, std::string_view line, std::int64_t nowMs) {
    JSONValue top;
    try {
        top = JSONValue::parse(line);
    } catch (const std::exception&) {
        return;  // a torn or foreign line: nothing to count
    }
    if (top.objectValue() == nullptr) return;
    const JSONValue* payload = top.get("payload");
    const JSONValue* event = nullptr;
    if (payload != nullptr && payload->objectValue() != nullptr && isTokenCount(*payload))
        event = payload;
    else if (isTokenCount(top))
        event = &top;
    else
        return;

    std::int64_t ts = nowMs;
    if (const JSONValue* stamp = top.get("timestamp"); stamp != nullptr && stamp->stringValue() != nullptr)
        ts = isoMs(*stamp->stringValue()).value_or(ts);

    const JSONValue* info = event->get("info");
    const JSONValue* usage = info != nullptr && info->get("total_token_usage") != nullptr
                                 ? info->get("total_token_usage")
                                 : event->get("total_token_usage");
    const std::int64_t total =
        usage != nullptr && usage->objectValue() != nullptr ? integerOf(usage->get("total_tokens")).value_or(0) : 0;

    CodexLast entry = file.last.value_or(CodexLast{});
    // The total runs up within a file; a smaller one (a resumed or rewritten session) adds
    // nothing until it passes the highest seen.
    if (total > entry.total) {
        file.events.push_back({ts, total - entry.total});
        entry.total = total;
    }
    if (const JSONValue* limits = event->get("rate_limits"); limits != nullptr && limits->objectValue() != nullptr) {
        readWindow(limits->get("primary"), ts, entry.primaryPct, entry.primaryResetAt);
        readWindow(limits->get("secondary"), ts, entry.weeklyPct, entry.weeklyResetAt);
    }
    entry.ts = ts;
    file.last = entry;
}

}  // namespace

void scanCodex(CodexState& state, const std::filesystem::path& home, const zent::Clock& clock) {
    static const Finder tokenCount("token_count");
    const std::int64_t now = clock.nowMs();
    std::vector<LogFile> files;
    state.tree.list(home / ".codex" / "sessions", home, now - weekMs, files);

    std::set<std::string> listed;
    for (const LogFile& file : files) listed.insert(file.path);
    // A file out of the listing forgets its total too: should it come back, it is read from
    // its start and its whole running total counts once more.
    std::erase_if(state.last, [&listed](const auto& entry) { return !listed.contains(entry.first); });
    state.reader.retainOnly(listed);

    // Each file's lines go on from that file's own last state, so the files are read side by
    // side and their events taken in the listing order afterwards.
    std::vector<FileReading> readings(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        if (auto known = state.last.find(files[i].path); known != state.last.end()) readings[i].last = known->second;
    state.reader.scanFiles(files, tokenCount,
                           [&](std::size_t index, std::string_view line) { readLine(readings[index], line, now); });
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (readings[i].last) state.last[files[i].path] = *readings[i].last;
        state.events.insert(state.events.end(), readings[i].events.begin(), readings[i].events.end());
    }
    dropBefore(state.events, clock.nowMs() - keepMs);
}

CodexUsage codexUsage(const CodexState& state, const zent::Clock& clock) {
    CodexUsage usage;
    if (state.last.empty()) return usage;

    const CodexLast* latest = nullptr;
    for (const auto& [path, entry] : state.last)
        if (latest == nullptr || entry.ts > latest->ts) latest = &entry;

    const std::int64_t now = clock.nowMs();
    usage.todayTokens = tokensSince(state.events, todayStartMs(now));
    usage.weekTokens = tokensSince(state.events, now - weekMs);
    const BlockFigures figures = blocks(state.events, now);
    usage.used5h = figures.current;
    // Figures the tool reported are shown only until their window resets: after that they say
    // nothing about the window now running.
    const bool primaryHolds = stillHolds(latest->primaryPct, latest->primaryResetAt, latest->ts, blockMs, now);
    if (stillHolds(latest->weeklyPct, latest->weeklyResetAt, latest->ts, weekMs, now)) {
        usage.weekPct = latest->weeklyPct;
        usage.weekResetMin = minutesLeft(latest->weeklyResetAt, now);
    }
    if (primaryHolds) {
        usage.native = true;
        usage.pct = latest->primaryPct;
        usage.resetMin = minutesLeft(latest->primaryResetAt, now);
        usage.limit5h = 0;
    } else {
        usage.limit5h = figures.peak;
        usage.pct = percentOf(figures.current, figures.peak);
        usage.resetMin = minutesUntil(figures.end, now);
    }
    usage.detected = true;
    return usage;
}

}  // namespace vibeusage
