// Saves settings with a secret in them, over and over, until it is killed: the victim of the
// settings store's kill test.
//   zent-settings-writer FILE
#include "ShellCore/SettingsStore.h"

#include <string>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    zent::shell::SettingsStore store(argv[1]);
    store.setSecretKeys("vibeusage", {"apiKey"});
    for (long n = 0;; ++n)
        store.patch("vibeusage", zent::JSONValue::object({{"apiKey", "sk-secret-" + std::to_string(n)}}));
}
