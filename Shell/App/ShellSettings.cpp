/*
 * Keeps settings as one JSON object in a file and holds none of it in memory: get() and set() both
 * read the file afresh, so changes made to it between calls are seen.
 */
#include "ShellSettings.h"

#include "ShellCore/PrivateFolder.h"
#include "ZentBase/AtomicWrite.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace zent::shell {

JSONValue ShellSettings::read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return JSONValue(JSONObject());
    std::stringstream text;
    text << in.rdbuf();
    try {
        JSONValue value = JSONValue::parse(text.str());
        // The result is an object on every path; set() relies on that when it dereferences
        // objectValue() without a check.
        if (value.objectValue()) return value;
        std::cerr << "zent-shell: " << file.string() << " is not an object\n";
    } catch (const std::exception& e) {
        std::cerr << "zent-shell: " << file.string() << " unreadable: " << e.what() << "\n";
    }
    return JSONValue(JSONObject());
}

ShellSettings::ShellSettings(std::filesystem::path file) : file_(std::move(file)) {
    makePrivateFile(file_);
}

JSONValue ShellSettings::get(const std::string& key) const {
    JSONValue whole = read(file_);
    const JSONValue* value = whole.get(key);
    // Copied out, because the pointer leads into whole, which ends with this call.
    return value ? *value : JSONValue();
}

void ShellSettings::set(const std::string& key, JSONValue value) {
    JSONValue whole = read(file_);
    // The other keys are carried over as just read, and only this one is replaced or added.
    JSONObject object = *whole.objectValue();
    object.set(key, std::move(value));
    std::filesystem::create_directories(file_.parent_path());
    atomicWrite(JSONValue(std::move(object)).write({.pretty = true}), file_);
}

}  // namespace zent::shell
