#pragma once
// The sharing card: the switch, and while sharing runs the link as a QR code, as text and with
// a copy button; the text of a failed start below the header; and whether phones may upload.
#include <QWidget>

#include <chrono>

class QLabel;
class QPushButton;

namespace zent {
class ZentLabel;
class ZentSwitch;
}  // namespace zent

namespace lanshare {

class LanModel;
class LinkText;
class QRTile;
class Spinner;

class LanCard : public QWidget {
public:
    static constexpr std::chrono::milliseconds copiedLength{1200};
    static constexpr int shownUploads = 3;

    explicit LanCard(LanModel& model, QWidget* parent = nullptr);
    bool copied() const { return copied_; }

private:
    QWidget* buildHeader();
    QWidget* buildShareRow();
    QWidget* buildUploadRow();
    void refresh();
    void copy();
    void setCopied(bool copied);

    LanModel& model_;
    bool copied_ = false;

    QLabel* subtitle_ = nullptr;
    Spinner* spinner_ = nullptr;
    zent::ZentSwitch* switch_ = nullptr;
    zent::ZentLabel* error_ = nullptr;
    QWidget* shareRow_ = nullptr;
    QRTile* qr_ = nullptr;
    LinkText* link_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    zent::ZentSwitch* uploadSwitch_ = nullptr;
    QLabel* uploads_ = nullptr;
};

}  // namespace lanshare
