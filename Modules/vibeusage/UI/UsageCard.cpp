/*
 * Builds the placeholder and both tool blocks once, then only switches between them and refills
 * the rows when the model announces a change. Figures go from the model's snapshot through the
 * text functions into each UsageRow, which decides what to show. The model is held by reference
 * and has to outlive the card's use of it.
 */
#include "UsageCard.h"

#include "Divider.h"
#include "UsageModel.h"
#include "UsageRow.h"
#include "UsageText.h"

#include "ZentKit/Theme/ZentPlaceholder.h"

#include <QVBoxLayout>

namespace vibeusage {

UsageCard::UsageCard(UsageModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("usage-card");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    placeholder_ = new zent::ZentPlaceholder(QStringLiteral("正在读取用量\u2026"), "hourglass");
    placeholder_->setObjectName("usage-loading");
    column->addWidget(placeholder_);

    // One container for both rows and the divider, so a single setVisible() switches them
    // together.
    blocks_ = new QWidget;
    blocks_->setObjectName("usage-blocks");
    auto* stack = new QVBoxLayout(blocks_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    claude_ = new UsageRow(QStringLiteral("Claude Code"), QStringLiteral("未检测到 Claude Code 使用记录"));
    claude_->setObjectName("usage-claude");
    stack->addWidget(claude_);
    stack->addWidget(new Divider(0.6));
    codex_ = new UsageRow(QStringLiteral("Codex"), QStringLiteral("未检测到 Codex CLI 使用记录"));
    codex_->setObjectName("usage-codex");
    stack->addWidget(codex_);
    column->addWidget(blocks_);
    // Room beyond what the blocks need goes below them, not between their lines.
    column->addStretch(1);

    connect(&model_, &UsageModel::snapChanged, this, [this] { refresh(); });
    // The signal reports later changes only, so a snapshot the model already holds has to be shown
    // here.
    refresh();
}

void UsageCard::refresh() {
    const auto& snap = model_.snap();
    // Until the backend's first scan has finished its snapshot knows nothing yet: "not
    // detected" would be a guess.
    const bool scanned = snap && snap->updatedAt != 0;
    placeholder_->setVisible(!scanned);
    blocks_->setVisible(scanned);
    if (!scanned) return;
    const ClaudeUsage& claude = snap->claude;
    // The lines are built even for an undetected tool; the row returns before using them.
    claude_->setFigures({claude.detected, claude.pct, claudeLine(claude), totalsLine(claude.today, claude.week)});
    const CodexUsage& codex = snap->codex;
    codex_->setFigures({codex.detected, codex.pct, codexLine(codex), totalsLine(codex.todayTokens, codex.weekTokens)});
}

}  // namespace vibeusage
