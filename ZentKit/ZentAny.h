#pragma once
// ZentAny: the result type of a call whose answer is ignored. It reads any JSON value and
// keeps nothing; it has no written form, so it cannot be sent by mistake.
#include "ZentProto/RecordCodec.h"

namespace zent {

struct ZentAny {};

template <>
struct JSONCodec<ZentAny> {
    static void read(const JSONValue&, ZentAny&, const CodecPath*) {}
    static std::size_t hash(const ZentAny&) { return 0; }
};

}  // namespace zent
