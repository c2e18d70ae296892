#pragma once
// What a window says when a note could not be opened: the backend's own reason when it gave
// one (a file too large, or one that is no regular file), else the general words.
#include "NoteStrings.h"

#include "ZentKit/Outcome.h"

namespace note {

template <class T>
QString openFailure(const zent::Outcome<T>& answer, const QString& fallback) {
    if (auto error = answer.rpcError(); error && !error->message.empty()) return qs(error->message);
    return fallback;
}

}  // namespace note
