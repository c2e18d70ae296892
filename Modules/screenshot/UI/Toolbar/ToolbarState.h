#pragma once
// What the toolbar shows, kept in step with the editor by its host. Each setter announces a
// change only when the value really differs.
#include "Editor/ShotMark.h"

#include "screenshot/Shared/ShotTypes.h"

#include <QObject>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace screenshot {

class ToolbarState : public QObject {
    Q_OBJECT

public:
    ShotTool tool() const { return tool_; }
    bool canUndo() const { return canUndo_; }
    bool canRedo() const { return canRedo_; }
    int colorIndex() const { return colorIndex_; }
    double fontSize() const { return fontSize_; }
    // The stroke width in view points, and whether mosaic and blur follow a brush.
    double lineWidth() const { return lineWidth_; }
    bool effectBrush() const { return effectBrush_; }
    // Present while the barcode list is open.
    const std::optional<std::vector<BarCode>>& codes() const { return codes_; }
    const std::set<std::string>& hidden() const { return hidden_; }

    void setTool(ShotTool tool);
    void setCanUndo(bool canUndo);
    void setCanRedo(bool canRedo);
    void setColorIndex(int index);
    void setFontSize(double size);
    void setLineWidth(double width);
    void setEffectBrush(bool brush);
    void setCodes(std::optional<std::vector<BarCode>> codes);
    void setHidden(std::set<std::string> hidden);

signals:
    void changed();

private:
    ShotTool tool_ = ShotTool::none;
    bool canUndo_ = false;
    bool canRedo_ = false;
    int colorIndex_ = 0;
    double fontSize_ = 24;
    double lineWidth_ = 3;
    bool effectBrush_ = false;
    std::optional<std::vector<BarCode>> codes_;
    std::set<std::string> hidden_;
};

}  // namespace screenshot
