#pragma once
// The module's settings page: the backend's defaults for a new timer, one field per change, and
// the history of runs, which it can also clear.
#include "pomodoro/Shared/PomoTypes.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace zent {
class SoundPlayer;
}

namespace pomodoro {

class PomoModel;
class PomoSeg;

class PomoSettings : public QWidget {
public:
    // Given the suggested path, the file to export the history to; empty cancels.
    using ChooseFile = std::function<QString(const QString& suggested)>;

    // `sounds` tells whether this machine can play a sound at all, `chooseFile` asks where to
    // export; the real player and a save dialog by default.
    explicit PomoSettings(PomoModel& model, QWidget* parent = nullptr, const zent::SoundPlayer* sounds = nullptr,
                          ChooseFile chooseFile = {});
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
    void exportHistory();
    QWidget* totalsView() const;

    PomoModel& model_;
    const zent::SoundPlayer& sounds_;
    ChooseFile chooseFile_;
    std::vector<PomoHistoryItem> history_;
    bool showHistory_ = false;

    QWidget* placeholder_ = nullptr;
    QWidget* group_ = nullptr;
    QLabel* workText_ = nullptr;
    QLabel* restText_ = nullptr;
    QLabel* roundsText_ = nullptr;
    PomoSeg* reminder_ = nullptr;
    QWidget* autoFloat_ = nullptr;
    QLabel* longEveryText_ = nullptr;
    QLabel* longRestText_ = nullptr;
    QLabel* volumeText_ = nullptr;
    PomoSeg* focusEndSound_ = nullptr;
    PomoSeg* restEndSound_ = nullptr;
    std::vector<QWidget*> switches_;
    QWidget* exportButton_ = nullptr;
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
