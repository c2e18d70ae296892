/*
 * Keeps a list of variable names and, when asked, copies the process's environment without them;
 * one mutex guards the list, and the environment itself stays unchanged.
 */
#include "ShellCore/OwnVariables.h"

#include <algorithm>
#include <mutex>
#include <string_view>

extern char** environ;

namespace zent::shell {
namespace {

std::mutex lock;

std::vector<std::string>& kept() {
    static std::vector<std::string> names;
    return names;
}

}  // namespace

void keepFromChildren(const std::string& name) {
    std::lock_guard guard(lock);
    if (!std::count(kept().begin(), kept().end(), name)) kept().push_back(name);
}

std::vector<std::string> environmentForChildren() {
    std::lock_guard guard(lock);
    std::vector<std::string> out;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // The cut is at the first '=': "A=b=c" is looked up as "A", and the whole entry is passed
        // on.
        const std::string_view name = text.substr(0, text.find('='));
        if (std::find(kept().begin(), kept().end(), name) == kept().end()) out.emplace_back(text);
    }
    return out;
}

}  // namespace zent::shell
