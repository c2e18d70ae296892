#pragma once
// The content of the history window: search row with the filter chip, the list beside the
// preview, and the key hints.
#include <QWidget>

#include <chrono>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace zent {
class ZentDialog;
}

namespace clipboard {

class ClipModel;
class HistoryRow;
class PreviewPane;

class HistoryWindow : public QWidget {
public:
    static constexpr std::chrono::milliseconds refocusPause{60};

    explicit HistoryWindow(ClipModel& model, QWidget* parent = nullptr);

    // "图片" for /pic, "链接" for /url, else empty (no chip).
    static QString filterChip(const std::string& query);
    static const std::vector<QString>& keyHints();

    QLineEdit* searchField() const { return search_; }
    QLabel* chip() const { return chip_; }
    QWidget* pausedLabel() const { return paused_; }
    QWidget* listArea() const { return listArea_; }
    QLabel* emptyText() const { return emptyText_; }
    QScrollArea* scroll() const { return scroll_; }
    PreviewPane* preview() const { return preview_; }
    const std::vector<HistoryRow*>& rows() const { return rows_; }
    zent::ZentDialog* editor() const { return editor_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void syncRows();
    void syncSelection();
    void syncEmpty();
    void syncChip();

    ClipModel& model_;
    QLineEdit* search_;
    QLabel* chip_;
    QWidget* paused_;
    QWidget* listArea_;
    QWidget* listDivider_;
    QStackedWidget* listStack_;
    QScrollArea* scroll_;
    QVBoxLayout* rowsLayout_;
    QLabel* emptyText_;
    PreviewPane* preview_;
    std::vector<HistoryRow*> rows_;
    zent::ZentDialog* editor_;
};

}  // namespace clipboard
