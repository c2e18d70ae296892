#pragma once
// The table from method name to handler that a module's setup fills and returns.
#include "ZentProto/JSONValue.h"
#include "ZentProto/RPC.h"
#include "ZentProto/RecordCodec.h"

#include <functional>
#include <map>
#include <string>
#include <type_traits>

namespace zent {

class HostLink;

class Router {
public:
    // Handlers run on their own threads, concurrently with each other; they throw RPCError
    // for protocol errors and anything else for -32603.
    using Handler = std::function<JSONValue(const JSONValue& params, HostLink& host)>;

    // A later registration under the same name replaces the earlier one.
    void on(const std::string& method, Handler handler);

    // Typed form: the params decode into P (failure: -32602 "参数无法解析:..."), and the
    // handler's return value is encoded as the result (void answers null).
    template <class P, class F>
    void on(const std::string& method, F handler) {
        on(method, Handler([handler = std::move(handler)](const JSONValue& params, HostLink& host) -> JSONValue {
            P decoded;
            try {
                decoded = decode<P>(params);
            } catch (const std::exception& error) {
                throw RPCError(RPC::invalidParams, std::string("参数无法解析:") + error.what());
            }
            using R = std::invoke_result_t<F&, const P&, HostLink&>;
            if constexpr (std::is_void_v<R>) {
                handler(decoded, host);
                return JSONValue();
            } else {
                return encode(handler(decoded, host));
            }
        }));
    }

    const Handler* find(const std::string& method) const;

private:
    std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace zent
