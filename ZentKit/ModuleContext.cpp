/*
 * Passes a module's requests on to the shell, adding the module's id where the backend asks for
 * it. The shell is held only weakly and locked for each operation, so it may disappear while
 * contexts still exist. Calls to methods and services start on the application's thread and answer
 * later through its event loop; the remaining operations run directly on the caller's thread. What
 * happens without a shell depends on the operation: an error, an empty result, or nothing.
 */
#include "ZentKit/ModuleContext.h"

#include <QCoreApplication>
#include <QThread>

namespace zent {
namespace {

RPCError shellGone() {
    return RPCError(RPC::disconnected, "外壳已不可用");
}

// The answer is always delivered from the event loop, even when it is known at once, so a
// handler never runs inside the call that started it.
ModuleContextBackend::DataReply delivered(ModuleContextBackend::DataReply reply, const QObject* guard) {
    QPointer<const QObject> watched(guard);
    // A QPointer is null both when no guard was given and when the guard has been destroyed. This
    // flag tells the two apart, so a reply without a guard is still delivered.
    bool guarded = guard != nullptr;
    return [reply = std::move(reply), watched, guarded](Outcome<std::string> answer) mutable {
        // The queued lambda's captures are const; going through a shared pointer still lets the
        // answer be moved into the reply.
        auto shared = std::make_shared<Outcome<std::string>>(std::move(answer));
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) return;  // the application is ending; nobody is left to hear it
        QMetaObject::invokeMethod(app, [reply, watched, guarded, shared] {
            // Tested when the queued call runs, not when the answer arrives, because the guard may
            // be destroyed in between.
            if (guarded && watched.isNull()) return;
            if (reply) reply(std::move(*shared));
        }, Qt::QueuedConnection);
    };
}

}  // namespace

ModuleContext::ModuleContext(std::string moduleID, std::filesystem::path dataDirectory,
                             std::weak_ptr<ModuleContextBackend> backend)
    : moduleID_(std::move(moduleID)), dataDirectory_(std::move(dataDirectory)), backend_(std::move(backend)) {}

std::shared_ptr<ModuleContextBackend> ModuleContext::backend() const {
    return backend_.lock();
}

void ModuleContext::onGuiThread(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    // On the application's thread, or without an application, fn runs before this returns; from
    // another thread it is queued. Callers must cope with both orders.
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void ModuleContext::fail(ModuleContextBackend::DataReply reply, std::exception_ptr error, const QObject* guard) {
    // Sends an error known up front down the same queued path as a real answer, with the same
    // guard check.
    delivered(std::move(reply), guard)(Outcome<std::string>::failure(std::move(error)));
}

void ModuleContext::callRaw(const std::string& method, std::optional<std::string> params,
                            ModuleContextBackend::DataReply reply, const QObject* guard) {
    // Wrapped before anything starts, so the shell's answer and the failure below both reach the
    // caller from the event loop.
    auto answer = delivered(std::move(reply), guard);
    // By value: a queued start must not reach back into a context that has gone meanwhile.
    onGuiThread([id = moduleID_, weak = backend_, method, params = std::move(params), answer]() mutable {
        // Locked when the start runs, not when it was requested. The local pointer then keeps the
        // shell alive for the length of the call.
        auto shell = weak.lock();
        if (!shell) return answer(Outcome<std::string>::failure(std::make_exception_ptr(shellGone())));
        shell->call(id, method, std::move(params), answer);
    });
}

void ModuleContext::serviceRaw(const std::string& target, const std::string& method,
                               std::optional<std::string> payload, ModuleContextBackend::DataReply reply,
                               const QObject* guard) {
    auto answer = delivered(std::move(reply), guard);
    onGuiThread([id = moduleID_, weak = backend_, target, method, payload = std::move(payload), answer]() mutable {
        auto shell = weak.lock();
        if (!shell) return answer(Outcome<std::string>::failure(std::make_exception_ptr(shellGone())));
        shell->service(id, target, method, std::move(payload), answer);
    });
}

ModuleSubscription ModuleContext::on(const std::string& event, ModuleContextBackend::EventHandler handler) {
    auto shell = backend();
    if (!shell) return {};
    // The handler goes to the shell as it is, without the queued delivery or guard used for
    // replies. The subscription gets the weak backend too, so it does not keep the shell alive.
    return ModuleSubscription(shell->subscribe(moduleID_, event, std::move(handler)), backend_);
}

bool ModuleContext::isModuleAvailable(const std::string& module) const {
    auto shell = backend();
    return shell && shell->isModuleAvailable(module);
}

std::string ModuleContext::settingsData() const {
    auto shell = backend();
    // An empty JSON object stands in when the shell is gone, so the text still parses.
    return shell ? shell->ownSettings(moduleID_) : std::string("{}");
}

void ModuleContext::patchRaw(const std::string& patch) {
    auto shell = backend();
    // Unlike the window and toast operations, which drop the request silently, a patch throws, so
    // the caller learns that nothing was written.
    if (!shell) throw shellGone();
    shell->patchOwnSettings(moduleID_, patch);
}

void ModuleContext::showWindow(const std::string& name) {
    if (auto shell = backend()) shell->windowOp(moduleID_, name, WindowOp::show);
}

void ModuleContext::hideWindow(const std::string& name) {
    if (auto shell = backend()) shell->windowOp(moduleID_, name, WindowOp::hide);
}

void ModuleContext::toggleWindow(const std::string& name) {
    if (auto shell = backend()) shell->windowOp(moduleID_, name, WindowOp::toggle);
}

void ModuleContext::setWindowSize(const std::string& name, QSizeF size) {
    if (auto shell = backend()) shell->setWindowSize(moduleID_, name, size);
}

void ModuleContext::toast(const QString& text) {
    if (auto shell = backend()) shell->toast(text);
}

void ModuleContext::openURL(const QUrl& url) {
    if (auto shell = backend()) shell->openURL(url);
}

void ModuleContext::reveal(const QUrl& file) {
    if (auto shell = backend()) shell->reveal(file);
}

void ModuleContext::pickFolder(const QString& prompt, ModuleContextBackend::FolderReply reply, const QObject* guard) {
    QPointer<const QObject> watched(guard);
    bool guarded = guard != nullptr;
    auto answer = [reply = std::move(reply), watched, guarded](std::optional<QUrl> folder) {
        // Not always queued: if the answer comes on the application's thread, reply runs at once,
        // possibly before pickFolder has returned.
        onGuiThread([reply, watched, guarded, folder] {
            if (guarded && watched.isNull()) return;
            if (reply) reply(folder);
        });
    };
    auto shell = backend();
    // A missing shell is reported as no folder, so the reply is still called and cannot tell the
    // reason.
    if (!shell) return answer(std::nullopt);
    shell->pickFolder(prompt, answer);
}

std::shared_ptr<ZentService> ModuleContext::capabilityRaw(const std::string& name) const {
    auto shell = backend();
    // Callers must check for null, which is the result once the shell is gone.
    return shell ? shell->capability(moduleID_, name) : nullptr;
}

}  // namespace zent
