#pragma once
// The module's pinned images: opening one where the capture was (or centred, staggered),
// closing all at shutdown, and bringing lost ones back after a wake.
#include <QImage>
#include <QPointer>
#include <QRectF>

#include <optional>
#include <vector>

namespace screenshot {

class PinPanel;
class ShotModel;

class PinManager {
public:
    static constexpr double strip = 44;

    explicit PinManager(ShotModel* model);
    ~PinManager();

    void open(const QImage& image, double scale, std::optional<QRectF> at);
    void closeAll();
    void revalidate();

    const std::vector<QPointer<PinPanel>>& pins() const { return pins_; }
    int seq() const { return seq_; }

    // Where a pin of this natural size goes: the global frame of the whole panel.
    static QRectF placement(QSizeF natural, std::optional<QRectF> at, const QRectF& visible, int seq, double toolbarMinWidth);

private:
    QPointer<ShotModel> model_;
    std::vector<QPointer<PinPanel>> pins_;
    int seq_ = 0;
};

}  // namespace screenshot
