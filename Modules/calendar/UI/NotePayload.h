#pragma once
// What the note module's `note.createFromText` takes: the text and where it came from.
#include "ZentProto/RecordCodec.h"

#include <string>

namespace calendar {

struct NotePayload {
    std::string text;
    std::string source;

    template <class V>
    void fields(V& v) {
        v.required("text", text);
        v.required("source", source);
    }
};

}  // namespace calendar
