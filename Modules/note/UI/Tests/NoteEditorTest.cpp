/*
 * Checks the note editor's behaviour from the outside: its answers to Return, Tab, clicks and
 * paste, its undo history, its live Markdown styling, and how it resolves links and images. Each
 * test builds an EditorRig, puts in text with a caret, and acts through the editor's methods or
 * through real key events. Styling and other put-off work runs in the event loop, so tests that
 * depend on it settle the rig before they compare text, selection or block formats. Handlers such
 * as handleNewline return true when they did the work and false when the key is left to plain
 * handling. Callbacks for opening links and saving images are replaced by recorders, so nothing
 * outside the test is touched.
 */
#include "NoteEditor.h"
#include "NoteFindBar.h"
#include "NoteStyle.h"
#include "NoteTextView.h"

#include "ZentKit/Tests/TestApp.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <set>

namespace note {
namespace {

// An editor on screen, so that layout and clicks work as they do in a window.
struct EditorRig {
    // Held by pointer so that it is built after app() has run: Qt widgets need the application
    // object to exist first.
    std::unique_ptr<NoteEditor> editor;
    EditorRig() {
        zent::test::app();
        editor = std::make_unique<NoteEditor>();
        editor->scrollView()->resize(480, 360);
        editor->scrollView()->show();
        zent::test::spin();
    }
    // An MDRange is a start and a length, so length 0 means a bare caret.
    void set(const QString& text, int caret) { editor->setText(text, MDRange{caret, 0}); }
    QString text() const { return editor->text(); }
    MDRange sel() const { return editor->selection(); }
    // Runs the event loop so that put-off work, such as restyling after a caret move, is done
    // before the next check.
    void settle() { zent::test::spin(5); }
};

// Character formats belong to fragments, so the block is walked until one covers the document-wide
// position. A position at the end of a block lies in no fragment and gives a default format.
QTextCharFormat formatAt(QTextDocument* doc, int position) {
    QTextBlock block = doc->findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        QTextFragment f = it.fragment();
        if (position >= f.position() && position < f.position() + f.length()) return f.charFormat();
    }
    return {};
}

// The next line repeats indent and marker, with three twists: numbers go up and keep their
// delimiter (9) becomes 10)), a ticked box continues unticked, and a quote mark without a space
// gains one.
TEST(NoteEditor, ReturnAtTheEndContinuesListsAndQuotes) {
    struct Case {
        QString line, continued;
    };
    const Case cases[] = {
        {"- item", "- "},          {"  * item", "  * "},      {"1. a", "2. "},     {"9) a", "10) "},
        {"- [x] done", "- [ ] "},  {"3. [ ] x", "4. [ ] "},   {"> quote", "> "},   {">quote", "> "},
        {"> > deep", "> > "},
    };
    for (const Case& c : cases) {
        EditorRig rig;
        // The line starts at 4, after "top" and its break, so adding its length puts the caret at
        // its end; for "1. a" that is 4 + 4 = 8.
        rig.set("top\n" + c.line, 4 + c.line.size());
        EXPECT_TRUE(rig.editor->handleNewline()) << c.line.toStdString();
        EXPECT_EQ(rig.text(), "top\n" + c.line + "\n" + c.continued) << c.line.toStdString();
        EXPECT_EQ(rig.sel().location, rig.text().size());
    }
}

// Sends real key presses to the text view rather than calling handleNewline, so the plain path
// taken when the handler declines is covered too.
TEST(NoteEditor, EveryReturnKeyMakesALineBreak) {
    struct Case {
        const char* name;
        QString text;
        int caret;
        bool source;
    };
    const Case cases[] = {
        {"end of a plain line", "plain", 5, false},
        {"end of a line mid-document", "# Title\nmiddle\nlast", 14, false},
        {"end of a line in source mode", "a line\nnext", 6, true},
        {"empty note", "", 0, false},
    };
    for (const Case& c : cases) {
        for (int presses : {1, 2, 3, 4, 5}) {
            EditorRig rig;
            rig.editor->setSourceMode(c.source);
            rig.set(c.text, c.caret);
            rig.editor->textView()->setFocus();
            for (int i = 0; i < presses; ++i) {
                QTest::keyClick(rig.editor->textView(), Qt::Key_Return);
                // Settling between presses lets restyling run after each break, so a caret or text
                // upset by it would show at the next press.
                rig.settle();
            }
            QString expected = c.text;
            // One break per press, all at the caret: "plain" with 3 presses ends in three breaks
            // and the caret moves from 5 to 8.
            expected.insert(c.caret, QString(presses, u'\n'));
            EXPECT_EQ(rig.text(), expected) << c.name << ", " << presses << " presses";
            EXPECT_EQ(rig.sel(), (MDRange{c.caret + presses, 0})) << c.name << ", " << presses << " presses";
        }
    }
}

TEST(NoteEditor, ReturnOnAnEmptyItemEndsTheListAndInsideTheMarkerIsPlain) {
    for (QString empty : {"- ", "- [ ] ", "2. ", "> "}) {
        EditorRig rig;
        rig.set("a\n" + empty, 2 + empty.size());
        EXPECT_TRUE(rig.editor->handleNewline());
        // The marker goes and no new line is added, which leaves the caret at 2, the start of the
        // now empty line.
        EXPECT_EQ(rig.text(), "a\n") << empty.toStdString();
        EXPECT_EQ(rig.sel(), (MDRange{2, 0}));
    }
    EditorRig rig;
    // Caret 1 lies between the dash and its space, so the item can't be continued from there and
    // the handler declines.
    rig.set("- item", 1);
    EXPECT_FALSE(rig.editor->handleNewline());
    rig.set("# Title", 7);
    EXPECT_FALSE(rig.editor->handleNewline());
    rig.editor->setSelection({0, 3});
    rig.set("- item", 6);
    // A selection, here "it", also makes the handler decline, even on a line it would continue
    // with a bare caret.
    rig.editor->setSelection({2, 2});
    EXPECT_FALSE(rig.editor->handleNewline());
}

TEST(NoteEditor, ReturnAfterAnOpenFenceClosesTheBlockOnce) {
    EditorRig rig;
    rig.set("  ```js", 7);
    EXPECT_TRUE(rig.editor->handleNewline());
    // The opening fence's indent is repeated on the empty line and on the closing fence. The caret
    // lands on the empty line: 7 characters, a break and 2 spaces make 10.
    EXPECT_EQ(rig.text(), "  ```js\n  \n  ```");
    EXPECT_EQ(rig.sel(), (MDRange{10, 0}));
    // The fence already has its partner, so a second closing line must not be added.
    rig.set("```\ncode\n```", 3);
    EXPECT_FALSE(rig.editor->handleNewline());
    // Caret 2 is still inside the backticks, so the fence is not finished.
    rig.set("```js", 2);
    EXPECT_FALSE(rig.editor->handleNewline());
}

// Tabbing back takes away at most two spaces: three become one and one becomes none. With none
// left the text stays, yet the key still counts as handled. The caret keeps its place in the
// item's text, so 3 becomes 5 going in.
TEST(NoteEditor, TabIndentsListItemsByTwoSpaces) {
    struct Case {
        QString line;
        bool back;
        QString after;
        int caretAfter;
    };
    const Case cases[] = {
        {"- a", false, "  - a", 5}, {"   - a", true, " - a", 4}, {" - a", true, "- a", 3}, {"- a", true, "- a", 3},
    };
    for (const Case& c : cases) {
        EditorRig rig;
        rig.set(c.line, c.line.size());
        EXPECT_TRUE(rig.editor->handleTab(c.back));
        EXPECT_EQ(rig.text(), c.after) << c.line.toStdString();
        EXPECT_EQ(rig.sel().location, c.caretAfter) << c.line.toStdString();
    }
    EditorRig rig;
    // Outside a list the handler declines and leaves the tab to plain handling.
    rig.set("plain", 5);
    EXPECT_FALSE(rig.editor->handleTab(false));
}

TEST(NoteEditor, WrappingTwiceRestoresTheText) {
    EditorRig rig;
    rig.set("a word b", 0);
    rig.editor->setSelection({2, 4});
    rig.editor->wrapSelection("**");
    EXPECT_EQ(rig.text(), "a **word** b");
    EXPECT_EQ(rig.sel(), (MDRange{4, 4}));
    // The selected word is already flanked by stars, so wrapping with a single star takes one off
    // each side, from two to one, and the next call takes the last.
    rig.editor->wrapSelection("*");
    EXPECT_EQ(rig.text(), "a *word* b");
    rig.editor->wrapSelection("*");
    EXPECT_EQ(rig.text(), "a word b");
    EXPECT_EQ(rig.sel(), (MDRange{2, 4}));
    rig.set("", 0);
    rig.editor->wrapSelection("**");
    EXPECT_EQ(rig.text(), "****");
    // With nothing selected both marks go in and the caret sits between them, ready for typing.
    EXPECT_EQ(rig.sel(), (MDRange{2, 0}));
}

// A caret past the end is pulled back to it, 10 to 3 here, and no given selection means the start.
// Loading is not an edit: it leaves nothing to undo and onChange stays silent, even after the
// event loop has run.
TEST(NoteEditor, SetTextClampsTheSelectionAndEmptiesTheHistory) {
    EditorRig rig;
    rig.editor->setText("abc", MDRange{10, 0});
    EXPECT_EQ(rig.sel(), (MDRange{3, 0}));
    rig.editor->setText("abc", std::nullopt);
    EXPECT_EQ(rig.sel(), (MDRange{0, 0}));
    EXPECT_FALSE(rig.editor->canUndo());
    int changes = 0;
    rig.editor->onChange = [&changes] { ++changes; };
    rig.editor->setText("xyz", std::nullopt);
    rig.settle();
    EXPECT_EQ(changes, 0);
}

TEST(NoteEditor, UndoTakesBackTypedTextButNotTheStyling) {
    EditorRig rig;
    // The text has 13 characters, so 14 is clamped to the end and the typing lands after "body".
    rig.set("# Title\n\nbody", 14);
    rig.editor->textView()->setFocus();
    QTest::keyClicks(rig.editor->textView(), "xy");
    rig.settle();
    EXPECT_EQ(rig.text(), "# Title\n\nbodyxy");
    // Moving the caret restyles two blocks; that is no step of the history.
    rig.editor->setSelection({2, 0});
    rig.settle();
    rig.editor->undo();
    rig.settle();
    // One undo removes both letters at once. If restyling had left a step of its own, that step
    // would have been undone instead.
    EXPECT_EQ(rig.text(), "# Title\n\nbody");
    EXPECT_FALSE(rig.editor->canUndo());
    rig.editor->redo();
    EXPECT_EQ(rig.text(), "# Title\n\nbodyxy");
}

TEST(NoteEditor, SyntaxHidesAwayFromTheCaretAndShowsMutedOnIt) {
    // With the caret in the last line the hash is transparent and at most a pixel high, so it
    // takes next to no room while staying in the text.
    EditorRig rig;
    rig.set("# Title\n\ntext", 14);
    QTextCharFormat hash = formatAt(rig.editor->document(), 0);
    EXPECT_EQ(hash.foreground().color().alpha(), 0);
    EXPECT_LE(hash.font().pixelSize(), 1);
    QTextCharFormat title = formatAt(rig.editor->document(), 3);
    EXPECT_EQ(title.font().pixelSize(), 22);
    EXPECT_TRUE(title.font().bold());
    EXPECT_EQ(rig.editor->document()->findBlockByNumber(0).blockFormat().topMargin(), 10);

    // Caret 4 is inside the title, which makes its line active: the hash comes back in the muted
    // colour at the title's full size.
    rig.editor->setSelection({4, 0});
    rig.settle();
    hash = formatAt(rig.editor->document(), 0);
    EXPECT_EQ(hash.foreground().color(), NoteStyle::text3().current());
    EXPECT_EQ(hash.font().pixelSize(), 22);
}

TEST(NoteEditor, AnActiveCodeBlockShowsItsFencesAndAnInactiveOneCollapsesThem) {
    EditorRig rig;
    // The text has 16 characters, so the caret is clamped to the end of "end", outside the code
    // block.
    rig.set("```\na\nb\n```\n\nend", 17);
    // Gives nullopt for a block that carries no decoration, which keeps that apart from a
    // decoration with both flags false.
    auto decor = [&rig](int block) {
        QVariant v = rig.editor->document()->findBlockByNumber(block).blockFormat().property(NoteStyle::noteDecor);
        return v.canConvert<NoteDecor>() ? std::optional<NoteDecor>(v.value<NoteDecor>()) : std::nullopt;
    };
    EXPECT_FALSE(decor(0));
    EXPECT_EQ(decor(1), NoteDecor::code(true, false));
    EXPECT_EQ(decor(2), NoteDecor::code(false, true));
    EXPECT_EQ(rig.editor->document()->findBlockByNumber(0).blockFormat().lineHeight(), 1);
    rig.editor->setSelection({5, 0});
    rig.settle();
    EXPECT_EQ(decor(0), NoteDecor::code(true, false));
    EXPECT_EQ(decor(1), NoteDecor::code(false, false));
    EXPECT_EQ(decor(3), NoteDecor::code(false, true));
}

TEST(NoteEditor, ClickingATaskBoxTogglesItAndKeepsTheSelection) {
    EditorRig rig;
    rig.set("intro\n- [ ] a\n- [x] b", 0);
    rig.settle();
    for (int line : {1, 2}) {
        // Positions of the opening brackets: the first task line starts at 6 and the second at 14,
        // and the bracket is two characters further on.
        int box = line == 1 ? 8 : 16;
        auto where = rig.editor->textView()->charBox(box, 1);
        ASSERT_TRUE(where);
        EXPECT_TRUE(rig.editor->handleClick(where->center(), Qt::NoModifier));
    }
    EXPECT_EQ(rig.text(), "intro\n- [x] a\n- [ ] b");
    // The clicks change the text of other lines, but the caret stays at 0.
    EXPECT_EQ(rig.sel(), (MDRange{0, 0}));
    rig.editor->undo();
    // One undo takes back just the second click, so each toggle is a step of its own.
    EXPECT_EQ(rig.text(), "intro\n- [x] a\n- [x] b");
}

TEST(NoteEditor, CommandClickOpensALinkRelativeToTheNotesFolder) {
    EditorRig rig;
    QTemporaryDir dir;
    // The file has to exist, since links to missing files are not opened. It is created on disk
    // under the decoded name, while the link below writes the space as %20.
    QFile(dir.path() + "/my file.md").open(QIODevice::WriteOnly);
    std::vector<QUrl> opened;
    rig.editor->openURL = [&opened](const QUrl& url) { opened.push_back(url); };
    rig.editor->setBaseDir(dir.path());
    // The text is 55 characters long with its break, so the caret is on the empty last line and
    // the link line is shown in its inactive form.
    rig.set("see [doc](my%20file.md) and [web](https://example.org)\n", 55);
    rig.settle();
    auto where = rig.editor->textView()->charBox(6, 1);
    ASSERT_TRUE(where);
    EXPECT_FALSE(rig.editor->handleClick(where->center(), Qt::NoModifier));
    // Qt reports the Command key on macOS as ControlModifier, so one check serves both platforms.
    // Position 6 above is inside "doc" and 30 below is inside "web".
    EXPECT_TRUE(rig.editor->handleClick(where->center(), Qt::ControlModifier));
    auto web = rig.editor->textView()->charBox(30, 1);
    EXPECT_TRUE(rig.editor->handleClick(web->center(), Qt::ControlModifier));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(dir.path() + "/my file.md"));
    EXPECT_EQ(opened[1], QUrl("https://example.org"));
}

