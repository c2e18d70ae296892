/*
 * Builds the options for launching the backend binary from ZENT_BIN_DIR: a fixed data folder,
 * settings giving testmod k = 1, and the caller's environment. Inline definitions let several test
 * sources include them.
 */
#pragma once
// How the end-to-end tests start the test backend.
#include "ShellTestHost/FakeShell.h"

#include <map>
#include <string>

inline const std::string backendPath = std::string(ZENT_BIN_DIR) + "/zent-test-backend";

inline zent::shell::FakeShell::Options testBackendOptions(std::map<std::string, std::string> env = {}) {
    zent::shell::FakeShell::Options o;
    o.executable = backendPath;
    o.dataDir = "/tmp/zent-test-data";
    o.settings = zent::JSONValue::object(
        {{"moduleSettings", zent::JSONValue::object({{"testmod", zent::JSONValue::object({{"k", 1}})}})}});
    o.environment = std::move(env);
    return o;
}
