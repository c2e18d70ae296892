// A backend that exists only for tests: each method exercises one path of the runtime.
// ZENT_TEST_SETUP_DELAY_MS delays the setup, so that requests pile up in the backlog.
#include "ZentBase/Base64.h"
#include "ZentModuleRuntime/ModuleRuntime.h"
#include "ZentModuleRuntime/PeriodicTask.h"
#include "ZentVersion.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <cstdlib>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

struct AddParams {
    std::int64_t a = 0;
    std::int64_t b = 0;
    template <class V>
    void fields(V& v) {
        v.required("a", a);
        v.required("b", b);
    }
};

struct AddResult {
    std::int64_t sum = 0;
    template <class V>
    void fields(V& v) {
        v.required("sum", sum);
    }
};

struct CallHostParams {
    std::string method;
    zent::JSONValue params;
    double timeout = 10.0;
    template <class V>
    void fields(V& v) {
        v.required("method", method);
        v.defaulted("params", params, zent::JSONValue(zent::JSONObject()));
        v.defaulted("timeout", timeout, 10.0);
    }
};

std::mutex settingsMutex;
zent::JSONValue lastSettings;

zent::JSONValue errorObject(const zent::RPCError& error) {
    return zent::JSONValue::object({{"error", zent::encode(error)}});
}

}  // namespace

