#pragma once
// The two ends of a response that are not known up front: a body made while it is sent (a
// folder as a zip) and a request body taken in before the answer (an upload, a PIN).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lanshare {

class BodySource {
public:
    virtual ~BodySource() = default;
    // The next piece of the body, at most about `limit` bytes; empty at the end; none when the
    // body cannot go on (the connection is then reset, so a client never takes a cut body for whole).
    virtual std::optional<std::string> next(std::size_t limit) = 0;
};

class BodySink {
public:
    // Dropped before finish (the client went away, the body came short): whatever was taken
    // in so far is thrown away.
    virtual ~BodySink() = default;
    // False when the bytes could not be kept; the answer is then failure().
    virtual bool write(std::string_view bytes) = 0;
    // The whole answer once every byte of the body came.
    virtual std::string finish() = 0;
    // The whole answer when a write failed.
    virtual std::string failure() = 0;
};

}  // namespace lanshare
