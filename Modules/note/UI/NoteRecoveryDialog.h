#pragma once
// The question the next start asks about text kept in a recovery file.
#include "NoteRecovery.h"

#include <functional>

namespace note {

enum class RecoveryChoice { restore, discard, later };

// Shows the question without blocking and answers once the user chose.
void askToRestore(const RecoveredNote& note, std::function<void(RecoveryChoice)> answer);

}  // namespace note
