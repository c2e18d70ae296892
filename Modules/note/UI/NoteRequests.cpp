/*
 * Names windows by number: 1 gives "note", 3 gives "note-3".
 */
#include "NoteRequests.h"

namespace note {

std::string windowName(std::int64_t id) {
    return id < 2 ? std::string("note") : "note-" + std::to_string(id);
}

}  // namespace note
