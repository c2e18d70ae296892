#pragma once
// What a test's call to a backend came back with: a result or an error.
#include "ZentProto/JSONValue.h"
#include "ZentProto/RPC.h"

#include <optional>

namespace zent::shell::test {

struct CallAnswer {
    JSONValue result;
    std::optional<RPCError> error;
};

}  // namespace zent::shell::test