int main() {
    zent::ModuleRuntime::run("testmod", zent::moduleVersion, [](zent::Context& context) {
        if (const char* delay = std::getenv("ZENT_TEST_SETUP_DELAY_MS"))
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
        {
            std::lock_guard guard(settingsMutex);
            lastSettings = context.hello.settings;
        }
        context.host->log("ready");
        // ZENT_TEST_LAST_WORDS names a file the orderly end writes "ended" into; with
        // ZENT_TEST_LAST_WORDS_HANG set, that work never returns.
        if (const char* lastWords = std::getenv("ZENT_TEST_LAST_WORDS"))
            context.atOrderlyEnd = [file = std::string(lastWords), hang = std::getenv("ZENT_TEST_LAST_WORDS_HANG") != nullptr] {
                std::ofstream(file) << "ended";
                while (hang) ::pause();
            };

        zent::Router router;
        router.on("mod.wake", [](const zent::JSONValue&, zent::HostLink&) { return zent::JSONValue(); });
        router.on("mod.settingsChanged", [](const zent::JSONValue& params, zent::HostLink& host) {
            std::lock_guard guard(settingsMutex);
            lastSettings = params;
            host.emit("settingsSeen", params);
            return zent::JSONValue();
        });
        router.on("test.settings", [](const zent::JSONValue&, zent::HostLink&) {
            std::lock_guard guard(settingsMutex);
            return lastSettings;
        });
        router.on("test.dataDir", [dir = context.dataDirectory().string()](const zent::JSONValue&, zent::HostLink&) {
            return zent::JSONValue(dir);
        });
        router.on("test.echo", [](const zent::JSONValue& params, zent::HostLink&) { return params; });
        router.on<AddParams>("test.add", [](const AddParams& p, zent::HostLink&) { return AddResult{p.a + p.b}; });
        router.on("test.sleep", [](const zent::JSONValue& params, zent::HostLink&) {
            std::int64_t ms = params.get("ms") ? params.get("ms")->intValue().value_or(0) : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return zent::JSONValue("slept");
        });
        router.on("test.fail", [](const zent::JSONValue& params, zent::HostLink&) -> zent::JSONValue {
            throw zent::decode<zent::RPCError>(params);
        });
        router.on("test.throw", [](const zent::JSONValue&, zent::HostLink&) -> zent::JSONValue {
            throw std::runtime_error("boom");
        });
        router.on("test.nan", [](const zent::JSONValue&, zent::HostLink&) {
            return zent::JSONValue(std::numeric_limits<double>::quiet_NaN());
        });
        router.on<CallHostParams>("test.callHost", [](const CallHostParams& p, zent::HostLink& host) {
            try {
                return zent::JSONValue::object({{"result", host.call(p.method, p.params, p.timeout)}});
            } catch (const zent::RPCError& error) {
                return errorObject(error);
            }
        });
        router.on("test.service", [](const zent::JSONValue& params, zent::HostLink& host) {
            try {
                auto text = [&](const char* key) {
                    const zent::JSONValue* v = params.get(key);
                    return v && v->stringValue() ? *v->stringValue() : std::string();
                };
                const zent::JSONValue* payload = params.get("payload");
                return zent::JSONValue::object(
                    {{"result", host.service(text("target"), text("method"), payload ? *payload : zent::JSONValue())}});
            } catch (const zent::RPCError& error) {
                return errorObject(error);
            }
        });
        router.on("test.notify", [](const zent::JSONValue& params, zent::HostLink& host) {
            auto title = params.get("title");
            auto body = params.get("body");
            host.notify(title && title->stringValue() ? *title->stringValue() : "",
                        body && body->stringValue() ? *body->stringValue() : "");
            return zent::JSONValue();
        });
        router.on("test.emit", [](const zent::JSONValue& params, zent::HostLink& host) {
            auto event = params.get("event");
            auto payload = params.get("payload");
            host.emit(event && event->stringValue() ? *event->stringValue() : "",
                      payload ? *payload : zent::JSONValue());
            return zent::JSONValue();
        });
        router.on("test.tray", [](const zent::JSONValue& params, zent::HostLink& host) {
            auto mode = params.get("mode");
            auto text = params.get("text");
            host.trayText(mode && mode->stringValue() ? *mode->stringValue() : "",
                          text && text->stringValue() ? *text->stringValue() : "");
            return zent::JSONValue();
        });
        router.on("test.trayIcon", [](const zent::JSONValue&, zent::HostLink& host) {
            // A 2 × 1 picture: one red and one half-transparent blue pixel.
            const char pixels[] = {'\xff', 0, 0, '\xff', 0, 0, '\xff', '\x80'};
            host.trayIcon("test", std::string_view(pixels, sizeof pixels), 2, 1, "dot", true);
            return zent::JSONValue();
        });
        // Writes the given bytes (Base64), `repeat` times over, as one line straight to stdout, past the frame writer:
        // a backend that prints what no frame can hold.
        router.on("test.printRaw", [](const zent::JSONValue& params, zent::HostLink&) {
            const zent::JSONValue* text = params.get("base64");
            auto bytes = zent::base64Decode(text && text->stringValue() ? *text->stringValue() : "");
            if (!bytes) throw zent::RPCError(zent::RPC::invalidParams, "base64");
            const zent::JSONValue* repeat = params.get("repeat");
            std::string line;
            for (std::int64_t i = 0, n = repeat ? repeat->intValue().value_or(1) : 1; i < n; ++i) line += *bytes;
            line += '\n';
            bytes = std::move(line);
            for (std::size_t at = 0; at < bytes->size();) {
                ssize_t written = ::write(STDOUT_FILENO, bytes->data() + at, bytes->size() - at);
                if (written <= 0) throw std::runtime_error("stdout closed");
                at += static_cast<std::size_t>(written);
            }
            return zent::JSONValue();
        });
        // Which thread runs the module's timed passes, beside the process's id (the main thread's).
        router.on("test.passThread", [](const zent::JSONValue&, zent::HostLink&) {
            auto ran = std::make_shared<std::promise<pid_t>>();
            std::future<pid_t> thread = ran->get_future();
            zent::startPeriodicPaced(
                [ran] {
                    ran->set_value(::gettid());
                    return std::chrono::milliseconds(std::chrono::hours(24));
                },
                std::chrono::milliseconds(0));
            if (thread.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
                throw std::runtime_error("the pass did not run");
            return zent::JSONValue::object({{"thread", std::int64_t(thread.get())}, {"process", std::int64_t(::getpid())}});
        });
        router.on("test.log", [](const zent::JSONValue& params, zent::HostLink& host) {
            auto message = params.get("message");
            host.log(message && message->stringValue() ? *message->stringValue() : "");
            return zent::JSONValue();
        });
        return router;
    });
}
