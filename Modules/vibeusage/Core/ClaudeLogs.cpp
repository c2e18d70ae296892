#include "vibeusage/Core/ClaudeLogs.h"

#include "vibeusage/Core/ISOTime.h"
#include "vibeusage/Core/LogListing.h"
#include "vibeusage/Core/ObjectSlice.h"
#include "vibeusage/Core/Saturating.h"
#include "vibeusage/Core/UsageConstants.h"

#include "ZentProto/JSONValue.h"

#include <cmath>
#include <functional>
#include <set>
#include <unordered_set>

namespace vibeusage {
namespace {

// A count's integer part. The tool writes plain integers; anything else is tolerated the way
// a loose number reading would take it (true as 1), and text or objects count nothing.
std::int64_t countOf(const zent::JSONValue* value) {
    if (value == nullptr) return 0;
    if (auto i = std::get_if<std::int64_t>(&value->storage())) return *i;
    if (auto d = std::get_if<double>(&value->storage())) return saturatingTrunc(*d);
    if (auto b = value->boolValue()) return *b ? 1 : 0;
    return 0;
}

// The four counts of a usage object written the plain way the tool writes it: no spaces, ASCII
// keys and strings without escapes, counts as plain integers, nested objects of the same kind.
// Such an object reads the same with any JSON parser; anything else is left to the general one
// (none here), which also decides what a repeated key means.
class PlainUsage {
public:
    static std::optional<std::int64_t> tokens(std::string_view object) {
        PlainUsage reader(object);
        if (!reader.object(0) || reader.at_ != object.size()) return std::nullopt;
        return reader.tokens_;
    }

private:
    explicit PlainUsage(std::string_view text) : s_(text) {}

    bool peek(char c) const { return at_ < s_.size() && s_[at_] == c; }

    // The contents of a string of printable ASCII without escapes.
    std::optional<std::string_view> string() {
        if (!peek('"')) return std::nullopt;
        const std::size_t start = ++at_;
        for (; at_ < s_.size(); ++at_) {
            const auto c = static_cast<unsigned char>(s_[at_]);
            if (c == '"') return s_.substr(start, at_++ - start);
            if (c < 0x20 || c >= 0x7F || c == '\\') return std::nullopt;
        }
        return std::nullopt;
    }

