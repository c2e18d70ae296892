#pragma once
// The shell's panel: the widgets row at the top, then one card per module in manifest order,
// in a scrolling area, then the footer the application adds (the settings button). The panel
// is never taller than the free area of the screen it opens on; where one column of cards
// would not fit but two fit side by side, the cards take two columns.
#include "ZentProto/JSONValue.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zent::shell {

class PanelWindow : public QWidget {
public:
    explicit PanelWindow(QWidget* parent = nullptr);

    // Where a panel made again takes up what the user left in the one before: its place on the
    // screen, how far the cards were scrolled and which control had the focus (its place among
    // the panel's widgets, made in the same order).
    struct Place {
        std::optional<QPoint> position;  // none before it was first shown: the window manager places it
        int scroll = 0;
        int focus = -1;
    };
    Place place() const;
    // Before the panel is first shown.
    void takePlace(const Place& place);

    // A view a module made for the panel: its card (with the action bar) or its widget.
    struct ModuleView {
        std::string moduleID;
        bool widget = false;
        QWidget* view = nullptr;
    };
    const std::vector<ModuleView>& moduleViews() const { return moduleViews_; }
    // The card frame of a module: its icon, name and state line, with the bundle's card
    // (or a placeholder) inside.
    void addCard(const std::string& moduleID, const QString& name, const std::string& symbol, QWidget* card);
    // A module's widget, in the row above the cards.
    void addWidgetView(const std::string& moduleID, QWidget* widget);
    // Below the cards, outside the scrolling area: always in view.
    void addFooter(QWidget* footer);
    QWidget* widgetView(const std::string& moduleID) const {
        auto it = widgets_.find(moduleID);
        return it == widgets_.end() ? nullptr : it->second;
    }
    void setState(const std::string& moduleID, const QString& text, bool bad);
    // The card's "重新启动" button, shown while the module is down.
    void onRestart(const std::string& moduleID, std::function<void()> restart);
    void showRestart(const std::string& moduleID, bool shown);
    bool hasCard(const std::string& moduleID) const { return cards_.count(moduleID) > 0; }
    QWidget* card(const std::string& moduleID) const {
        auto it = cards_.find(moduleID);
        return it == cards_.end() ? nullptr : it->second;
    }
    // Scrolls the module's card into view.
    void revealCard(const std::string& moduleID);

    QScrollArea* cardArea() const { return scroll_; }
    int columns() const { return static_cast<int>(columns_.size()); }
    // The panel's whole size on the screen it is on: as much as its content wants, no more
    // than the screen's free area leaves (less the window manager's frame).
    QSize sizeHint() const override;

    // What the user can reach now, for the state report: the panel's frame and client area,
    // the screen's free area, the columns, the scroll position and its end, the cards in view,
    // the focused control and whether it is in view, and the footer buttons' centres in panel
    // coordinates.
    JSONValue report() const;

    // Splits cards of these heights, in order, into at most `columns` runs whose tallest is as
    // short as it can be; the sizes of the runs.
    static std::vector<int> splitIntoColumns(const std::vector<int>& heights, int columns, int spacing);

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange(int columns);
    int wantedColumns() const;
    QRect freeArea() const;
    QSize frameExtra() const;
    bool frameGuessed() const;
    int cardWidth() const;
    int chromeHeight() const;
    void fit();

    QVBoxLayout* outer_;
    QHBoxLayout* widgetRow_;
    QScrollArea* scroll_;
    QWidget* content_;
    QHBoxLayout* columnsRow_;
    std::vector<QVBoxLayout*> columns_;
    std::vector<QWidget*> order_;
    QPointer<QWidget> lastFocus_;
    bool fitPending_ = false;
    int fittedContentHeight_ = -1;
    bool refitOnMove_ = false;
    bool screenWatched_ = false;
    std::map<std::string, QWidget*> widgets_;
    std::map<std::string, QLabel*> stateLabels_;
    std::map<std::string, QWidget*> cards_;
    std::map<std::string, QPushButton*> restartButtons_;
    std::vector<ModuleView> moduleViews_;
    std::optional<Place> placeToTake_;
};

}  // namespace zent::shell
