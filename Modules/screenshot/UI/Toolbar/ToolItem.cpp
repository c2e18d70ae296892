#include "Toolbar/ToolItem.h"

namespace screenshot {

const std::vector<ToolItem>& ToolItems::all() {
    static const std::vector<ToolItem> items{ToolItem::copy,   ToolItem::dropper, ToolItem::qr,   ToolItem::flip,
                                             ToolItem::rotate, ToolItem::mosaic,  ToolItem::rect, ToolItem::arrow,
                                             ToolItem::text,   ToolItem::undo,    ToolItem::save, ToolItem::ocr,
                                             ToolItem::pin,    ToolItem::done};
    return items;
}

std::string ToolItems::rawValue(ToolItem item) {
    switch (item) {
    case ToolItem::copy: return "copy";
    case ToolItem::dropper: return "dropper";
    case ToolItem::qr: return "qr";
    case ToolItem::flip: return "flip";
    case ToolItem::rotate: return "rotate";
    case ToolItem::mosaic: return "mosaic";
    case ToolItem::rect: return "rect";
    case ToolItem::arrow: return "arrow";
    case ToolItem::text: return "text";
    case ToolItem::undo: return "undo";
    case ToolItem::save: return "save";
    case ToolItem::ocr: return "ocr";
    case ToolItem::pin: return "pin";
    case ToolItem::done: return "done";
    }
    return {};
}

std::optional<ToolItem> ToolItems::parse(const std::string& raw) {
    for (ToolItem item : all())
        if (rawValue(item) == raw) return item;
    return std::nullopt;
}

QString ToolItems::label(ToolItem item) {
    switch (item) {
    case ToolItem::copy: return "复制";
    case ToolItem::dropper: return "取色(松手复制 HEX,按住 Alt 复制 rgb)";
    case ToolItem::qr: return "二维码";
    case ToolItem::flip: return "水平镜像";
    case ToolItem::rotate: return "顺时针旋转";
    case ToolItem::mosaic: return "马赛克";
    case ToolItem::rect: return "矩形";
    case ToolItem::arrow: return "箭头";
    case ToolItem::text: return "文字";
    case ToolItem::undo: return "撤销 Ctrl+Z";
    case ToolItem::save: return "保存 Ctrl+S";
    case ToolItem::ocr: return "文字识别";
    case ToolItem::pin: return "钉在桌面";
    case ToolItem::done: return "完成并复制 ↩";
    }
    return {};
}

std::string ToolItems::symbol(ToolItem item) {
    switch (item) {
    case ToolItem::copy: return "doc.on.doc";
    case ToolItem::dropper: return "eyedropper";
    case ToolItem::qr: return "qrcode";
    case ToolItem::flip: return "arrow.left.and.right.righttriangle.left.righttriangle.right";
    case ToolItem::rotate: return "rotate.right";
    case ToolItem::mosaic: return "checkerboard.rectangle";
    case ToolItem::rect: return "rectangle";
    case ToolItem::arrow: return "arrow.up.right";
    case ToolItem::text: return "textformat";
    case ToolItem::undo: return "arrow.uturn.backward";
    case ToolItem::save: return "square.and.arrow.down";
    case ToolItem::ocr: return "text.viewfinder";
    case ToolItem::pin: return "pin";
    case ToolItem::done: return "checkmark";
    }
    return {};
}

std::optional<ShotTool> ToolItems::tool(ToolItem item) {
    switch (item) {
    case ToolItem::dropper: return ShotTool::dropper;
    case ToolItem::mosaic: return ShotTool::mosaic;
    case ToolItem::rect: return ShotTool::rect;
    case ToolItem::arrow: return ShotTool::arrow;
    case ToolItem::text: return ShotTool::text;
    default: return std::nullopt;
    }
}

const ToolGroups& inlineGroups() {
    static const ToolGroups groups{{ToolItem::dropper, ToolItem::qr},
                                   {ToolItem::flip},
                                   {ToolItem::mosaic, ToolItem::rect, ToolItem::arrow, ToolItem::text},
                                   {ToolItem::ocr, ToolItem::pin},
                                   {ToolItem::undo, ToolItem::save}};
    return groups;
}

const ToolGroups& pinGroups() {
    static const ToolGroups groups{{ToolItem::copy, ToolItem::dropper, ToolItem::qr},
                                   {ToolItem::flip, ToolItem::rotate},
                                   {ToolItem::mosaic, ToolItem::rect, ToolItem::arrow, ToolItem::text},
                                   {ToolItem::undo, ToolItem::save},
                                   {ToolItem::ocr}};
    return groups;
}

}  // namespace screenshot
