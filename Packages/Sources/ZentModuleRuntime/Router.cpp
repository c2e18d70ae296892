/*
 * Stores handlers by exact method name; find returns a pointer into the map, or null for an
 * unknown name.
 */
#include "ZentModuleRuntime/Router.h"

namespace zent {

void Router::on(const std::string& method, Handler handler) {
    handlers_[method] = std::move(handler);
}

const Router::Handler* Router::find(const std::string& method) const {
    auto it = handlers_.find(method);
    return it == handlers_.end() ? nullptr : &it->second;
}

}  // namespace zent
