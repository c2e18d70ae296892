/*
 * Holds every module's settings in memory and writes them back whole to one JSON file. The
 * constructor reads that file once; later reads are served from memory, and patch is the one
 * method that changes the settings and saves them. Public methods that use the maps take the
 * mutex, while maskedLocked and save rely on their caller holding it. Masking works only for keys
 * registered through setSecretKeys, so that call has to come before the first masked read.
 */
#include "ShellCore/SettingsStore.h"

#include "ShellCore/PrivateFolder.h"

#include "ZentBase/AtomicWrite.h"
#include "ZentProto/RPC.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

namespace zent::shell {

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {
    // Comes before the read, so permissions are tightened even when the text then fails to parse.
    makePrivateFile(file_);
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    try {
        JSONValue root = JSONValue::parse(text.str());
        if (const JSONValue* modules = root.get("moduleSettings"); modules && modules->objectValue())
            modules_ = *modules->objectValue();
    } catch (const std::exception& e) {
        // Starting empty would overwrite the user's settings at the first patch: keep a copy.
        std::filesystem::path aside = file_;
        // Appends to the full name, so settings.json gives settings.json.unreadable; a later
        // unreadable file replaces that copy.
        aside += ".unreadable";
        std::error_code ignored;
        std::filesystem::copy_file(file_, aside, std::filesystem::copy_options::overwrite_existing, ignored);
        std::cerr << "zent-shell: settings file unreadable, kept as " << aside.string() << ": " << e.what() << "\n";
    }
}

void SettingsStore::setSecretKeys(const std::string& moduleID, std::vector<std::string> keys) {
    std::lock_guard guard(mutex_);
    // Replaces the module's earlier list rather than adding to it.
    secretKeys_[moduleID] = std::move(keys);
}

JSONValue SettingsStore::whole() const {
    std::lock_guard guard(mutex_);
    return JSONValue::object({{"moduleSettings", JSONValue(modules_)}});
}

JSONValue SettingsStore::wholeFor(const std::string& moduleID) const {
    std::lock_guard guard(mutex_);
    JSONObject modules;
    for (const auto& [id, value] : modules_) modules.set(id, id == moduleID ? value : maskedLocked(id));
    return JSONValue::object({{"moduleSettings", JSONValue(std::move(modules))}});
}

JSONValue SettingsStore::moduleSettings(const std::string& moduleID) const {
    std::lock_guard guard(mutex_);
    const JSONValue* own = modules_.find(moduleID);
    return own ? *own : JSONValue(JSONObject());
}

JSONValue SettingsStore::maskedModuleSettings(const std::string& moduleID) const {
    std::lock_guard guard(mutex_);
    return maskedLocked(moduleID);
}

// Must not lock: both callers already hold mutex_, which is not recursive. A module without
// registered keys comes back as stored.
JSONValue SettingsStore::maskedLocked(const std::string& moduleID) const {
    const JSONValue* own = modules_.find(moduleID);
    JSONValue out = own ? *own : JSONValue(JSONObject());
    auto keys = secretKeys_.find(moduleID);
    JSONObject* object = out.objectValue();
    if (keys == secretKeys_.end() || object == nullptr) return out;
    for (const std::string& key : keys->second) {
        JSONValue* value = object->find(key);
        // Only a secret that is there is masked: an unset one stays visibly unset.
        if (value != nullptr && !value->isNull() && !(value->stringValue() && value->stringValue()->empty()))
            *value = JSONValue(maskedSecret);
    }
    return out;
}

bool SettingsStore::patch(const std::string& moduleID, const JSONValue& patch) {
    const JSONObject* members = patch.objectValue();
    if (members == nullptr) throw RPCError(RPC::invalidParams, "设置补丁必须是对象");
    std::lock_guard guard(mutex_);
    JSONValue* own = modules_.find(moduleID);
    // Members can only be merged into an object, so a stored value of another kind gives way to an
    // empty one.
    if (own == nullptr || own->objectValue() == nullptr) own = &modules_.set(moduleID, JSONValue(JSONObject()));
    JSONObject& stored = *own->objectValue();
    const auto& secrets = secretKeys_[moduleID];
    bool changed = false;
    for (const auto& [key, value] : *members) {
        bool secret = std::find(secrets.begin(), secrets.end(), key) != secrets.end();
        // Someone who read masked settings sends the mask back untouched; storing it would destroy
        // the real secret.
        if (secret && value.stringValue() && *value.stringValue() == maskedSecret) continue;
        const JSONValue* before = stored.find(key);
        if (before && *before == value) continue;
        // The merge is one level deep: a stored {"a":{"x":1}} patched with {"a":{"y":2}} becomes
        // {"a":{"y":2}}.
        stored.set(key, value);
        changed = true;
    }
    // Saved under the lock, so two patches cannot write the file out of order; a patch that
    // repeats stored values writes nothing.
    if (changed) save();
    return changed;
}

void SettingsStore::save() const {
    JSONValue root = JSONValue::object({{"moduleSettings", JSONValue(modules_)}});
    atomicWrite(root.write({.pretty = true}), file_);
    // Secrets live in this file: readable by the user alone.
    std::error_code ignored;
    std::filesystem::permissions(file_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ignored);
}

}  // namespace zent::shell
