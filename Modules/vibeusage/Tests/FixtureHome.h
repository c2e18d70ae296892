#pragma once
// A throw-away home folder holding fixture log trees, removed afterwards.
#include "vibeusage/Core/ISOTime.h"
#include "vibeusage/Core/UsageConstants.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace vibeusage::testing {

class FixtureHome {
public:
    FixtureHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vibeusage-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
        path_ = pattern;
    }
    ~FixtureHome() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    FixtureHome(const FixtureHome&) = delete;
    FixtureHome& operator=(const FixtureHome&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& relative) const { return path_ / relative; }

    // Writes (or with `append`, extends) a file below the home, creating its folders.
    std::filesystem::path put(const std::string& relative, const std::string& bytes, bool append = false) const {
        const std::filesystem::path file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, append ? std::ios::binary | std::ios::app : std::ios::binary) << bytes;
        return file;
    }
    std::filesystem::path append(const std::string& relative, const std::string& bytes) const {
        return put(relative, bytes, true);
    }
    void truncate(const std::string& relative, std::uintmax_t size) const {
        std::filesystem::resize_file(path_ / relative, size);
    }
    // Sets the modification time, in ms since 1970.
    void touch(const std::string& relative, std::int64_t mtimeMs) const {
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = mtimeMs / 1000;
        times[0].tv_nsec = times[1].tv_nsec = (mtimeMs % 1000) * 1'000'000;
        if (::utimensat(AT_FDCWD, (path_ / relative).c_str(), times, 0) != 0)
            throw std::system_error(errno, std::generic_category(), "utimensat");
    }
    std::string read(const std::string& relative) const {
        std::ifstream in(path_ / relative, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

private:
    std::filesystem::path path_;
};

inline std::int64_t wallNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// "2025-01-15T10:30:00.123Z" for a time in ms since 1970.
inline std::string isoText(std::int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
    return text;
}

// One Claude Code assistant entry as the tool writes it (one line, with its line feed).
inline std::string claudeLine(std::int64_t ms, std::int64_t input, std::int64_t output = 0, std::int64_t cacheWrite = 0,
                              std::int64_t cacheRead = 0) {
    return "{\"type\":\"assistant\",\"timestamp\":\"" + isoText(ms) +
           "\",\"message\":{\"role\":\"assistant\",\"content\":[{\"type\":\"text\",\"text\":\"ok {\\\"}\"}],"
           "\"usage\":{\"input_tokens\":" + std::to_string(input) + ",\"output_tokens\":" + std::to_string(output) +
           ",\"cache_creation_input_tokens\":" + std::to_string(cacheWrite) +
           ",\"cache_read_input_tokens\":" + std::to_string(cacheRead) + ",\"service_tier\":\"standard\"}}}\n";
}

// One line of a Claude Code reply as the tool streams it: the message's id and the request's
// id identify the reply on every line it is written on, and in a resumed session's copy.
inline std::string claudeReplyLine(std::int64_t ms, const std::string& messageId, const std::string& requestId,
                                   std::int64_t input, std::int64_t output = 0) {
    return "{\"parentUuid\":\"p\",\"type\":\"assistant\",\"message\":{\"model\":\"m\",\"id\":\"" + messageId +
           "\",\"type\":\"message\",\"role\":\"assistant\",\"content\":[{\"type\":\"tool_use\",\"id\":\"toolu_1\","
           "\"input\":{\"command\":\"echo \\\"}\\\"\"}}],\"usage\":{\"input_tokens\":" + std::to_string(input) +
           ",\"output_tokens\":" + std::to_string(output) + "}},\"requestId\":\"" + requestId +
           "\",\"uuid\":\"u\",\"timestamp\":\"" + isoText(ms) + "\"}\n";
}

// One Codex CLI token-count entry; `rateLimits` is the raw JSON of rate_limits or empty.
inline std::string codexLine(std::int64_t ms, std::int64_t total, const std::string& rateLimits = "") {
    std::string payload = "{\"type\":\"token_count\",\"info\":{\"total_token_usage\":{\"total_tokens\":" +
                          std::to_string(total) + "}}";
    if (!rateLimits.empty()) payload += ",\"rate_limits\":" + rateLimits;
    payload += "}";
    return "{\"timestamp\":\"" + isoText(ms) + "\",\"type\":\"event_msg\",\"payload\":" + payload + "}\n";
}

// The day the log fixtures are written on, and a time of it (UTC).
inline std::int64_t at(int hour, int minute) {
    static const std::int64_t day = *isoMs("2025-01-15T00:00:00Z");
    return day + hour * hourMs + minute * 60'000;
}

}  // namespace vibeusage::testing
