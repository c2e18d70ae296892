#pragma once
// Empty: the record without fields. Written as {}, and reading accepts any JSON value,
// so a method answering null or {} alike can be read as Empty.
#include "ZentProto/RecordCodec.h"

namespace zent {

struct Empty {
    bool operator==(const Empty&) const { return true; }
};

template <>
struct JSONCodec<Empty> {
    static void read(const JSONValue&, Empty&, const CodecPath*) {}
    static JSONValue write(const Empty&) { return JSONValue(JSONObject()); }
    static std::size_t hash(const Empty&) { return 0; }
};

}  // namespace zent
