#pragma once
// The module's card on the panel: search, the two-press clear, the paused badge and the rows.
#include "clipboard/Shared/ClipTypes.h"

#include <QWidget>

#include <chrono>
#include <cstdint>
#include <map>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace clipboard {

class CardRow;
class ClipModel;

class ClipCard : public QWidget {
public:
    static constexpr std::chrono::milliseconds armTime{3000};

    explicit ClipCard(ClipModel& model, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    QPushButton* clearButton() const { return clear_; }
    bool armed() const { return armClear_; }
    QWidget* pausedBadge() const { return paused_; }
    QScrollArea* list() const { return scroll_; }
    QLabel* emptyText() const { return emptyText_; }
    QWidget* emptyState() const { return empty_; }
    // The line telling that a damaged history was replaced; hidden otherwise.
    QLabel* noticeLine() const { return notice_; }
    // The rows in list order.
    std::vector<CardRow*> rows() const;

private:
    void pressClear();
    void setArmed(bool armed);
    void syncRows();
    void syncEmpty();
    void syncNotice();

    ClipModel& model_;
    bool armClear_ = false;
    QLineEdit* search_;
    QPushButton* clear_;
    QWidget* paused_;
    QScrollArea* scroll_;
    QWidget* rowsBox_;
    QVBoxLayout* rowsLayout_;
    QWidget* empty_;
    QLabel* emptyText_;
    QLabel* notice_;
    std::map<std::int64_t, CardRow*> rowsByID_;
};

}  // namespace clipboard
