#pragma once
// The day's fortune stick: level, heading, the poem with a copy button, the date with the
// once-a-day rule, and the button that closes it. It makes no call of its own.
#include "calendar/Shared/CalTypes.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;

namespace calendar {

class PlainButton;

class FortuneView : public QWidget {
public:
    FortuneView(FortuneResult result, std::function<void()> onClose, QWidget* parent = nullptr);

    static QString levelName(const std::string& level);
    static zent::ZentDynamicColor levelColor(const std::string& level);

    bool copied() const { return copied_; }
    bool hoverPoem() const { return hoverPoem_; }
    // The copy button shows only over the poem, and for good once it has copied.
    double copyOpacity() const { return hoverPoem_ || copied_ ? 1 : 0; }
    PlainButton* copyButton() const { return copy_; }
    PlainButton* closeButton() const { return close_; }
    QWidget* poemCard() const { return poemCard_; }
    void copy();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class PoemCard;
    void setHoverPoem(bool hover);

    FortuneResult result_;
    std::function<void()> onClose_;
    bool copied_ = false;
    bool hoverPoem_ = false;
    QWidget* poemCard_ = nullptr;
    PlainButton* copy_ = nullptr;
    PlainButton* close_ = nullptr;
};

}  // namespace calendar
