#pragma once
// A shared library opened at run time, for work that only some moments need: mapped from the
// object's making to its end, not for the life of the process.
#include <string>

namespace zent {

class SharedLibrary {
public:
    // Opens the library by file name; throws std::runtime_error naming it and the reason.
    explicit SharedLibrary(const std::string& fileName);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Sets slot to the named entry point; throws std::runtime_error naming it when missing.
    template <class Function>
    void bind(const char* name, Function& slot) const {
        slot = reinterpret_cast<Function>(entryPoint(name));
    }

private:
    void* entryPoint(const char* name) const;

    std::string fileName_;
    void* handle_;
};

}  // namespace zent
