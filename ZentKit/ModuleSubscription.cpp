/*
 * Ends an event subscription through a weak backend reference, so a subscription may outlive the
 * shell's side.
 */
#include "ZentKit/ModuleSubscription.h"

namespace zent {

void ModuleSubscription::cancel() const {
    if (auto backend = backend_.lock()) backend->unsubscribe(token_);
}

}  // namespace zent
