#pragma once
// The methods the sharing bundle calls, and the shell's mod.* calls.
#include "lanshare/Core/Lan.h"

#include "ZentModuleRuntime/Router.h"

#include <memory>

namespace lanshare {

zent::Router lanMethods(const std::shared_ptr<Lan>& lan);

}  // namespace lanshare
