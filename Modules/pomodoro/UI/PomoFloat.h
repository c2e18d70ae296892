#pragma once
// The content of the window "float": a 220-point card whose height follows its look (idle
// button, start form, running countdown, finished panel) and which asks the shell to resize.
#include "PomoForm.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class QLabel;

namespace pomodoro {

class CountdownTicker;
class FloatMini;
class NumberEdit;
class PomoInput;
class PomoModel;
class PomoSeg;

class PomoFloat : public QWidget {
public:
    enum class Look { idle, form, running, done };
    static constexpr int width = 220;

    explicit PomoFloat(PomoModel& model, QWidget* parent = nullptr);

    Look look() const;
    int desiredHeight() const;
    const PomoForm& form() const { return form_; }
    // Whether the countdown is being redrawn: only while it runs and the window is on screen.
    bool ticking() const;
    // The width of the flash edge as drawn now (animated towards 2.5 or 0).
    double flashEdge() const { return flashEdge_; }
    // The size the view asks the shell for, so that a window fitted to its content agrees.
    QSize sizeHint() const override { return QSize(width, desiredHeight()); }
    // Each look is laid out to fit its height, so the window may always shrink to it.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct StepRow {
        QWidget* row = nullptr;
        NumberEdit* edit = nullptr;
    };
    QWidget* buildForm();
    QWidget* buildRunning();
    QWidget* buildDone();
    StepRow stepRow(const QString& title, std::int64_t& number, std::int64_t step, std::int64_t lo, std::int64_t hi,
                    const QString& unit);
    void refresh();
    void refreshForm();
    void refreshCountdown();
    void setShowForm(bool show);
    void start();
    void sendSize();
    void settleLayouts();
    void flashChanged();

    PomoModel& model_;
    PomoForm form_;
    bool showForm_ = false;
    bool shown_ = false;
    std::optional<int> sentHeight_;
    double flashEdge_ = 0;
    QPointer<QVariantAnimation> flashAnimation_;

    FloatMini* idle_ = nullptr;
    QWidget* formView_ = nullptr;
    QWidget* running_ = nullptr;
    QWidget* done_ = nullptr;

    PomoInput* labelField_ = nullptr;
    PomoSeg* modeSeg_ = nullptr;
    StepRow work_, rest_, rounds_;

    QLabel* phaseLabel_ = nullptr;
    QLabel* roundText_ = nullptr;
    QLabel* countdown_ = nullptr;
    FloatMini* pause_ = nullptr;
    FloatMini* skip_ = nullptr;
    FloatMini* stop_ = nullptr;
    QLabel* congrats_ = nullptr;
    FloatMini* again_ = nullptr;
    FloatMini* newTask_ = nullptr;
    FloatMini* end_ = nullptr;
    CountdownTicker* ticker_ = nullptr;
};

}  // namespace pomodoro
