/*
 * Maps each toolbar item to its stored name, tooltip, icon name and editor tool, and defines the
 * two button layouts. The toolbar walks a layout, drops items whose stored name is in the hidden
 * set, and asks for the rest when it builds and paints each button. A new item has to be added to
 * the list in all(), to the switches and to a layout before it works everywhere.
 */
#include "Toolbar/ToolItem.h"

namespace screenshot {

// Lists the items in the order of the enum. parse() searches this list, so an item missing here
// has a name but cannot be found by it.
const std::vector<ToolItem>& ToolItems::all() {
    static const std::vector<ToolItem> items{
        ToolItem::copy,   ToolItem::dropper, ToolItem::qr,     ToolItem::flip,        ToolItem::rotate, ToolItem::mosaic,
        ToolItem::rect,   ToolItem::arrow,   ToolItem::text,   ToolItem::pen,         ToolItem::line,   ToolItem::ellipse,
        ToolItem::highlighter, ToolItem::step, ToolItem::blur, ToolItem::select,      ToolItem::undo,   ToolItem::redo,
        ToolItem::save,   ToolItem::copyPath, ToolItem::ocr,   ToolItem::pin,         ToolItem::done,   ToolItem::longCapture};
    return items;
}

// These names are the keys compared with ToolbarState::hidden() and read back by parse(). They
// must stay distinct, and renaming one makes names saved or passed in its old form stop matching.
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
    case ToolItem::pen: return "pen";
    case ToolItem::line: return "line";
    case ToolItem::ellipse: return "ellipse";
    case ToolItem::highlighter: return "highlighter";
    case ToolItem::step: return "step";
    case ToolItem::blur: return "blur";
    case ToolItem::select: return "select";
    case ToolItem::undo: return "undo";
    case ToolItem::redo: return "redo";
    case ToolItem::save: return "save";
    case ToolItem::copyPath: return "copyPath";
    case ToolItem::ocr: return "ocr";
    case ToolItem::pin: return "pin";
    case ToolItem::done: return "done";
    case ToolItem::longCapture: return "longCapture";
    }
    // Reached only by a value outside the enum. The switch has no default, which lets a compiler
    // warn when a new item is not handled.
    return {};
}

// Goes through rawValue() so that the names are written in one place. The match is exact,
// including case: "copyPath" is found, "copypath" gives nothing.
std::optional<ToolItem> ToolItems::parse(const std::string& raw) {
    for (ToolItem item : all())
        if (rawValue(item) == raw) return item;
    return std::nullopt;
}

QString ToolItems::label(ToolItem item) {
    // A tool with a letter key names it after its name.
    auto keyed = [item](const char* name) {
        // Items that are no editor tool, and tools without a letter, keep the plain name. If the
        // letter for pen were P, the tooltip would read "画笔 P".
        auto letter = tool(item) ? ShotTools::letter(*tool(item)) : std::nullopt;
        return letter ? QString("%1 %2").arg(name, QChar(*letter)) : QString(name);
    };
    // Only the items passed through keyed() follow the letters in ShotTools. The shortcuts for
    // undo, redo and save are plain text here and must be changed by hand together with the key
    // handling.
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
    case ToolItem::pen: return keyed("画笔");
    case ToolItem::line: return keyed("直线");
    case ToolItem::ellipse: return keyed("椭圆");
    case ToolItem::highlighter: return keyed("荧光笔");
    case ToolItem::step: return keyed("序号");
    case ToolItem::blur: return keyed("模糊");
    // The usage hint goes after the letter, so the key stays next to the name.
    case ToolItem::select: return keyed("选择") + "(拖动移动,Delete 删除)";
    case ToolItem::undo: return "撤销 Ctrl+Z";
    case ToolItem::redo: return "重做 Ctrl+Shift+Z";
    case ToolItem::save: return "保存 Ctrl+S";
    case ToolItem::copyPath: return "复制文件路径";
    case ToolItem::ocr: return "文字识别";
    case ToolItem::pin: return "钉在桌面";
    case ToolItem::done: return "完成并复制 ↩";
    case ToolItem::longCapture: return "长截图(滚动截取)";
    }
    return {};
}

