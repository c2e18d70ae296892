#pragma once
// The result of an asynchronous kit operation: a value or the error that ended it.
#include "ZentProto/RPC.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace zent {

template <class T>
class Outcome {
public:
    static Outcome success(T value) {
        Outcome out;
        out.value_ = std::move(value);
        return out;
    }
    static Outcome failure(std::exception_ptr error) {
        Outcome out;
        out.error_ = std::move(error);
        return out;
    }

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    // Rethrows the error of a failed outcome.
    const T& value() const& {
        if (error_) std::rethrow_exception(error_);
        return *value_;
    }
    T&& value() && {
        if (error_) std::rethrow_exception(error_);
        return std::move(*value_);
    }
    std::exception_ptr error() const { return error_; }
    std::optional<RPCError> rpcError() const { return rpcErrorOf(error_); }
    std::string errorMessage() const { return messageOf(error_); }

    static std::optional<RPCError> rpcErrorOf(std::exception_ptr error) {
        if (!error) return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const RPCError& e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
    static std::string messageOf(std::exception_ptr error) {
        if (!error) return {};
        try {
            std::rethrow_exception(error);
        } catch (const RPCError& e) {
            return e.message;
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "unknown error";
        }
    }

private:
    std::optional<T> value_;
    std::exception_ptr error_;
};

// The outcome of an operation whose result is dropped; only its error matters.
struct Done {};
using OutcomeVoid = Outcome<Done>;

}  // namespace zent
