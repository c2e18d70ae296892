#pragma once
// The sharing module's wire records, shared by the backend and the bundle.
#include "ZentProto/RecordCodec.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lanshare {

// The sharing state that lan.start, lan.stop and lan.status answer.
struct LanInfo {
    bool running = false;
    std::string url;
    std::string ip;
    std::int64_t port = 0;
    std::string dir;
    std::optional<std::string> error;  // the text of the last failed start

    // What sharing looks like while it is off.
    static LanInfo stopped() { return LanInfo{}; }

    bool operator==(const LanInfo&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("running", running);
        v.required("url", url);
        v.required("ip", ip);
        v.required("port", port);
        v.required("dir", dir);
        v.optional("error", error);
    }
};

// One entry of the access log: a page visit, a download, a preview or an upload.
struct LanLog {
    std::string time;  // local wall-clock "HH:mm:ss"
    std::string ip;
    std::string path;
    std::string kind;

    bool operator==(const LanLog&) const = default;
    std::size_t hash() const;
    template <class V>
    void fields(V& v) {
        v.required("time", time);
        v.required("ip", ip);
        v.required("path", path);
        v.required("kind", kind);
    }
};

namespace LogKind {
inline constexpr const char* visit = "访问";
inline constexpr const char* download = "下载";
inline constexpr const char* preview = "预览";
inline constexpr const char* upload = "上传";
}  // namespace LogKind

// The path a listing-page visit is logged under.
inline constexpr const char* homePagePath = "首页";

}  // namespace lanshare

template <>
struct std::hash<lanshare::LanLog> {
    std::size_t operator()(const lanshare::LanLog& log) const { return log.hash(); }
};
