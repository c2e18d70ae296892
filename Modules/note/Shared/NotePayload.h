#pragma once
// What the note module's `note.createFromText` service takes from other modules' bundles:
// the text of the new note and where it came from.
#include "ZentProto/RecordCodec.h"

#include <string>

namespace note {

struct NotePayload {
    std::string text;
    std::string source;

    template <class V>
    void fields(V& v) {
        v.required("text", text);
        v.required("source", source);
    }
};

}  // namespace note
