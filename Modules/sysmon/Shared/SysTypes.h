#pragma once
// The system monitor's wire records, shared by the backend and the bundle. Every field is
// required both ways: a sample with a missing figure is refused whole rather than shown as 0.
#include "ZentProto/RecordCodec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sysmon {

struct DiskInfo {
    std::string name;
    std::string mount;
    std::int64_t total = 0;
    std::int64_t used = 0;
    std::int64_t percent = 0;

    bool operator==(const DiskInfo&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("name", name);
        v.required("mount", mount);
        v.required("total", total);
        v.required("used", used);
        v.required("percent", percent);
    }
};

struct SysSnapshot {
    double cpu = 0;
    std::vector<double> cores;
    std::int64_t memUsed = 0;
    std::int64_t memTotal = 0;
    std::int64_t memPercent = 0;
    std::int64_t swapUsed = 0;
    std::int64_t swapTotal = 0;
    std::vector<DiskInfo> disks;
    double netRx = 0;
    double netTx = 0;
    std::int64_t uptime = 0;

    bool operator==(const SysSnapshot&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("cpu", cpu);
        v.required("cores", cores);
        v.required("memUsed", memUsed);
        v.required("memTotal", memTotal);
        v.required("memPercent", memPercent);
        v.required("swapUsed", swapUsed);
        v.required("swapTotal", swapTotal);
        v.required("disks", disks);
        v.required("netRx", netRx);
        v.required("netTx", netTx);
        v.required("uptime", uptime);
    }
};

// One listening TCP socket of one process.
struct PortEntry {
    std::int64_t port = 0;
    std::string addr;
    std::int32_t pid = 0;
    std::string process;
    std::string cmd;
    std::string family;

    // "<pid>-<port>": one row per process and port; never written on the wire.
    std::string identity() const;

    bool operator==(const PortEntry&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("port", port);
        v.required("addr", addr);
        v.required("pid", pid);
        v.required("process", process);
        v.required("cmd", cmd);
        v.required("family", family);
    }
};

struct PidParam {
    std::int32_t pid = 0;

    bool operator==(const PidParam&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("pid", pid);
    }
};

}  // namespace sysmon
