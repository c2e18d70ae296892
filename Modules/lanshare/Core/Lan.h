#pragma once
// The sharing state of the backend: the running server, what the methods report about it, the
// access log and the latest settings. Its operations may be called from any request thread.
#include "lanshare/Core/HTTPServer.h"
#include "lanshare/Core/LanCfg.h"
#include "lanshare/Shared/LanTypes.h"

#include "ZentBase/Clock.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace lanshare {

struct LanOptions {
    std::function<std::string()> localIP;  // the address of the link; the machine's when empty
    HTTPServerOptions server;
    // Told when sharing stopped by itself (the auto-stop time ran out), from a thread of its own.
    std::function<void()> stoppedByTimer;
    // Told of each file a browser uploaded, from the server's thread.
    std::function<void(const LanLog&)> uploaded;
    // How long one minute of the auto-stop setting lasts; tests shorten it.
    std::chrono::milliseconds autoStopMinute{60000};
};

class Lan : public std::enable_shared_from_this<Lan> {
public:
    static constexpr std::size_t maxLogs = 500;
    using Options = LanOptions;

    // Create with std::make_shared: the server's log callback holds the Lan weakly.
    Lan(LanCfg cfg, const std::filesystem::path& dataDir, Options options = {});
    ~Lan();

    // (Re)starts sharing and empties the log. A port that cannot be listened on is no error of
    // the call: the answer is stopped and carries the reason for the user.
    LanInfo start();
    // Stops sharing; the log stays.
    LanInfo stop();
    // When sharing runs and the machine's address has changed (a new network after sleep), a
    // restart so that the link is right again; true when it restarted.
    bool wake();

    LanInfo info() const;
    std::vector<LanLog> logs() const;
    void clearLogs();
    void log(LanLog entry);
    void setCfg(LanCfg cfg);

    // The folder a start would share now: the settings' dir, else "share" two levels above
    // the data folder. Not created here.
    std::string shareDir() const;

    static std::string portErrorText(std::int64_t port);

private:
    struct AutoStop;

    LanInfo startWhileHeld();
    void stopWhileHeld();
    // Arms (or, for 0 minutes, only cancels) the stop of the session just started.
    void armAutoStop(std::int64_t minutes);
    void autoStopExpired(std::uint64_t session);
    std::unique_ptr<HTTPServer> takeServer();

    Options options_;
    std::filesystem::path defaultDir_;

    // Held through a whole start or stop, so that a stop that arrives during a start waits for
    // it and then really stops. Never held by the server's thread.
    std::mutex lifecycle_;
    // Guards the fields below, briefly; the server's thread takes it to log.
    mutable std::mutex mutex_;
    std::unique_ptr<HTTPServer> server_;
    std::shared_ptr<AutoStop> autoStop_;  // the pending stop of the running session, if any
    std::uint64_t session_ = 0;  // counts the starts, so a stop meant for an earlier one does nothing
    LanInfo info_;
    std::vector<LanLog> logs_;
    LanCfg cfg_;
};

}  // namespace lanshare
