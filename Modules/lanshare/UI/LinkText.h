#pragma once
// The share link as text: selectable, broken anywhere (a link has no spaces to break at), at most
// two lines, the second cut with an ellipsis when the link goes on.
#include <QLabel>

namespace lanshare {

class LinkText : public QLabel {
public:
    static constexpr int maxLines = 2;

    explicit LinkText(QWidget* parent = nullptr);
    void setLink(const QString& link);
    const QString& link() const { return link_; }
    // The lines that show `text` in `width` pixels.
    static QStringList lines(const QString& text, const QFont& font, int width, int maxLines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    QString link_;
};

}  // namespace lanshare
