#pragma once
// The usage module's records: what the backend answers, what the bundle sends, and the
// backend's config.json.
#include "ZentProto/RecordCodec.h"

#include <cstdint>
#include <optional>

namespace vibeusage {

// The alert settings; also the whole of config.json.
struct UsageConfig {
    std::int64_t threshold = 85;
    bool notify = true;
    std::int64_t claudeLimit = 0;  // 0: the limit is estimated from past blocks

    bool operator==(const UsageConfig&) const = default;
    template <class V>
    void fields(V& v) {
        v.defaulted("threshold", threshold, 85);
        v.defaulted("notify", notify, true);
        v.defaulted("claudeLimit", claudeLimit, 0);
    }
};

// usage.setConfig: an absent field leaves that setting alone.
struct UsageConfigPatch {
    std::optional<std::int64_t> threshold;
    std::optional<bool> notify;
    std::optional<std::int64_t> claudeLimit;

    template <class V>
    void fields(V& v) {
        v.optional("threshold", threshold);
        v.optional("notify", notify);
        v.optional("claudeLimit", claudeLimit);
    }
};

struct ClaudeUsage {
    bool detected = false;
    std::int64_t used5h = 0;
    std::int64_t limit5h = 0;
    bool autoLimit = false;
    std::optional<double> pct;
    std::int64_t today = 0;
    std::int64_t week = 0;
    std::optional<std::int64_t> resetMin;

    bool operator==(const ClaudeUsage&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("detected", detected);
        v.required("used5h", used5h);
        v.required("limit5h", limit5h);
        v.required("autoLimit", autoLimit);
        v.optional("pct", pct);
        v.required("today", today);
        v.required("week", week);
        v.optional("resetMin", resetMin);
    }
};

struct CodexUsage {
    bool detected = false;
    std::optional<double> pct;
    bool native = false;  // the percentages are the tool's own rate-limit figures
    std::optional<std::int64_t> resetMin;
    std::optional<double> weekPct;
    std::optional<std::int64_t> weekResetMin;
    std::int64_t used5h = 0;
    std::int64_t limit5h = 0;
    std::int64_t todayTokens = 0;
    std::int64_t weekTokens = 0;

    bool operator==(const CodexUsage&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("detected", detected);
        v.optional("pct", pct);
        v.required("native", native);
        v.optional("resetMin", resetMin);
        v.optional("weekPct", weekPct);
        v.optional("weekResetMin", weekResetMin);
        v.required("used5h", used5h);
        v.required("limit5h", limit5h);
        v.required("todayTokens", todayTokens);
        v.required("weekTokens", weekTokens);
    }
};

// usage.snapshot and usage.refresh.
struct UsageSnapshot {
    ClaudeUsage claude;
    CodexUsage codex;
    UsageConfig config;
    std::int64_t updatedAt = 0;  // ms since 1970; 0 before the first scan

    bool operator==(const UsageSnapshot&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("claude", claude);
        v.required("codex", codex);
        v.required("config", config);
        v.required("updatedAt", updatedAt);
    }
};

}  // namespace vibeusage
