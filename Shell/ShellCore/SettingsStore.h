#pragma once
// The settings object every backend is given: {"moduleSettings": {<id>: {...}}}, kept in one
// JSON file. Bundles patch their own part; secret keys are handed out masked.
#include "ZentProto/JSONValue.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zent::shell {

class SettingsStore {
public:
    // Reads the file when it exists; an unreadable file is kept aside, not overwritten. The
    // folder is made private (0700) and temporaries of killed writes are removed.
    explicit SettingsStore(std::filesystem::path file);

    void setSecretKeys(const std::string& moduleID, std::vector<std::string> keys);

    JSONValue whole() const;
    // The whole object as one module's backend gets it: other modules' secrets masked.
    JSONValue wholeFor(const std::string& moduleID) const;
    JSONValue moduleSettings(const std::string& moduleID) const;  // {} when none
    JSONValue maskedModuleSettings(const std::string& moduleID) const;

    // Merges the top-level members of the patch object into the module's object and writes
    // the file. A secret given back as the mask keeps the stored secret. Throws RPCError
    // (-32602) for a patch that is not an object. True when something changed.
    bool patch(const std::string& moduleID, const JSONValue& patch);

    const std::filesystem::path& file() const { return file_; }

private:
    JSONValue maskedLocked(const std::string& moduleID) const;
    void save() const;

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    JSONObject modules_;
    std::map<std::string, std::vector<std::string>> secretKeys_;
};

}  // namespace zent::shell
