#pragma once
// The selected entry in full: text, a large image with its recognised text, or the files.
#include <QImage>
#include <QWidget>

#include <string>

class QVBoxLayout;

namespace clipboard {

class ClipModel;

class PreviewPane : public QWidget {
public:
    explicit PreviewPane(ClipModel& model, QWidget* parent = nullptr);

    // What the image area shows for the current detail.
    enum class ImageState { none, loading, shown, failed };
    ImageState imageState() const;
    // The content shown now: null while the pane is empty.
    QWidget* content() const { return content_; }

private:
    void rebuild();
    QWidget* textContent();
    QWidget* imageContent();
    QWidget* filesContent();
    QWidget* footer();
    void loadImage(const std::string& path);

    ClipModel& model_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    QImage big_;
    std::string bigPath_;
    bool bigFailed_ = false;
    std::string loadingPath_;
};

}  // namespace clipboard
