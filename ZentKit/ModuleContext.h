#pragma once
// A bundle's one handle on its backend, other modules and the shell. Typed records go through
// the protocol's record codec; every answer reaches its handler on the GUI thread.
#include "ZentKit/Empty.h"
#include "ZentKit/ModuleContextBackend.h"
#include "ZentKit/ModuleSubscription.h"
#include "ZentKit/Outcome.h"
#include "ZentKit/ZentAny.h"

#include "ZentProto/RecordCodec.h"

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace zent {

template <class T>
using Reply = std::function<void(Outcome<T>)>;
using SendReply = std::function<void(OutcomeVoid)>;

class ModuleContext {
public:
    ModuleContext(std::string moduleID, std::filesystem::path dataDirectory,
                  std::weak_ptr<ModuleContextBackend> backend);

    const std::string& moduleID() const { return moduleID_; }
    const std::filesystem::path& dataDirectory() const { return dataDirectory_; }

    // A guard object, when given, drops the reply if it is destroyed before the answer.
    template <class R>
    void call(const std::string& method, Reply<R> reply, const QObject* guard = nullptr) {
        callRaw(method, std::nullopt, decoding<R>(std::move(reply)), guard);
    }
    template <class R, class P>
    void call(const std::string& method, const P& params, Reply<R> reply, const QObject* guard = nullptr) {
        auto bytes = encoded(params);
        if (!bytes) return fail(decoding<R>(std::move(reply)), bytes.error(), guard);
        callRaw(method, bytes.value(), decoding<R>(std::move(reply)), guard);
    }
    // The backend still gets a request with an id, and its errors still reach the caller.
    void send(const std::string& method, SendReply done = {}, const QObject* guard = nullptr) {
        callRaw(method, std::nullopt, dropping(std::move(done)), guard);
    }
    template <class P>
        requires(!std::is_convertible_v<P, SendReply>)
    void send(const std::string& method, const P& params, SendReply done = {}, const QObject* guard = nullptr) {
        auto bytes = encoded(params);
        if (!bytes) return fail(dropping(std::move(done)), bytes.error(), guard);
        callRaw(method, bytes.value(), dropping(std::move(done)), guard);
    }
    template <class R, class P>
    void service(const std::string& target, const std::string& method, const P& payload, Reply<R> reply,
                 const QObject* guard = nullptr) {
        auto bytes = encoded(payload);
        if (!bytes) return fail(decoding<R>(std::move(reply)), bytes.error(), guard);
        serviceRaw(target, method, bytes.value(), decoding<R>(std::move(reply)), guard);
    }

    ModuleSubscription on(const std::string& event, ModuleContextBackend::EventHandler handler);
    // Payloads that do not read as T are dropped without a call.
    template <class T>
    ModuleSubscription on(const std::string& event, std::function<void(const T&)> handler) {
        return on(event, [handler = std::move(handler)](const std::string& payload) {
            std::optional<T> value;
            try {
                value = decodeJSON<T>(payload);
            } catch (const std::exception&) {
                return;  // not this subscriber's shape: dropped by design
            }
            handler(*value);
        });
    }

    bool isModuleAvailable(const std::string& module) const;

    // None when the stored object does not read as T.
    template <class T>
    std::optional<T> settings() const {
        try {
            return decodeJSON<T>(settingsData());
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    std::string settingsData() const;
    // Throws the encoding error (nothing is sent) or the shell's refusal.
    template <class P>
    void patchSettings(const P& patch) {
        patchRaw(encodeJSON(patch));
    }

    void showWindow(const std::string& name);
    void hideWindow(const std::string& name);
    void toggleWindow(const std::string& name);
    void setWindowSize(const std::string& name, QSizeF size);
    void toast(const QString& text);
    void openURL(const QUrl& url);
    void reveal(const QUrl& file);
    void pickFolder(const QString& prompt, ModuleContextBackend::FolderReply reply, const QObject* guard = nullptr);

    template <class T>
    std::shared_ptr<T> capability(const std::string& name) const {
        return std::dynamic_pointer_cast<T>(capabilityRaw(name));
    }

    // Untyped forms, for bundles that pass JSON bytes straight through.
    void callRaw(const std::string& method, std::optional<std::string> params,
                 ModuleContextBackend::DataReply reply, const QObject* guard = nullptr);
    void serviceRaw(const std::string& target, const std::string& method, std::optional<std::string> payload,
                    ModuleContextBackend::DataReply reply, const QObject* guard = nullptr);
    void patchRaw(const std::string& patch);
    std::shared_ptr<ZentService> capabilityRaw(const std::string& name) const;

    // Runs fn on the GUI thread: now when already there, else queued.
    static void onGuiThread(std::function<void()> fn);

private:
    template <class P>
    static Outcome<std::string> encoded(const P& record) {
        try {
            return Outcome<std::string>::success(encodeJSON(record));
        } catch (...) {
            return Outcome<std::string>::failure(std::current_exception());
        }
    }
    template <class R>
    static ModuleContextBackend::DataReply decoding(Reply<R> reply) {
        return [reply = std::move(reply)](Outcome<std::string> answer) {
            if (!reply) return;
            if (!answer) return reply(Outcome<R>::failure(answer.error()));
            try {
                reply(Outcome<R>::success(decodeJSON<R>(answer.value())));
            } catch (...) {
                reply(Outcome<R>::failure(std::current_exception()));
            }
        };
    }
    static ModuleContextBackend::DataReply dropping(SendReply done) {
        return [done = std::move(done)](Outcome<std::string> answer) {
            if (!done) return;
            done(answer ? OutcomeVoid::success({}) : OutcomeVoid::failure(answer.error()));
        };
    }
    static void fail(ModuleContextBackend::DataReply reply, std::exception_ptr error, const QObject* guard);
    std::shared_ptr<ModuleContextBackend> backend() const;

    std::string moduleID_;
    std::filesystem::path dataDirectory_;
    std::weak_ptr<ModuleContextBackend> backend_;
};

}  // namespace zent
