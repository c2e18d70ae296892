#pragma once
// A tile's file name: centred, at most two lines, shortened in the middle when it does not fit,
// so that both the start of the name and its extension stay readable. Drawn as plain text.
#include <QWidget>

namespace shelf {

class TileName : public QWidget {
public:
    static constexpr int maxLines = 2;

    explicit TileName(const QString& name, QWidget* parent = nullptr);
    const QString& name() const { return name_; }
    // The lines that show `text` in `width` pixels.
    static QStringList lines(const QString& text, const QFont& font, int width);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Finding the cut takes many layouts: kept for the last width asked about.
    const QStringList& shownLines(int width) const;

    QString name_;
    mutable int laidWidth_ = -1;
    mutable QStringList laid_;
};

}  // namespace shelf