// Web and mail links pass whatever the case of their scheme, and so do existing plain files, by
// relative path or file URL. Other schemes, executables, launchers, folders and missing files must
// not reach openURL.
TEST(NoteEditor, LinksOpenOnlyWebPagesMailAndPlainFiles) {
    EditorRig rig;
    QTemporaryDir dir;
    auto make = [&dir](const QString& name, QFile::Permissions permissions) {
        QFile file(dir.path() + "/" + name);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        file.close();
        file.setPermissions(permissions);
        return file.fileName();
    };
    const auto plain = QFile::ReadOwner | QFile::WriteOwner;
    QString text = make("plan.txt", plain);
    // Differs from plan.txt in the owner's execute bit, so that bit has to lead to a refusal.
    QString program = make("tool", plain | QFile::ExeOwner);
    // Has no execute bit, so here the refusal has to come from the .desktop name.
    QString launcher = make("start.desktop", plain);
    rig.editor->setBaseDir(dir.path());
    struct Case {
        QString link;
        std::optional<QUrl> opened;
    };
    const Case cases[] = {
        {"https://example.org/a?b=1", QUrl("https://example.org/a?b=1")},
        {"http://example.org", QUrl("http://example.org")},
        {"MAILTO:a@example.org", QUrl("MAILTO:a@example.org")},
        {"plan.txt", QUrl::fromLocalFile(text)},
        {QUrl::fromLocalFile(text).toString(), QUrl::fromLocalFile(text)},
        {"javascript:alert(1)", std::nullopt},
        {"vscode://file/etc/passwd", std::nullopt},
        {"smb://host/share", std::nullopt},
        {QUrl::fromLocalFile(program).toString(), std::nullopt},
        {"tool", std::nullopt},
        {QUrl::fromLocalFile(launcher).toString(), std::nullopt},
        {QUrl::fromLocalFile(dir.path()).toString(), std::nullopt},
        {"missing.txt", std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<QUrl> opened;
        rig.editor->openURL = [&opened](const QUrl& url) { opened.push_back(url); };
        rig.editor->open(c.link);
        if (c.opened) {
            ASSERT_EQ(opened.size(), 1u) << c.link.toStdString();
            EXPECT_EQ(opened[0], *c.opened) << c.link.toStdString();
        } else {
            EXPECT_TRUE(opened.empty()) << c.link.toStdString();
        }
    }
}

TEST(NoteEditor, ALongCaretJumpRestylesOnlyTheTwoBlocks) {
    EditorRig rig;
    QString text;
    for (int i = 0; i < 1000; ++i) text += QString("**line** %1\n").arg(i);
    rig.set(text, 0);
    // The first styling of all lines must be over before the signal is connected, or it would be
    // counted as part of the jump.
    rig.settle();
    std::set<int> touched;
    int restyled = 0;
    QTextDocument* document = rig.editor->document();
    // A block's own format is reported from the break before it: one character on.
    auto connection = QObject::connect(document, &QTextDocument::contentsChange, [&](int from, int, int added) {
        touched.insert(document->findBlock(from + 1).blockNumber());
        restyled += added;
    });
    int target = static_cast<int>(document->findBlockByNumber(900).position()) + 3;
    rig.editor->setSelection({target, 0});
    rig.settle();
    QObject::disconnect(connection);
    EXPECT_EQ(touched, (std::set<int>{0, 900}));
    // The text is 12,890 characters long, which makes the limit 51. Restyling the lines in between
    // would add up to thousands.
    EXPECT_LT(restyled, 4 * text.size() / 1000);  // two lines' worth, not the 900 between
    // The caret's new line is the active one.
    EXPECT_EQ(rig.editor->activeChars(), (MDRange{target, 0}));
}

// A relative target needs a base folder and has its percent codes decoded, while absolute paths
// and file URLs stand alone. None of the files is created here: the path is worked out from the
// text.
TEST(NoteEditor, ImageTargetsResolveOnlyToLocalFiles) {
    EditorRig rig;
    EXPECT_FALSE(rig.editor->resolve("a.png"));  // no folder yet
    rig.editor->setBaseDir(QString("/notes"));
    EXPECT_EQ(rig.editor->resolve("my%20pic.png"), std::optional<QString>("/notes/my pic.png"));
    EXPECT_EQ(rig.editor->resolve("/abs/p.png"), std::optional<QString>("/abs/p.png"));
    EXPECT_EQ(rig.editor->resolve("file:///x/y.png"), std::optional<QString>("/x/y.png"));
    for (const char* remote : {"https://a/b.png", "http://a/b.png", "data:image/png;base64,AA=="})
        EXPECT_FALSE(rig.editor->resolve(remote)) << remote;
}

TEST(NoteEditor, AnImageLineIsDrawnScaledDownNeverUp) {
    QTemporaryDir dir;
    struct Case {
        QSize size;
        QSizeF shown;
    };
    EditorRig rig;
    rig.editor->scrollView()->resize(500 + 24 + 8, 400);  // a wrap width of 500
    rig.settle();
    // Images are fitted into 492 by 420, the width being the 500 wrap less 8. So 1000 x 500 scales
    // by 0.492 to 492 x 246, 300 x 2000 by 0.21 to 63 x 420, and 100 x 50 fits and keeps its size.
    const Case cases[] = {{{1000, 500}, {492, 246}}, {{300, 2000}, {63, 420}}, {{100, 50}, {100, 50}}};
    int n = 0;
    for (const Case& c : cases) {
        QString name = QString("img%1.png").arg(n++);
        QImage image(c.size, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(dir.path() + "/" + name));
        rig.editor->setBaseDir(dir.path());
        // Caret 20 is the end of "after", away from the image line, so that line is drawn as a
        // picture.
        rig.set("![](" + name + ")\n\nafter", 20);
        QTextBlockFormat format = rig.editor->document()->firstBlock().blockFormat();
        NoteDecor decor = format.property(NoteStyle::noteDecor).value<NoteDecor>();
        ASSERT_EQ(decor.kind, NoteDecor::Kind::image) << name.toStdString();
        EXPECT_EQ(decor.size, c.shown);
        EXPECT_EQ(format.lineHeight(), c.shown.height() + 10);
    }
}

TEST(NoteEditor, AnImageStaysDrawnWhileItsTopIsScrolledAboveTheView) {
    QTemporaryDir dir;
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(QColor(220, 30, 30));
    ASSERT_TRUE(picture.save(dir.path() + "/pic.png"));
    EditorRig rig;
    rig.editor->setBaseDir(dir.path());
    QString text = "![](pic.png)\n";
    // The extra lines make the document much taller than the view, so the scroll bar can reach the
    // position set below.
    for (int i = 0; i < 60; ++i) text += QString("line %1\n").arg(i);
    rig.set(text, static_cast<int>(text.size()));
    rig.settle();
    NoteTextView* view = rig.editor->textView();
    // The image starts 5 below its line's top; scroll so 80 of its 200 rows are above the view.
    QRectF line = view->document()->documentLayout()->blockBoundingRect(view->document()->firstBlock());
    int scrolled = static_cast<int>(line.top()) + 5 + 80;
    view->verticalScrollBar()->setValue(scrolled);
    rig.settle();
    QImage shot = view->viewport()->grab().toImage();
    const double dpr = shot.devicePixelRatio();
    // The middle of the 300 wide picture, which starts 6 in from the text's left edge. Grabbed
    // images are in device pixels, hence the factor.
    const int x = static_cast<int>((view->containerLeft() + 6 + 150) * dpr);
    // With 80 of its 200 rows scrolled away the picture ends at y 120, so these three rows lie
    // inside it and 140 lies below.
    for (int y : {5, 60, 110}) {
        QColor seen = shot.pixelColor(x, static_cast<int>(y * dpr));
        EXPECT_GT(seen.red(), 180) << "y " << y;
        EXPECT_LT(seen.green(), 80) << "y " << y;
    }
    // Below the image the view is clear again.
    EXPECT_LT(shot.pixelColor(x, static_cast<int>(140 * dpr)).red() - shot.pixelColor(x, static_cast<int>(140 * dpr)).green(), 60);
}

// The files hold no real picture data, so the file name decides: JPEG in capitals is reported as
// jpg and the text file is skipped.
TEST(NoteEditor, PastingImageFilesInsertsOneLinePerSavedImage) {
    QTemporaryDir dir;
    QStringList files;
    for (const char* name : {"one.png", "Photo.JPEG", "skip.txt"}) {
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("bytes");
        files << f.fileName();
    }
    EditorRig rig;
    std::vector<QString> exts;
    rig.editor->onPasteImage = [&exts](const QByteArray&, const QString& ext, NoteEditor::PasteImageReply reply) {
        exts.push_back(ext);
        // Replies at once, so both paths are known before the text is checked.
        reply("images/" + QString::number(exts.size()) + "." + ext);
    };
    rig.set("ab", 1);
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(files[0]), QUrl::fromLocalFile(files[1]), QUrl::fromLocalFile(files[2])});
    // The clipboard takes ownership of the mime data, so the test must not delete it.
    QApplication::clipboard()->setMimeData(mime);
    EXPECT_TRUE(rig.editor->handlePaste());
    rig.settle();
    EXPECT_EQ(exts, (std::vector<QString>{"png", "jpg"}));
    // Pasting in the middle of "ab" adds a break on both sides, so the pictures get lines to
    // themselves.
    EXPECT_EQ(rig.text(), "a\n![](images/1.png)\n![](images/2.jpg)\nb");

    auto* text = new QMimeData;
    text->setText("plain");
    QApplication::clipboard()->setMimeData(text);
    // Without images the handler declines, and the text is left to the ordinary paste.
    EXPECT_FALSE(rig.editor->handlePaste());
}

