#pragma once
// The inhibitor locks of systemd-logind, over the system bus.
#include "ShellCore/KeepAwake.h"

namespace zent::shell {

class LogindInhibitor : public Inhibitor {
public:
    int inhibit(const std::string& what, const std::string& who, const std::string& why,
                const std::string& mode) override;
};

}  // namespace zent::shell