// The names are handed to ZentIcon::paint, so each has to be one that it knows. The text item is
// the exception in the toolbar, where ToolButton draws a letter instead.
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
    case ToolItem::pen: return "scribble";
    case ToolItem::line: return "line.diagonal";
    case ToolItem::ellipse: return "oval";
    case ToolItem::highlighter: return "highlighter";
    case ToolItem::step: return "1.circle";
    case ToolItem::blur: return "drop.halffull";
    case ToolItem::select: return "cursorarrow";
    case ToolItem::undo: return "arrow.uturn.backward";
    case ToolItem::redo: return "arrow.uturn.forward";
    case ToolItem::save: return "square.and.arrow.down";
    case ToolItem::copyPath: return "link";
    case ToolItem::ocr: return "text.viewfinder";
    case ToolItem::pin: return "pin";
    case ToolItem::done: return "checkmark";
    case ToolItem::longCapture: return "scroll";
    }
    return {};
}

// Decides which buttons can light up: the toolbar compares this result with the current tool.
// ShotTool::none is never returned, so no button is active while no tool is chosen.
std::optional<ShotTool> ToolItems::tool(ToolItem item) {
    switch (item) {
    case ToolItem::dropper: return ShotTool::dropper;
    case ToolItem::mosaic: return ShotTool::mosaic;
    case ToolItem::rect: return ShotTool::rect;
    case ToolItem::arrow: return ShotTool::arrow;
    case ToolItem::text: return ShotTool::text;
    case ToolItem::pen: return ShotTool::pen;
    case ToolItem::line: return ShotTool::line;
    case ToolItem::ellipse: return ShotTool::ellipse;
    case ToolItem::highlighter: return ShotTool::highlighter;
    case ToolItem::step: return ShotTool::step;
    case ToolItem::blur: return ShotTool::blur;
    case ToolItem::select: return ShotTool::select;
    // Actions such as copy, undo and pin end here. Because of the default, a new drawing item left
    // out of this switch compiles without a warning and simply never shows as active.
    default: return std::nullopt;
    }
}

// Each inner list becomes one block of buttons with separators between blocks. Copy and rotate are
// not offered here. Done is left out because the toolbar appends it itself; listing it would show
// it twice. With nothing hidden, the five groups give 21 buttons, plus done.
const ToolGroups& inlineGroups() {
    static const ToolGroups groups{{ToolItem::dropper, ToolItem::qr},
                                   {ToolItem::flip},
                                   {ToolItem::mosaic, ToolItem::rect, ToolItem::arrow, ToolItem::text, ToolItem::pen,
                                    ToolItem::line, ToolItem::ellipse, ToolItem::highlighter, ToolItem::step, ToolItem::blur,
                                    ToolItem::select},
                                   {ToolItem::ocr, ToolItem::pin, ToolItem::longCapture},
                                   {ToolItem::undo, ToolItem::redo, ToolItem::save, ToolItem::copyPath}};
    return groups;
}

// Has copy and rotate, which the inline layout lacks, and leaves out pin and long capture. The
// drawing group holds the same tools in the same order as the inline one, so a new tool normally
// belongs in both lists.
const ToolGroups& pinGroups() {
    static const ToolGroups groups{{ToolItem::copy, ToolItem::dropper, ToolItem::qr},
                                   {ToolItem::flip, ToolItem::rotate},
                                   {ToolItem::mosaic, ToolItem::rect, ToolItem::arrow, ToolItem::text, ToolItem::pen,
                                    ToolItem::line, ToolItem::ellipse, ToolItem::highlighter, ToolItem::step, ToolItem::blur,
                                    ToolItem::select},
                                   {ToolItem::undo, ToolItem::redo, ToolItem::save, ToolItem::copyPath},
                                   {ToolItem::ocr}};
    return groups;
}

}  // namespace screenshot
