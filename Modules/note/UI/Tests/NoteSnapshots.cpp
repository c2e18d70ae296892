// note-snapshots OUTDIR: renders a note window (plain, with its tree, with the search open,
// collapsed) and the settings page in the light and the dark appearance, for looking at.
#include "NoteTestKit.h"

#include "NoteEditor.h"
#include "NotePanel.h"
#include "NoteSettingsView.h"
#include "NoteTextView.h"
#include "NoteWinState.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <iostream>

using namespace note;
using namespace note::test;

namespace {

// One sample of each kind of block and inline style, so a single picture shows them together. It
// ends without a line break, which makes the struck-out line the last block.
const char* sample =
    "# 周会记录\n"
    "\n"
    "今天讨论了 **发布计划** 和 *测试* 安排,详见 [说明](docs/plan.md)。\n"
    "\n"
    "- [x] 整理需求\n"
    "- [ ] 写发布说明\n"
    "- 普通条目,带 `inline code`\n"
    "1. 第一步\n"
    "2. 第二步\n"
    "\n"
    "> 引用:先做最小可用的版本。\n"
    "\n"
    "```cpp\n"
    "int main() { return 0; }\n"
    "```\n"
    "\n"
    "---\n"
    "\n"
    "~~作废的想法~~ 末尾一行";

// Pending layout work runs first, or the picture could show the state before the last change. The
// image has twice the widget's pixels and a matching ratio, so it is drawn sharp at the same
// logical size.
void save(QWidget& widget, const QString& path) {
    zent::test::spin(20);
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // A mid grey desk behind the translucent window, so its edges show.
    image.fill(QColor(150, 150, 155));
    QPainter painter(&image);
    // Leaving out the window background flag keeps Qt from filling the image first, so the grey
    // shows through translucent parts.
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    // A picture that cannot be written is reported on stderr, and the run goes on with the next
    // one.
    bool ok = image.save(path);
    std::cerr << (ok ? "wrote " : "FAILED ") << path.toStdString() << "\n";
}

}  // namespace

// Runs the same series of pictures once per appearance. After the tree, search and source pictures
// the step is undone, so that the next one starts from the plain window.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString out = argc > 1 ? argv[1] : QStringLiteral(".");
    QDir().mkpath(out);
    for (bool dark : {false, true}) {
        // The appearance is set before the rig and its windows are built.
        zent::ZentTheme::setAppearance(dark ? zent::ZentTheme::Appearance::dark : zent::ZentTheme::Appearance::light);
        QString tag = dark ? "dark" : "light";
        NoteRig rig;
        NoteTreeNode large = file("/n/导出的日志.md");
        large.tooLarge = true;
        std::vector<NoteTreeNode> tree{folder("/n/项目", {file("/n/项目/发布计划.md"), file("/n/项目/周会记录.md")}),
                                       file("/n/2024-05-01.md"), file("/n/随手记.md"), large};
        // Several equal answers are queued, so a repeated tree request in this round gets the same
        // tree.
        for (int i = 0; i < 4; ++i) rig.answerNext("note.tree", replyWith(tree));
        auto w = rig.open(1, doc("/n/项目/周会记录.md", sample));
        // With the caret at the very end the last line is the active block, and the blocks above
        // it are drawn as inactive.
        w->editor().setSelection({static_cast<int>(w->editor().text().size()), 0});
        w->editor().updateActiveBlock();
        w->panel().setFrame(QRectF(100, 100, 560, 520));
        save(w->panel(), out + "/window-" + tag + ".png");

        w->toggleTree();
        rig.settle();
        save(w->panel(), out + "/tree-" + tag + ".png");
        w->toggleTree();

        // The query and the hits are put in by hand, one with an excerpt and one without, so the
        // picture needs no search answer from the backend.
        w->state().setSearchQuery("发布");
        w->state().setHits({{"发布计划.md", "/n/项目/发布计划.md", 3, "发布前先冻结分支,然后……"},
                            {"周会记录.md", "/n/项目/周会记录.md", 1, ""}});
        w->openSearch();
        rig.settle();
        save(w->panel(), out + "/search-" + tag + ".png");
        w->closeSearch();

        // The selection starts at the last character of the heading and covers two line breaks, so
        // it ends at the start of the first paragraph, at index 8.
        w->editor().setSelection({5, 3});
        w->editor().updateActiveBlock();
        w->state().flipSourceMode();
        save(w->panel(), out + "/active-" + tag + ".png");
        w->state().flipSourceMode();

        w->toggleCollapse();
        rig.settle();
        save(w->panel(), out + "/collapsed-" + tag + ".png");

        // A note scrolled so that its image's top is above the view: the rest must show.
        {
            QImage picture(420, 260, QImage::Format_RGB32);
            // The hue changes along both axes, so the picture tells which part of the image is
            // showing.
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    picture.setPixelColor(x, y, QColor::fromHsv((x / 2 + y) % 360, 150, 230));
            QString folder = out + "/scrolled-note";
            QDir().mkpath(folder);
            picture.save(folder + "/photo.png");
            QString text = "# 相册\n\n上面的照片只露出下半截。\n\n![](photo.png)\n\n";
            // Thirty lines below the image give the note enough height to scroll the image partly
            // out of view.
            for (int i = 1; i <= 30; ++i) text += QString("第 %1 行\n").arg(i);
            auto shown = rig.open(2, doc((folder + "/相册.md").toStdString(), text.toStdString(), 2));
            shown->panel().setFrame(QRectF(120, 120, 560, 420));
            rig.settle();
            auto* view = shown->editor().textView();
            // Counting from zero, the lines are heading, blank, sentence, blank, image, so the
            // image is block 4.
            QTextBlock image = view->document()->findBlockByNumber(4);
            double top = view->document()->documentLayout()->blockBoundingRect(image).top();
            // Scrolls 125 pixels past the top of the image's block, so its upper part is cut off
            // and its lower part must still be drawn.
            view->verticalScrollBar()->setValue(static_cast<int>(top) + 5 + 120);
            save(shown->panel(), out + "/scrolled-image-" + tag + ".png");

            // The same window after a save that failed: the mark offers a retry and another file.
            shown->editor().replace({0, 0}, QStringLiteral("x"));
            rig.answerNext("note.write", reply("false"));
            shown->flushSave();
            rig.settle();
            save(shown->panel(), out + "/save-failed-" + tag + ".png");
        }

        NoteSettingsView page(*rig.manager);
        page.resize(520, 220);
        save(page, out + "/settings-" + tag + ".png");
    }
    return 0;
}
