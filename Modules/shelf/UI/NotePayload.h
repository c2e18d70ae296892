#pragma once
#include "ZentProto/RecordCodec.h"

#include <string>

namespace shelf {

// What the shelf hands the note module's note.createFromText.
struct NotePayload {
    std::string text;
    std::string source;

    template <class V>
    void fields(V& v) {
        v.required("text", text);
        v.required("source", source);
    }
};

}  // namespace shelf
