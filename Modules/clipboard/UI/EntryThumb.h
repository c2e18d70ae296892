#pragma once
// The square picture at the start of a row: the entry's thumbnail, or a kind icon.
#include "clipboard/Shared/ClipTypes.h"

#include <QImage>
#include <QWidget>

#include <string>

namespace clipboard {

class EntryThumb : public QWidget {
public:
    EntryThumb(const ClipEntry& entry, int side, QWidget* parent = nullptr);

    // The picture file an image entry shows: its thumbnail when it has one, never both.
    static std::optional<std::string> picturePath(const ClipEntry& entry);
    // The icon shown when there is no picture to show.
    static std::string symbol(const ClipEntry& entry);
    bool showsPicture() const { return !picture_.isNull(); }
    const std::string& iconName() const { return icon_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    std::string icon_;
};

}  // namespace clipboard