    // 0 or up to 18 digits without a leading zero: always an exact 64-bit integer.
    std::optional<std::int64_t> integer() {
        const std::size_t start = at_;
        std::int64_t value = 0;
        for (; at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9'; ++at_)
            if (at_ - start < 18) value = value * 10 + (s_[at_] - '0');
        const std::size_t digits = at_ - start;
        if (digits == 0 || digits > 18 || (digits > 1 && s_[start] == '0')) return std::nullopt;
        if (at_ < s_.size() && (s_[at_] == '.' || s_[at_] == 'e' || s_[at_] == 'E')) return std::nullopt;
        return value;
    }

    bool object(int depth) {
        if (depth > 3 || !peek('{')) return false;
        ++at_;
        std::string_view keys[16];
        std::size_t count = 0;
        if (peek('}')) {
            ++at_;
            return true;
        }
        for (;;) {
            const auto key = string();
            if (!key || !peek(':') || count == std::size(keys)) return false;
            ++at_;
            for (std::size_t k = 0; k < count; ++k)
                if (keys[k] == *key) return false;  // a repeated key: the general parser decides
            keys[count++] = *key;
            if (peek('"')) {
                if (!string()) return false;
            } else if (peek('{')) {
                if (!object(depth + 1)) return false;
            } else {
                const auto value = integer();
                if (!value) return false;
                if (depth == 0 && isCount(*key)) tokens_ = saturatingAdd(tokens_, *value);
            }
            if (peek('}')) {
                ++at_;
                return true;
            }
            if (!peek(',')) return false;
            ++at_;
        }
    }

    static bool isCount(std::string_view key) {
        return key == "input_tokens" || key == "output_tokens" || key == "cache_creation_input_tokens" ||
               key == "cache_read_input_tokens";
    }

    std::string_view s_;
    std::size_t at_ = 0;
    std::int64_t tokens_ = 0;
};

}  // namespace

std::optional<std::int64_t> plainUsageTokens(std::string_view object) { return PlainUsage::tokens(object); }

std::optional<std::int64_t> parsedUsageTokens(std::string_view object) {
    zent::JSONValue usage;
    try {
        usage = zent::JSONValue::parse(object);
    } catch (const std::exception&) {
        return std::nullopt;  // a cut or garbled usage object: the line simply has no event
    }
    if (usage.objectValue() == nullptr) return std::nullopt;
    std::int64_t tokens = 0;
    for (const char* key : {"input_tokens", "output_tokens", "cache_creation_input_tokens", "cache_read_input_tokens"})
        tokens = saturatingAdd(tokens, countOf(usage.get(key)));
    return tokens;
}

namespace {

bool isCounted(const ClaudeState& state, std::uint64_t key, std::int64_t cutoff) {
    const auto it = state.counted.find(key);
    return it != state.counted.end() && it->second >= cutoff;
}

}  // namespace

std::optional<std::int64_t> usageTokens(std::string_view object) {
    if (auto plain = plainUsageTokens(object)) return plain;
    return parsedUsageTokens(object);
}

std::optional<Ev> claudeEvent(std::string_view line, std::int64_t nowMs) {
    auto usageAt = usageKey().lastIndex(line);
    if (!usageAt) return std::nullopt;
    auto object = objectSlice(line, *usageAt + usageKey().size() - 1);
    if (!object) return std::nullopt;
    const auto tokens = usageTokens(*object);
    if (!tokens || *tokens <= 0) return std::nullopt;

    std::int64_t ts = nowMs;
    if (auto stampAt = timestampKey().lastIndex(line)) {
        std::string_view value = line.substr(*stampAt + timestampKey().size());
        value = value.substr(0, value.find('"'));
        // The general parser reads text; bytes that are not UTF-8 cannot form a valid stamp
        // anyway, so they need no repair before it refuses them.
        if (auto fast = fastISOms(value))
            ts = *fast;
        else if (auto general = isoMs(value))
            ts = *general;
    }
    return Ev{ts, *tokens};
}

std::optional<std::uint64_t> claudeMessageKey(std::string_view line) {
    const std::size_t open = line.find('{');
    if (open == std::string_view::npos) return std::nullopt;
    const std::string_view top = line.substr(open);
    // Both members in one pass over the line, which is mostly the message's text.
    static constexpr std::string_view keys[] = {"requestId", "message"};
    std::optional<std::string_view> values[2];
    memberValues(top, keys, values);
    const auto requestId = plainString(values[0]);
    if (!requestId || requestId->empty()) return std::nullopt;
    const auto& message = values[1];
    if (!message) return std::nullopt;
    const auto messageId = plainStringMember(*message, "id");
    if (!messageId || messageId->empty()) return std::nullopt;
    const std::hash<std::string_view> hash;
    // 64 bits: a collision among the few hundred thousand messages of two weeks is not a concern.
    return hash(*messageId) * 0x9E3779B97F4A7C15ULL ^ hash(*requestId);
}

void scanClaude(ClaudeState& state, const std::filesystem::path& home, const zent::Clock& clock) {
    const std::filesystem::path root = home / ".claude" / "projects";
    const std::int64_t cutoff = clock.nowMs() - keepMs;

    // Sessions sit one folder down, sub-agents' logs deeper: every log below the root counts.
    // Without the folder nothing is read and nothing pruned: held events keep their figures.
    std::vector<LogFile> files;
    if (!state.tree.list(root, home, cutoff, files)) return;
    std::set<std::string> listed;
    for (const LogFile& file : files) listed.insert(file.path);
    // A file out of range is read again from its start should it come back.
    state.reader.retainOnly(listed);
    if (!files.empty()) state.seenAny = true;

    // The files are read side by side, each into its own list; the lists are then taken in the
    // listing order, so the reply that counts is the one a file-by-file pass would count.
    struct Candidate {
        std::optional<std::uint64_t> key;
        Ev event;
    };
    std::vector<std::vector<Candidate>> found(files.size());
    std::vector<std::unordered_set<std::uint64_t>> seenIn(files.size());
    const std::int64_t now = clock.nowMs();
    state.reader.scanFiles(files, usageKey(), [&](std::size_t index, std::string_view line) {
        // A reply seen before needs no parsing at all. `counted` is only read while files are read.
        const auto key = claudeMessageKey(line);
        if (key && (isCounted(state, *key, cutoff) || seenIn[index].contains(*key))) return;
        auto event = claudeEvent(line, now);
        // An event before the cutoff would be dropped below; its key is not needed either.
        if (!event || event->ts < cutoff) return;
        if (key) seenIn[index].insert(*key);
        found[index].push_back({key, *event});
    }, [&seenIn](std::size_t index) { std::unordered_set<std::uint64_t>().swap(seenIn[index]); });
    const std::size_t held = state.events.size();
    for (const std::vector<Candidate>& candidates : found)
        for (const Candidate& candidate : candidates) {
            if (candidate.key) {
                if (isCounted(state, *candidate.key, cutoff)) continue;
                state.counted.insert_or_assign(*candidate.key, candidate.event.ts);
            }
            state.events.push_back(candidate.event);
        }
    mergeInTimeOrder(state.events, held);
    dropBefore(state.events, cutoff);
    // A key older than the cutoff counts as gone already; going through them all is left to
    // once an hour, so that a scan with nothing new costs little however much is held.
    if (cutoff - state.countedPrunedAt >= hourMs) {
        std::erase_if(state.counted, [cutoff](const auto& entry) { return entry.second < cutoff; });
        state.countedPrunedAt = cutoff;
    }
}

ClaudeUsage claudeUsage(const ClaudeState& state, const UsageConfig& config, const zent::Clock& clock) {
    ClaudeUsage usage;
    if (!state.seenAny && state.events.empty()) return usage;

    const std::int64_t now = clock.nowMs();
    usage.week = tokensSince(state.events, now - weekMs);
    usage.today = tokensSince(state.events, todayStartMs(now));
    const BlockFigures figures = blocks(state.events, now);
    usage.autoLimit = config.claudeLimit == 0;
    const std::int64_t limit = usage.autoLimit ? figures.peak : config.claudeLimit;
    usage.pct = percentOf(figures.current, limit);
    usage.resetMin = minutesUntil(figures.end, now);
    usage.detected = true;
    usage.used5h = figures.current;
    usage.limit5h = limit;
    return usage;
}

}  // namespace vibeusage
