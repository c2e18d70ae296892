#include "lanshare/Core/Lan.h"

#include "lanshare/Core/LocalAddress.h"

#include <optional>
#include <system_error>
#include <thread>

namespace lanshare {
namespace {

std::filesystem::path defaultShareDir(const std::filesystem::path& dataDir) {
    std::string text = dataDir.string();
    while (text.size() > 1 && text.ends_with('/')) text.pop_back();
    return std::filesystem::path(text).parent_path().parent_path() / "share";
}

std::string folderPath(const std::filesystem::path& folder) {
    std::string text = std::filesystem::absolute(folder).string();
    while (text.size() > 1 && text.ends_with('/')) text.pop_back();
    return text;
}

}  // namespace

// A stop waiting for its time on a thread of its own. It is never joined: cancelling only wakes
// it, so a start or stop never waits for it while it waits for them.
struct Lan::AutoStop {
    std::mutex mutex;
    std::condition_variable wake;
    bool cancelled = false;

    void cancel() {
        std::lock_guard guard(mutex);
        cancelled = true;
        wake.notify_all();
    }
};

Lan::Lan(LanCfg cfg, const std::filesystem::path& dataDir, Options options)
    : options_(std::move(options)), defaultDir_(defaultShareDir(dataDir)), cfg_(std::move(cfg)) {
    if (!options_.localIP) options_.localIP = [] { return localIP(); };
}

// The server's thread may be inside log() when the last owner goes; it is stopped outside mutex_.
Lan::~Lan() {
    if (autoStop_) autoStop_->cancel();
    takeServer().reset();
}

void Lan::armAutoStop(std::int64_t minutes) {
    if (autoStop_) autoStop_->cancel();
    autoStop_.reset();
    if (minutes <= 0) return;
    auto pending = std::make_shared<AutoStop>();
    autoStop_ = pending;
    const auto deadline = std::chrono::steady_clock::now() + options_.autoStopMinute * minutes;
    std::weak_ptr<Lan> weak = weak_from_this();
    const std::uint64_t session = session_;
    std::thread([pending, deadline, weak, session] {
        {
            std::unique_lock lock(pending->mutex);
            if (pending->wake.wait_until(lock, deadline, [&] { return pending->cancelled; })) return;
        }
        if (auto lan = weak.lock()) lan->autoStopExpired(session);
    }).detach();
}

void Lan::autoStopExpired(std::uint64_t session) {
    {
        std::lock_guard held(lifecycle_);
        // A restart since then set up a session of its own, with its own time.
        if (session != session_ || !info().running) return;
        stopWhileHeld();
    }
    if (options_.stoppedByTimer) options_.stoppedByTimer();
}

void Lan::stopWhileHeld() {
    if (autoStop_) autoStop_->cancel();
    autoStop_.reset();
    takeServer().reset();
}

std::string Lan::portErrorText(std::int64_t port) {
    return "端口 " + std::to_string(port) + " 无法使用(可能被占用),可在设置里换端口或用随机端口";
}

std::unique_ptr<HTTPServer> Lan::takeServer() {
    std::lock_guard guard(mutex_);
    info_ = LanInfo::stopped();
    return std::move(server_);
}

LanInfo Lan::start() {
    std::lock_guard held(lifecycle_);
    return startWhileHeld();
}

LanInfo Lan::startWhileHeld() {
    // Destroyed before the log is emptied, so that no late entry of the old server survives.
    stopWhileHeld();
    ++session_;
    LanCfg cfg;
    {
        std::lock_guard guard(mutex_);
        logs_.clear();
        cfg = cfg_;
    }
    const std::string folder = shareDir();
    std::error_code ignored;  // a folder that cannot be made shows as an empty listing
    std::filesystem::create_directories(folder, ignored);

    std::weak_ptr<Lan> weak = weak_from_this();
    auto onLog = [weak](const LanLog& entry) {
        if (auto lan = weak.lock()) lan->log(entry);
    };
    std::unique_ptr<HTTPServer> server;
    std::uint16_t port = 0;
    try {
        HTTPServerOptions serverOptions = options_.server;
        serverOptions.features = cfg.features();
        server = std::make_unique<HTTPServer>(cfg.listenPort(), folder, onLog, std::move(serverOptions));
        port = server->start();
    } catch (const std::system_error& error) {
        server.reset();
        std::lock_guard guard(mutex_);
        // The text names the configured port even when any port was asked for: it is what the
        // user can change.
        info_.error = portErrorText(cfg.port);
        if (options_.server.diagnostics) options_.server.diagnostics(std::string("无法监听端口:") + error.what());
        return info_;
    }

    const std::string ip = options_.localIP();
    std::lock_guard guard(mutex_);
    server_ = std::move(server);
    info_ = LanInfo{true, "http://" + ip + ":" + std::to_string(port), ip, port, folder, std::nullopt};
    armAutoStop(cfg.autoStopMin);
    return info_;
}

LanInfo Lan::stop() {
    std::lock_guard held(lifecycle_);
    stopWhileHeld();
    return info();
}

bool Lan::wake() {
    std::lock_guard held(lifecycle_);
    std::string ip;
    {
        std::lock_guard guard(mutex_);
        if (!info_.running) return false;
        ip = info_.ip;
    }
    if (options_.localIP() == ip) return false;
    startWhileHeld();
    return true;
}

LanInfo Lan::info() const {
    std::lock_guard guard(mutex_);
    return info_;
}

std::vector<LanLog> Lan::logs() const {
    std::lock_guard guard(mutex_);
    return std::vector<LanLog>(logs_.size() > maxLogs ? logs_.end() - maxLogs : logs_.begin(), logs_.end());
}

void Lan::clearLogs() {
    std::lock_guard guard(mutex_);
    logs_.clear();
}

void Lan::log(LanLog entry) {
    std::optional<LanLog> upload;
    if (entry.kind == LogKind::upload) upload = entry;
    {
        std::lock_guard guard(mutex_);
        logs_.push_back(std::move(entry));
        // Trimmed in bulk: dropping the oldest on every request would move all the others each time.
        if (logs_.size() >= 2 * maxLogs) logs_.erase(logs_.begin(), logs_.end() - maxLogs);
    }
    if (upload && options_.uploaded) options_.uploaded(*upload);
}

void Lan::setCfg(LanCfg cfg) {
    std::lock_guard guard(mutex_);
    cfg_ = std::move(cfg);
}

std::string Lan::shareDir() const {
    std::string dir;
    {
        std::lock_guard guard(mutex_);
        dir = cfg_.dir;
    }
    return folderPath(dir.empty() ? defaultDir_ : std::filesystem::path(dir));
}

}  // namespace lanshare
