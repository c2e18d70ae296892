#pragma once
// One history list as the backend returns it, with its own search text. Loads are numbered so
// that only the answer of the latest one is applied, in whatever order answers arrive.
#include "clipboard/Shared/ClipTypes.h"

#include "ZentKit/ModuleContext.h"
#include "ZentKit/ZentDelay.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace clipboard {

class ClipList : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds debounce{90};

    ClipList(zent::ModuleContext& ctx, std::int64_t limit, zent::ZentDelay delay, QObject* parent = nullptr);

    const std::string& query() const { return query_; }
    // A new text reloads 90 ms after the last change; the same text does nothing.
    void setQuery(const std::string& query);
    const std::vector<ClipEntry>& entries() const { return entries_; }
    bool loaded() const { return loaded_; }
    // The message of the latest load's failure; empty once a load succeeds.
    const std::string& error() const { return error_; }
    std::int64_t limit() const { return limit_; }

    // Reloads at once; a waiting debounced reload is dropped.
    void load();
    // Runs after each applied answer.
    std::function<void()> onLoaded;

signals:
    void queryChanged();
    void entriesChanged();
    void loadedChanged();
    void errorChanged();

private:
    void schedule();
    void setError(std::string error);

    zent::ModuleContext& ctx_;
    std::int64_t limit_;
    zent::ZentDelay delay_;
    std::string query_;
    std::vector<ClipEntry> entries_;
    bool loaded_ = false;
    std::string error_;
    std::uint64_t token_ = 0;
    // A pending debounced reload runs only while this still holds its number.
    std::uint64_t waiting_ = 0;
};

}  // namespace clipboard
