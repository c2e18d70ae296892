#pragma once
// The shell's side of every module context. The kit holds no implementation: the shell
// provides one, and tests provide scripted ones.
#include "ZentKit/Outcome.h"
#include "ZentKit/WindowOp.h"
#include "ZentKit/ZentService.h"

#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zent {

class ModuleContextBackend {
public:
    // JSON bytes: one UTF-8 JSON text.
    using DataReply = std::function<void(Outcome<std::string>)>;
    using EventHandler = std::function<void(const std::string& payload)>;
    using FolderReply = std::function<void(std::optional<QUrl>)>;

    virtual ~ModuleContextBackend() = default;

    // The reply may come on any thread; the context moves it to the GUI thread.
    virtual void call(const std::string& module, const std::string& method,
                      std::optional<std::string> params, DataReply reply) = 0;
    virtual void service(const std::string& caller, const std::string& target, const std::string& method,
                         std::optional<std::string> payload, DataReply reply) = 0;
    virtual bool isModuleAvailable(const std::string& module) = 0;
    // Handlers are called on the GUI thread, until unsubscribed or the module is unloaded.
    virtual QUuid subscribe(const std::string& module, const std::string& event, EventHandler handler) = 0;
    virtual void unsubscribe(const QUuid& token) = 0;
    virtual std::string ownSettings(const std::string& module) = 0;
    virtual std::string maskedSettings(const std::string& module) = 0;
    // Merges the top-level members of the patch object; throws when refused.
    virtual void patchOwnSettings(const std::string& module, const std::string& patch) = 0;
    virtual void windowOp(const std::string& module, const std::string& name, WindowOp op) = 0;
    virtual void setWindowSize(const std::string& module, const std::string& name, QSizeF size) = 0;
    virtual void toast(const QString& text) = 0;
    virtual void openURL(const QUrl& url) = 0;
    virtual void reveal(const QUrl& file) = 0;
    virtual void pickFolder(const QString& prompt, FolderReply reply) = 0;
    virtual std::shared_ptr<ZentService> capability(const std::string& module, const std::string& name) = 0;
};

}  // namespace zent
