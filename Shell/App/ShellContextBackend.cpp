/*
 * Answers what bundles ask of the shell: calls go to the module registry, window and toast
 * requests to the Front functions, links and folders to the desktop. JSON crosses this border as
 * text, parsed on the way in and written on the way out, and errors of call() and service() travel
 * back inside the Outcome. Events go the other way, from deliver() to the handlers kept by
 * subscribe(). That table has no lock, so its users must stay on one thread; the call counts have
 * their own mutex.
 */
#include "ShellContextBackend.h"

#include "ZentProto/SemVer.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>

namespace zent::shell {
namespace {

// An error wins over the result. It is wrapped as an exception so that the receiver can rethrow it
// as an RPCError, and a result that cannot be written becomes a failure too.
Outcome<std::string> outcomeOf(JSONValue result, std::optional<RPCError> error) {
    if (error) return Outcome<std::string>::failure(std::make_exception_ptr(*error));
    try {
        return Outcome<std::string>::success(result.write());
    } catch (...) {
        return Outcome<std::string>::failure(std::current_exception());
    }
}

}  // namespace

ShellContextBackend::ShellContextBackend(ModuleRegistry& registry, Front front)
    : registry_(registry), front_(std::move(front)) {}

// No bytes means no parameters and is not an error. On bad JSON the reply is used up here before
// the throw, so the caller must just return. The reply comes by reference because the caller still
// has to move it into its own callback afterwards.
std::optional<JSONValue> ShellContextBackend::parsed(const std::optional<std::string>& bytes, DataReply& reply) {
    if (!bytes) return std::nullopt;
    try {
        return JSONValue::parse(*bytes);
    } catch (...) {
        reply(Outcome<std::string>::failure(std::current_exception()));
        throw;
    }
}

void ShellContextBackend::call(const std::string& module, const std::string& method, std::optional<std::string> params,
                               DataReply reply) {
    std::optional<JSONValue> value;
    try {
        value = parsed(params, reply);
    } catch (...) {
        return;  // already answered with the reading error
    }
    {
        // Counted after parsing, so a call with unreadable parameters does not show up. The lock
        // ends before the registry is called: a reply that ran at once could otherwise not read
        // callCounts().
        std::lock_guard lock(callsMutex_);
        ++callCounts_[module + "/" + method];
    }
    registry_.call(module, method, std::move(value), [reply = std::move(reply)](JSONValue result, std::optional<RPCError> error) {
        reply(outcomeOf(std::move(result), std::move(error)));
    });
}

// Same path as call(), with the caller's name passed along for the registry, but not entered in
// the call counts.
void ShellContextBackend::service(const std::string& caller, const std::string& target, const std::string& method,
                                  std::optional<std::string> payload, DataReply reply) {
    std::optional<JSONValue> value;
    try {
        value = parsed(payload, reply);
    } catch (...) {
        return;
    }
    registry_.service(caller, target, method, std::move(value), [reply = std::move(reply)](JSONValue result, std::optional<RPCError> error) {
        reply(outcomeOf(std::move(result), std::move(error)));
    });
}

bool ShellContextBackend::isModuleAvailable(const std::string& module) {
    return registry_.isAvailable(module);
}

QUuid ShellContextBackend::subscribe(const std::string& module, const std::string& event, EventHandler handler) {
    QUuid token = QUuid::createUuid();
    handlers_[token] = {module, event, std::move(handler)};
    return token;
}

void ShellContextBackend::unsubscribe(const QUuid& token) {
    handlers_.erase(token);
}

int ShellContextBackend::deliver(const std::string& module, const std::string& event, const std::string& payload) {
    // A handler cancelled by an earlier one in the same round is still called, and one added
    // during the round waits for the next event. The order follows the tokens, not the time of
    // subscribing.
    std::vector<EventHandler> heard;
    for (const auto& [token, subscription] : handlers_)
        if (subscription.module == module && subscription.event == event) heard.push_back(subscription.handler);
    // Called from a copy: a handler may subscribe or cancel while we go.
    for (auto& handler : heard) handler(payload);
    return static_cast<int>(heard.size());
}

void ShellContextBackend::dropHandlers(const std::string& module) {
    std::erase_if(handlers_, [&](const auto& item) { return item.second.module == module; });
}

std::string ShellContextBackend::ownSettings(const std::string& module) {
    return registry_.settings().moduleSettings(module).write();
}

std::string ShellContextBackend::maskedSettings(const std::string& module) {
    return registry_.settings().maskedModuleSettings(module).write();
}

void ShellContextBackend::patchOwnSettings(const std::string& module, const std::string& patch) {
    // Bad JSON throws straight to the caller, before the registry has seen the patch; there is no
    // reply to carry it.
    registry_.patchSettings(module, JSONValue::parse(patch));
}

void ShellContextBackend::windowOp(const std::string& module, const std::string& name, WindowOp op) {
    // Front functions may be left unset; the request then does nothing.
    if (front_.windowOp) front_.windowOp(module, name, op);
}

void ShellContextBackend::setWindowSize(const std::string& module, const std::string& name, QSizeF size) {
    if (front_.setWindowSize) front_.setWindowSize(module, name, size);
}

void ShellContextBackend::toast(const QString& text) {
    if (front_.toast) front_.toast(text);
}

void ShellContextBackend::openURL(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

void ShellContextBackend::reveal(const QUrl& file) {
    // File managers differ in how they select a file; opening its folder works everywhere.
    QFileInfo info(file.toLocalFile());
    // For /home/u/a.png this opens /home/u; a folder is opened itself. A file that no longer
    // exists still leads to its parent folder.
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.isDir() ? info.absoluteFilePath() : info.absolutePath()));
}

void ShellContextBackend::pickFolder(const QString& prompt, FolderReply reply) {
    // Blocks until the dialog closes, so the reply runs before this returns. A cancelled dialog
    // gives an empty path, passed on as no folder.
    QString folder = QFileDialog::getExistingDirectory(nullptr, prompt);
    reply(folder.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl::fromLocalFile(folder)));
}

std::shared_ptr<ZentService> ShellContextBackend::capability(const std::string& module, const std::string& name) {
    const ModuleEntry* entry = registry_.entry(module);
    // Like the host calls, a capability goes only to a module whose manifest claims it.
    if (!entry || !entry->manifest.hasCapability(name)) return nullptr;
    if (name == Capability::capture) {
        // Made at the first request, then shared by the modules that claim it. A claimed name with
        // no service here still gets null.
        if (!capture_) capture_ = std::make_shared<ShellCaptureService>(front_.captureThroughPortal);
        return capture_;
    }
    return nullptr;
}

std::map<std::string, int> ShellContextBackend::callCounts() const {
    std::lock_guard lock(callsMutex_);
    return callCounts_;
}

}  // namespace zent::shell
