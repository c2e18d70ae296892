#pragma once
// The module's settings page: the backend's defaults for a new timer, one field per change, and
// the history of runs, which it can also clear.
#include "pomodoro/Shared/PomoTypes.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace pomodoro {

class PomoModel;
class PomoSeg;

class PomoSettings : public QWidget {
public:
    explicit PomoSettings(PomoModel& model, QWidget* parent = nullptr);
    ~PomoSettings() override;

    const std::vector<PomoHistoryItem>& history() const { return history_; }
    bool showsHistory() const { return showHistory_; }

private:
    QWidget* buildGroup();
    QWidget* stepper(QLabel** shown, std::function<PomoConfigPatch(const PomoConfig&)> minus,
                     std::function<PomoConfigPatch(const PomoConfig&)> plus);
    void refresh();
    void patch(const std::function<PomoConfigPatch(const PomoConfig&)>& make);
    void groupAppeared();
    void groupVanished();
    void clearHistory();
    void setHistory(std::vector<PomoHistoryItem> items);
    void setShowHistory(bool show);
    void rebuildHistory();

    PomoModel& model_;
    std::vector<PomoHistoryItem> history_;
    bool showHistory_ = false;

    QWidget* placeholder_ = nullptr;
    QWidget* group_ = nullptr;
    QLabel* workText_ = nullptr;
    QLabel* restText_ = nullptr;
    QLabel* roundsText_ = nullptr;
    PomoSeg* reminder_ = nullptr;
    QWidget* autoFloat_ = nullptr;
    QLabel* historySubtitle_ = nullptr;
    QWidget* toggleButton_ = nullptr;
    QWidget* clearButton_ = nullptr;
    QWidget* historyList_ = nullptr;
    QVBoxLayout* historyLayout_ = nullptr;
    // Lives while the group is on screen: a history answer that comes after it went is dropped.
    // Parentless, so that dropping it while Qt walks the page's children is safe.
    std::unique_ptr<QObject> appearance_;
};

}  // namespace pomodoro
