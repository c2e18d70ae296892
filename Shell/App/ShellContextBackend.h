#pragma once
// The shell's side of every bundle's module context, over the module registry.
#include "ShellCaptureService.h"

#include "ShellCore/ModuleRegistry.h"
#include "ZentKit/ModuleContextBackend.h"

#include <QObject>

#include <functional>
#include <map>
#include <mutex>

namespace zent::shell {

class ShellContextBackend : public ModuleContextBackend {
public:
    struct Front {
        std::function<void(const std::string&, const std::string&, WindowOp)> windowOp;
        std::function<void(const std::string&, const std::string&, QSizeF)> setWindowSize;
        std::function<void(const QString&)> toast;
        // Whether captures go through the desktop's Screenshot portal.
        std::function<bool()> captureThroughPortal = {};
    };

    ShellContextBackend(ModuleRegistry& registry, Front front);

    void call(const std::string& module, const std::string& method, std::optional<std::string> params,
              DataReply reply) override;
    void service(const std::string& caller, const std::string& target, const std::string& method,
                 std::optional<std::string> payload, DataReply reply) override;
    bool isModuleAvailable(const std::string& module) override;
    QUuid subscribe(const std::string& module, const std::string& event, EventHandler handler) override;
    void unsubscribe(const QUuid& token) override;
    std::string ownSettings(const std::string& module) override;
    std::string maskedSettings(const std::string& module) override;
    void patchOwnSettings(const std::string& module, const std::string& patch) override;
    void windowOp(const std::string& module, const std::string& name, WindowOp op) override;
    void setWindowSize(const std::string& module, const std::string& name, QSizeF size) override;
    void toast(const QString& text) override;
    void openURL(const QUrl& url) override;
    void reveal(const QUrl& file) override;
    void pickFolder(const QString& prompt, FolderReply reply) override;
    std::shared_ptr<ZentService> capability(const std::string& module, const std::string& name) override;

    // On the GUI thread: hands the event to the module's subscribers. Returns how many heard it.
    int deliver(const std::string& module, const std::string& event, const std::string& payload);
    // The module is unloaded: its handlers go.
    void dropHandlers(const std::string& module);
    // How often each bundle called each backend method ("module/method"), for the state report.
    std::map<std::string, int> callCounts() const;

private:
    static std::optional<JSONValue> parsed(const std::optional<std::string>& bytes, DataReply& reply);
    ModuleRegistry& registry_;
    Front front_;
    struct Subscription {
        std::string module, event;
        EventHandler handler;
    };
    std::map<QUuid, Subscription> handlers_;
    std::shared_ptr<ShellCaptureService> capture_;
    mutable std::mutex callsMutex_;
    std::map<std::string, int> callCounts_;
};

}  // namespace zent::shell
