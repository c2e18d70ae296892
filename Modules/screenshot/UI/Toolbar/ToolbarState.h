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
    int colorIndex() const { return colorIndex_; }
    double fontSize() const { return fontSize_; }
    // Present while the barcode list is open.
    const std::optional<std::vector<BarCode>>& codes() const { return codes_; }
    const std::set<std::string>& hidden() const { return hidden_; }

    void setTool(ShotTool tool);
    void setCanUndo(bool canUndo);
    void setColorIndex(int index);
    void setFontSize(double size);
    void setCodes(std::optional<std::vector<BarCode>> codes);
    void setHidden(std::set<std::string> hidden);

signals:
    void changed();

private:
    ShotTool tool_ = ShotTool::none;
    bool canUndo_ = false;
    int colorIndex_ = 0;
    double fontSize_ = 24;
    std::optional<std::vector<BarCode>> codes_;
    std::set<std::string> hidden_;
};

}  // namespace screenshot
