/*
 * Turns query changes into debounced backend loads and applies the answers. The error is settled
 * before the entries are replaced and announced, so a listener to entriesChanged already reads the
 * right error.
 */
#include "ClipList.h"

#include <optional>

namespace clipboard {

ClipList::ClipList(zent::ModuleContext& ctx, std::int64_t limit, zent::ZentDelay delay, QObject* parent)
    : QObject(parent), ctx_(ctx), limit_(limit), delay_(std::move(delay)) {}

void ClipList::setQuery(const std::string& query) {
    if (query == query_) return;
    query_ = query;
    emit queryChanged();
    schedule();
}

// Each call outdates the timers before it: changes at 0, 50 and 100 ms give one load, at 190 ms.
void ClipList::schedule() {
    std::uint64_t mine = ++waiting_;
    delay_(debounce, this, [this, mine] {
        if (waiting_ == mine) load();
    });
}

void ClipList::load() {
    ++waiting_;
    std::uint64_t mine = ++token_;
    ClipListParams params{query_, limit_, 0};
    ctx_.call<std::optional<std::vector<ClipEntry>>>(
        "clip.list", params,
        [this, mine](zent::Outcome<std::optional<std::vector<ClipEntry>>> answer) {
            if (mine != token_) return;  // a later load is under way; its answer counts
            // A history the backend cannot open is an error to show, not an empty list.
            if (!answer) return setError(answer.errorMessage());
            // A successful answer without a value leaves entries, error and loaded_ as they were,
            // and onLoaded does not run.
            if (!answer.value()) return;
            setError({});
            if (*answer.value() != entries_) {
                entries_ = *answer.value();
                emit entriesChanged();
            }
            if (!loaded_) {
                loaded_ = true;
                emit loadedChanged();
            }
            if (onLoaded) onLoaded();
        },
        this);
}

void ClipList::setError(std::string error) {
    if (error == error_) return;
    error_ = std::move(error);
    emit errorChanged();
}

}  // namespace clipboard
