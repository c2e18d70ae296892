#pragma once
#include "ZentKit/ModuleContextBackend.h"

#include <QUuid>

#include <memory>

namespace zent {

// The token of one event subscription. Dropping it does not unsubscribe: only cancel() does,
// so a handler registered for the bundle's life needs no object kept around.
class ModuleSubscription {
public:
    ModuleSubscription() = default;
    ModuleSubscription(QUuid token, std::weak_ptr<ModuleContextBackend> backend)
        : token_(token), backend_(std::move(backend)) {}

    const QUuid& token() const { return token_; }
    // Does nothing once the shell's side is gone.
    void cancel() const;

private:
    QUuid token_;
    std::weak_ptr<ModuleContextBackend> backend_;
};

}  // namespace zent