// The query is trimmed and matched in any case, so the first hit is "foo" at 4, not the "FOO"
// after it. The window controller relies on this when it passes on the search text untrimmed. A
// query with no match still fills the find bar but leaves the selection alone.
TEST(NoteEditor, RevealSelectsTheFirstOccurrenceInAnyCase) {
    EditorRig rig;
    rig.set("one foo FOO", 0);
    rig.editor->reveal("  Foo ");
    EXPECT_EQ(rig.sel(), (MDRange{4, 3}));
    EXPECT_EQ(rig.editor->findBar()->query(), "Foo");
    rig.editor->reveal("absent");
    EXPECT_EQ(rig.sel(), (MDRange{4, 3}));
    EXPECT_EQ(rig.editor->findBar()->query(), "absent");
}

TEST(NoteEditor, TwoEditsBeforeProcessingReparseTheWholeText) {
    EditorRig rig;
    rig.set("a\nb", 0);
    rig.editor->replace({0, 0}, "# ");
    // Position 4 counts in the text after the first edit: "# " has moved "b" from 2 to 4. No event
    // loop runs in between, so processPending has to take in both edits together.
    rig.editor->replace({4, 0}, "- ");
    rig.editor->processPending();
    EXPECT_EQ(rig.editor->doc().lines().size(), 2u);
    EXPECT_EQ(rig.editor->doc().lines()[0].kind.kind, MDLineKind::Case::heading);
    EXPECT_EQ(rig.editor->doc().lines()[1].kind.kind, MDLineKind::Case::bullet);
}

}  // namespace
}  // namespace note
