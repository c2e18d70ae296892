#pragma once
// A small dark popover that floats inside a host view rather than in a window of its own:
// the card look, its placement next to an anchor, and the flat button used inside it.
#include <QAbstractButton>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace screenshot {

// The card: rounded, dark, with a transparent margin of `margin` that holds its shadow.
class PopChrome : public QWidget {
public:
    static constexpr int margin = 12;
    PopChrome(QWidget* content, double radius, QWidget* parent = nullptr);
    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* content_;
    double radius_;
};

class PopButton : public QAbstractButton {
public:
    PopButton(QWidget* label, double radius, std::function<void()> action, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    bool isHovered() const { return hover_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* label_;
    double radius_;
    bool hover_ = false;
};

class PopHost {
public:
    ~PopHost();
    // Takes the content; reuses the card when it already sits in this container.
    void present(QWidget* content, QWidget* container, QPointF anchor, bool above);
    void update(QWidget* content);
    void dismiss();
    void place();
    PopChrome* host() const { return host_; }

private:
    QPointer<PopChrome> host_;
    QPointer<QWidget> container_;
    QPointF anchor_;
    bool above_ = true;
    double radius_ = 9;
};

}  // namespace screenshot
