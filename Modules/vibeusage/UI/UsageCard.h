#pragma once
// The module's card: a placeholder until the first snapshot, then one block for Claude Code
// and one for Codex.
#include <QWidget>

namespace zent {
class ZentPlaceholder;
}

namespace vibeusage {

class UsageModel;
class UsageRow;

class UsageCard : public QWidget {
public:
    explicit UsageCard(UsageModel& model, QWidget* parent = nullptr);

    zent::ZentPlaceholder* placeholder() const { return placeholder_; }
    QWidget* blocks() const { return blocks_; }
    UsageRow* claudeRow() const { return claude_; }
    UsageRow* codexRow() const { return codex_; }

private:
    void refresh();

    UsageModel& model_;
    zent::ZentPlaceholder* placeholder_;
    QWidget* blocks_;
    UsageRow* claude_;
    UsageRow* codex_;
};

}  // namespace vibeusage
