/*
 * Wraps dlopen, dlsym and dlclose, turning their null results into exceptions.
 */
#include "ZentBase/SharedLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

namespace zent {

SharedLibrary::SharedLibrary(const std::string& fileName)
    : fileName_(fileName), handle_(dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    // Throwing here means the destructor never runs, so dlclose is not handed a null handle.
    // RTLD_NOW makes unresolved functions fail here rather than at their first call.
    if (handle_ == nullptr) {
        const char* why = dlerror();
        throw std::runtime_error("cannot load " + fileName + ": " + (why != nullptr ? why : "unknown error"));
    }
}

SharedLibrary::~SharedLibrary() {
    dlclose(handle_);
}

void* SharedLibrary::entryPoint(const char* name) const {
    void* address = dlsym(handle_, name);
    if (address == nullptr) throw std::runtime_error(fileName_ + " lacks " + name);
    return address;
}

}  // namespace zent
