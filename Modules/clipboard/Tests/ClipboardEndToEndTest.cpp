// The real backend program driven through the test shell, on real SQLite and image files.
#include "BackendFixture.h"
#include "clipboard/Core/MirrorSnapshot.h"

#include "ZentOCR/Tests/RecognitionLibraries.h"
#include "ZentTesting/MappedLibraries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>
#include <iterator>

namespace fs = std::filesystem;
using namespace clipboard;
using namespace clipboard::test;
using zent::JSONValue;
using zent::RPCError;

namespace {

using ClipboardBackendTest = BackendFixture;

// A file that cannot be opened reads as an empty string, so compare the result with the content
// expected, not just with another read.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Wall-clock milliseconds since the epoch, the unit of the ts column, so rows inserted by hand can
// be dated relative to now and compared with those the backend writes.
std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Builds the pb.changed parameters for an image. Only the path is sent and nothing is checked
// here, so tests can also name links, folders and files that do not exist.
JSONValue imageReport(const fs::path& file) {
    return JSONValue::object({{"kind", "image"}, {"imagePath", file.string()}, {"source", "Preview"}});
}

TEST_F(ClipboardBackendTest, TextIsStoredOnceAndRefreshedOnRecopy) {
    start();
    copyText("hello world", "Safari");
    std::int64_t firstTs = list()[0].ts;
    // Timestamps count whole milliseconds. Without the pause both copies could carry the same ts
    // and the strict comparison below would fail now and then.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(request("pb.changed", JSONValue::object({{"kind", "text"}, {"text", "hello world"}})).isNull());
    auto entries = list();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_GT(entries[0].ts, firstTs);
    // The second report names no source, and that replaces the Safari of the first: a recopy takes
    // over the newer report's source, even an absent one.
    EXPECT_EQ(entries[0].source, std::nullopt);
    EXPECT_EQ(entries[0].preview, "hello world");

    // The same text as a file list is another entry; an unknown kind stores nothing.
    request("pb.changed", JSONValue::object({{"kind", "files"}, {"text", "/tmp/x.txt\n/tmp/dir/\n\n/"}}));
    // This report is answered and announced like the others, but adds no row, which is why two
    // entries are expected below and not three.
    request("pb.changed", JSONValue::object({{"kind", "rtf"}, {"text", "x"}}));
    entries = list();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, "files");
    // Each path is shortened to its last part: /tmp/x.txt gives x.txt, /tmp/dir/ loses its
    // trailing slash and gives dir, the blank line is skipped, and the bare root stays as it is.
    EXPECT_EQ(entries[0].preview, "x.txt, dir, /");
    // Every report is announced, ignored ones included.
    EXPECT_EQ(changedCount(), 4u);

    // The history is private to the user.
    EXPECT_EQ(modeOf(dataDir()), 0700u);
    EXPECT_EQ(modeOf(dataDir() / "images"), 0700u);
    EXPECT_EQ(modeOf(databaseFile()), 0600u);
    // SQLite's write-ahead log holds recently written rows, copied text included, so it needs the
    // same mode as the database. It is checked while the backend is still running with the
    // database open.
    EXPECT_EQ(modeOf(fs::path(databaseFile().string() + "-wal")), 0600u);
}

TEST_F(ClipboardBackendTest, PutTextKeepsSpacesAndRefusesBlankText) {
    start();
    // Whitespace, a number and a missing text all get the same answer, so a text of the wrong kind
    // counts as blank and does not produce the general message about unreadable parameters.
    for (JSONValue params : {JSONValue::object({{"text", " \n "}}), JSONValue::object({{"text", 5}}), JSONValue(zent::JSONObject())}) {
        RPCError error = requestError("clip.putText", params);
        EXPECT_EQ(error.code, -32602);
        EXPECT_EQ(error.message, "空文本");
    }
    EXPECT_TRUE(request("clip.putText", JSONValue::object({{"text", "  a  "}, {"source", "笔记"}})).isNull());
    auto entries = list();
    ASSERT_EQ(entries.size(), 1u);
    // Trimming affects the preview only; the stored text, read back below, keeps its spaces.
    EXPECT_EQ(entries[0].preview, "a");
    EXPECT_EQ(entries[0].source, "笔记");
    EXPECT_EQ(detail(entries[0].id).text, "  a  ");
    // One announcement for the one text stored: the three refusals before it announce nothing.
    EXPECT_EQ(changedCount(), 1u);
}

// What only image work needs: the plug-in and the image libraries it links.
constexpr std::string_view imageLibraries[] = {"zent-clipboard-images.so", "liblept.so", "libpng", "libjpeg.so",
                                               "libtiff.so", "libwebp.so", "libopenjp2.so"};

// The order of steps matters here. Libraries mapped into the backend are looked up first after a
// text alone, then after images, so a picture reported any earlier would spoil the first check.
TEST_F(ClipboardBackendTest, ImagesAreTakenInAndGetUprightThumbnails) {
    start();
    const pid_t pid = shell().backend().pid();
    copyText("text alone");
    // Waiting for the announcement makes sure the text has been handled before the process's
    // mapped files are looked at.
    ASSERT_TRUE(eventually([&] { return changedCount() >= 1; }));
    for (std::string_view library : imageLibraries) EXPECT_FALSE(zent::testing::mapsFile(pid, library)) << library;
    const std::size_t afterText = changedCount();

    fs::path wide = spoolDir() / "wide.png";
    writeHalvesPNG(wide, 4000, 1000);
    EXPECT_TRUE(request("pb.changed", imageReport(wide)).isNull());
    // An image is announced twice, once when its row is stored and once when its thumbnail is
    // ready. Waiting for two more than before therefore means that thumbPath can be read.
    ASSERT_TRUE(eventually([&] { return changedCount() >= afterText + 2; }));
    auto entries = list("/pic");
    ASSERT_EQ(entries.size(), 1u);
    const ClipEntry& image = entries[0];
    // The backend takes the picture out of the spool folder: afterwards it exists only under
    // images.
    EXPECT_FALSE(fs::exists(wide));
    ASSERT_TRUE(image.path && image.thumbPath);
    EXPECT_EQ(fs::path(*image.path).parent_path(), dataDir() / "images");
    // The file is named after the entry's own timestamp, so a ts of 500 would give clip_500.png.
    EXPECT_EQ(image.preview, "clip_" + std::to_string(image.ts) + ".png");
    // The longer side is brought down to 320 and the other follows: 4000 × 1000 times 0.08 is 320
    // × 80.
    EXPECT_EQ(imageSize(*image.thumbPath), (PixelSize{320, 80}));
    EXPECT_TRUE(zent::testing::mapsFile(pid, "zent-clipboard-images.so"));
    EXPECT_EQ(modeOf(*image.path), 0600u);
    EXPECT_EQ(modeOf(*image.thumbPath), 0600u);
    EXPECT_EQ(list(image.preview).size(), 1u);  // found by its file name

    // A photo stored sideways with an orientation tag gets an upright thumbnail.
    fs::path photo = spoolDir() / "photo.jpg";
    writeHalvesJPEG(photo, 800, 400);
    // Orientation 6 asks the viewer to turn the stored picture a quarter clockwise, so its left
    // edge belongs at the top.
    addExifOrientation(photo, 6);
    request("pb.changed", imageReport(photo));
    ASSERT_TRUE(eventually([&] { return changedCount() >= afterText + 4; }));
    entries = list("/pic");
    ASSERT_EQ(entries.size(), 2u);
    ASSERT_TRUE(entries[0].thumbPath);
    // The stored 800 × 400 stands upright as 400 × 800, and times 0.4 that is 160 × 320. A
    // thumbnail that ignored the tag would be 320 × 160.
    EXPECT_EQ(imageSize(*entries[0].thumbPath), (PixelSize{160, 320}));
    // The size alone cannot tell a clockwise turn from a counterclockwise one. These two samples,
    // near the top and near the bottom, can: the wrong turn would swap the colours.
    EXPECT_TRUE(isReddish(pixelAt(*entries[0].thumbPath, 80, 10)));
    EXPECT_TRUE(isBluish(pixelAt(*entries[0].thumbPath, 80, 310)));

    ClipDetail shown = detail(entries[0].id);
    EXPECT_EQ(shown.kind, "image");
    EXPECT_EQ(shown.text, std::nullopt);
    EXPECT_EQ(shown.chars, 0);
    EXPECT_EQ(shown.source, "Preview");
    EXPECT_EQ(zent::decode<ClipStats>(request("clip.stats")).images, 2);

    // Recognition is off: the engine and the libraries only it needs were never loaded.
    for (std::string_view library : zent::ocr::testing::recognitionLibraries)
        EXPECT_FALSE(zent::testing::mapsFile(pid, library)) << library;
    EXPECT_FALSE(zent::testing::mapsFile(pid, "libcurl.so"));

    // A damaged picture gets no thumbnail, and the image library says nothing about it. Thumbnails
    // are drawn in order: once the next picture has one, the damaged one was tried.
    fs::path damaged = spoolDir() / "damaged.png";
    // The temporary stream closes at the end of this statement, so the junk is fully on disk
    // before the file is reported.
    std::ofstream(damaged) << "junk";
    request("pb.changed", imageReport(damaged));
    fs::path next = spoolDir() / "next.png";
    writeHalvesPNG(next, 30, 30);
    request("pb.changed", imageReport(next));
    // The lambda stores the list it judges, so the checks below look at the very rows that met the
    // condition. Newest first, entries[0] is next.png and entries[1] the damaged one.
    ASSERT_TRUE(eventually([&] {
        entries = list("/pic");
        return entries.size() == 4u && entries[0].thumbPath.has_value();
    }));
    EXPECT_FALSE(entries[1].thumbPath);
    EXPECT_EQ(shell().backend().stderrText(), "");
}

TEST_F(ClipboardBackendTest, WithoutTheImagePlugInImagesAreKeptWithoutThumbnailAndTextGoesOn) {
    // The backend alone in a folder, as when its plug-in was not installed.
    const fs::path alone = root.path() / "alone";
    fs::create_directories(alone);
    // Only the program is copied. The plug-in stays behind in the build folder, so loading it from
    // beside the program has to fail.
    fs::copy_file(fs::path(ZENT_BIN_DIR) / "zent-mod-clipboard", alone / "zent-mod-clipboard");
    // Recognition is switched on so that both kinds of image work are wanted, and both have to
    // give way to the missing plug-in.
    zent::shell::FakeShell::Options options = shellOptions(JSONValue::object({{"ocr", true}}));
    options.executable = alone / "zent-mod-clipboard";
    start(std::move(options));

    fs::path first = spoolDir() / "first.png";
    writeHalvesPNG(first, 40, 20);
    request("pb.changed", imageReport(first));
    // Only the start of the line is matched, up to its colon; the reason that follows is left
    // open.
    const std::string said = "[clipboard] 图片处理组件无法加载,不做缩略图与识别:";
    // The failure must have been met before the second image is reported, or the check that it is
    // said only once would prove little.
    ASSERT_TRUE(shell().backend().waitForStderr(said, std::chrono::seconds(10)));
    fs::path second = spoolDir() / "second.png";
    writeHalvesPNG(second, 30, 20);
    request("pb.changed", imageReport(second));
    copyText("text goes on");

    const std::vector<ClipEntry> entries = list();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].preview, "text goes on");
    for (const ClipEntry& image : list("/pic")) {
        ASSERT_TRUE(image.path);
        EXPECT_TRUE(fs::exists(*image.path));
        EXPECT_FALSE(image.thumbPath);
        EXPECT_EQ(detail(image.id).ocrText, std::nullopt);
    }
    // Said once, not for every image.
    const std::string diagnostics = shell().backend().stderrText();
    // The first and the last occurrence are at the same place, so the message occurs exactly once.
    EXPECT_EQ(diagnostics.find(said), diagnostics.rfind(said)) << diagnostics;
    // A single line break in the whole output also rules out any other complaint, about thumbnails
    // or recognition for example.
    EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << diagnostics;
}

// None of the refused reports is an error to the caller: each is answered with null and simply
// stores nothing.
TEST_F(ClipboardBackendTest, OnlyRegularImageFilesAreAccepted) {
    start();
    fs::path real = spoolDir() / "real.png";
    writeHalvesPNG(real, 10, 10);
    // The link points to a perfectly good picture, so its refusal is about being a link and not
    // about what it leads to.
    fs::create_symlink(real, spoolDir() / "link.png");
    fs::create_directory(spoolDir() / "folder.png");
    for (const char* name : {"link.png", "folder.png", "missing.png"})
        EXPECT_TRUE(request("pb.changed", imageReport(spoolDir() / name)).isNull()) << name;
    // A report without any imagePath is treated like one whose file is missing.
    EXPECT_TRUE(request("pb.changed", JSONValue::object({{"kind", "image"}})).isNull());
    EXPECT_TRUE(list().empty());
    // The refused link must not cost its target: the real picture stays in the spool folder, and
    // so does the link.
    EXPECT_TRUE(fs::exists(real));
    EXPECT_TRUE(fs::is_symlink(spoolDir() / "link.png"));
    // Four reports, four announcements, although the history is still empty.
    EXPECT_EQ(changedCount(), 4u);
}

TEST_F(ClipboardBackendTest, ListSearchesFiltersAndPages) {
    start();
    // The order of copying matters to the checks below, since lists come newest first. With the
    // image added last the order is: image, dog food, Cat food, 5000 items, 50% off, the address.
    for (const char* text : {"see http://example.com", "50% off", "5000 items", "Cat food", "dog food"}) copyText(text);
    fs::path shot = spoolDir() / "shot.png";
    writeHalvesPNG(shot, 20, 20);
    request("pb.changed", imageReport(shot));

    auto previews = [&](const std::string& query, std::optional<std::int64_t> limit = {}) {
        std::vector<std::string> out;
        for (const ClipEntry& e : list(query, limit)) out.push_back(e.preview);
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(previews("").size(), 6u);
    // The filter word is recognised in capitals and with spaces around it.
    EXPECT_EQ(previews("  /PIC ").size(), 1u);
    EXPECT_EQ(previews("/url"), (V{"see http://example.com"}));
    EXPECT_EQ(previews("FOOD"), (V{"dog food", "Cat food"}));
    // A filter and a search word must both hold. The address has no "food" in it, and the two food
    // texts are not addresses, so nothing is left.
    EXPECT_EQ(previews("/url food"), V{});
    // % is a wildcard. The image is named after the real time of its copy, which may hold "50"
    // as well, so only the texts count here.
    std::vector<std::string> texts;
    for (const ClipEntry& e : list("50%", {}))
        if (e.kind == "text") texts.push_back(e.preview);
    // With % standing for any run of characters, "50%" also finds "5000 items". Taken literally,
    // it would find only "50% off".
    EXPECT_EQ(texts, (V{"5000 items", "50% off"}));
    // A limit of 0 is raised to 1 and does not give an empty list.
    EXPECT_EQ(previews("", 0).size(), 1u);
    EXPECT_EQ(previews("", 10000).size(), 6u);

    // Newest first, offset 3 skips the image, dog food and Cat food, and the limit of 2 then takes
    // the two texts checked below.
    auto page = zent::decode<std::vector<ClipEntry>>(
        request("clip.list", JSONValue::object({{"limit", 2}, {"offset", 3}})));
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].preview, "5000 items");
    EXPECT_EQ(page[1].preview, "50% off");
    // A negative offset counts as 0, so all six entries come back.
    auto fromStart = zent::decode<std::vector<ClipEntry>>(request("clip.list", JSONValue::object({{"offset", -5}})));
    EXPECT_EQ(fromStart.size(), 6u);

    RPCError bad = requestError("clip.list", JSONValue::object({{"limit", "ten"}}));
    EXPECT_EQ(bad.code, -32602);
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // the prefix; the detail after the colon is left open.
    EXPECT_EQ(bad.message.rfind("参数无法解析:", 0), 0u) << bad.message;
}

TEST_F(ClipboardBackendTest, GetCutsTextAtTwentyThousandCharacters) {
    start();
    std::string text;
    // Two-byte and three-byte characters take turns, so a cut counted in bytes, or one falling
    // inside a character, would give a different text.
    for (int i = 0; i < 25000; ++i) text += (i % 2 ? "é" : "中");
    request("clip.putText", JSONValue::object({{"text", text}}));
    ClipDetail shown = detail(list()[0].id);
    // The count is of the whole stored text and not of the part sent back.
    EXPECT_EQ(shown.chars, 25000);
    ASSERT_TRUE(shown.text);
    // Twenty thousand characters are 10000 pairs of 3 + 2 bytes, so the cut falls after byte
    // 50000.
    EXPECT_EQ(*shown.text, text.substr(0, 10000 * (3 + 2)));

    RPCError missing = requestError("clip.get", JSONValue::object({{"id", 424242}}));
    EXPECT_EQ(missing.code, -32602);
    EXPECT_EQ(missing.message, "条目不存在");
    // An id sent as a string is refused even though its digits would read as a number.
    EXPECT_EQ(requestError("clip.get", JSONValue::object({{"id", "1"}})).code, -32602);
}

TEST_F(ClipboardBackendTest, PinDeleteClearPurgeAndStats) {
    start(JSONValue::object({{"retentionDays", 30}}));
    copyText("keep me");
    copyText("plain");
    fs::path shot = spoolDir() / "shot.png";
    writeHalvesPNG(shot, 400, 400);
    request("pb.changed", imageReport(shot));
    // The thumbnail is waited for because its path is needed below, to check that deleting the
    // entry removes both files.
    ASSERT_TRUE(eventually([&] { return list("/pic").size() == 1 && list("/pic")[0].thumbPath.has_value(); }));
    // The thumbnail's announcement follows its row, maybe after the list that shows it.
    ASSERT_TRUE(eventually([&] { return changedCount() >= 4; }));
    ClipEntry image = list("/pic")[0];
    std::int64_t keep = list("keep")[0].id;

    std::size_t before = changedCount();
    EXPECT_EQ(before, 4u);  // two texts, the image, its thumbnail
    EXPECT_EQ(request("clip.pin", JSONValue::object({{"id", keep}, {"pinned", true}})), JSONValue(true));
    // Pinned entries are listed first: this one is older than both the plain text and the image.
    EXPECT_EQ(list()[0].id, keep);
    EXPECT_TRUE(list()[0].pinned);
    // Pinning an id that has no row is still answered with true, and it counts as a change in the
    // total checked further down.
    EXPECT_EQ(request("clip.pin", JSONValue::object({{"id", 999}, {"pinned", true}})), JSONValue(true));
    // Leaving out pinned is refused and not read as false. This call announces nothing.
    EXPECT_EQ(requestError("clip.pin", JSONValue::object({{"id", keep}})).code, -32602);

    EXPECT_EQ(request("clip.delete", JSONValue::object({{"id", image.id}})), JSONValue(true));
    EXPECT_FALSE(fs::exists(*image.path));
    EXPECT_FALSE(fs::exists(*image.thumbPath));
    // What remains is two texts, no image, the retention of 30 days given at the start, and no
    // notice.
    EXPECT_EQ(zent::decode<ClipStats>(request("clip.stats")), (ClipStats{2, 0, 30, {}}));

    // Clearing spares pinned entries, so "keep me" is what is left.
    EXPECT_TRUE(request("clip.clear").isNull());
    EXPECT_EQ(list().size(), 1u);
    // The answer is the number of entries left, not the number removed. One remains after "7d" and
    // after the unknown scope, which removes nothing; "all" takes even the pinned one and leaves
    // 0.
    EXPECT_EQ(request("clip.purge", JSONValue::object({{"scope", "7d"}})), JSONValue(1));
    EXPECT_EQ(request("clip.purge", JSONValue::object({{"scope", "forever"}})), JSONValue(1));
    EXPECT_EQ(request("clip.purge", JSONValue::object({{"scope", "all"}})), JSONValue(0));
    // The last change may still be on its way when the answer to the purge is in.
    EXPECT_TRUE(eventually([&] { return changedCount() >= before + 7; }));
    // The seven are two pins, the delete, the clear and three purges. The wait above accepts more
    // than seven, so this line is what catches a surplus announcement.
    EXPECT_EQ(changedCount(), before + 7);

    auto settings = [](JSONValue days) {
        // Settings arrive for all modules at once, keyed by module; the backend must pick out its
        // own part under "clipboard".
        return JSONValue::object({{"moduleSettings", JSONValue::object({{"clipboard", JSONValue::object({{"retentionDays", days}})}})}});
    };
    struct Case {
        JSONValue days;
        std::int64_t reported;
    };
    // The cases run in this order on one backend, so each meets the setting the one before it
    // left. A negative number of days counts as 0, and 2.0 is accepted as the whole number 2.
    for (const Case& c : {Case{-3, 0}, Case{2.0, 2}, Case{"7", 7}, Case{2.5, 7}}) {
        EXPECT_TRUE(request("mod.settingsChanged", settings(c.days)).isNull());
        EXPECT_EQ(zent::decode<ClipStats>(request("clip.stats")).retentionDays, c.reported) << c.days.compactString();
    }
    EXPECT_TRUE(request("mod.wake").isNull());
    EXPECT_EQ(requestError("clip.nothing", JSONValue()).code, -32601);
}

TEST_F(ClipboardBackendTest, CopyAndPasteGoThroughTheShell) {
    start();
    // The test shell refuses pasteboard calls that have no script, so both need an answer before
    // anything can be copied or pasted.
    shell().script("host.pasteboard.write", [](const JSONValue&) { return JSONValue(); });
    shell().script("host.pasteboard.pasteInto", [](const JSONValue&) { return JSONValue(); });
    copyText("first");
    copyText("second");
    ClipEntry first = list("first")[0];

    EXPECT_EQ(request("clip.copy", JSONValue::object({{"id", first.id}})), JSONValue(true));
    auto writes = shell().calls("host.pasteboard.write");
    ASSERT_EQ(writes.size(), 1u);
    // All three keys are sent, with null for the one that does not apply. An absent path would not
    // compare equal here.
    EXPECT_EQ(*writes[0].params, JSONValue::object({{"kind", "text"}, {"text", "first"}, {"path", JSONValue()}}));
    EXPECT_EQ(list()[0].id, first.id);  // touched: now the newest
    // Equality is allowed because the touch may fall in the same millisecond as the first copy.
    EXPECT_GE(list()[0].ts, first.ts);
    EXPECT_TRUE(shell().calls("host.pasteboard.pasteInto").empty());

    ClipEntry second = list("second")[0];
    // Pasting is a write followed by pasteInto, hence the second write and the first pasteInto
    // counted below.
    EXPECT_EQ(request("clip.paste", JSONValue::object({{"id", second.id}})), JSONValue(true));
    EXPECT_EQ(shell().calls("host.pasteboard.write").size(), 2u);
    ASSERT_EQ(shell().calls("host.pasteboard.pasteInto").size(), 1u);
    EXPECT_EQ(*shell().calls("host.pasteboard.pasteInto")[0].params, JSONValue(zent::JSONObject()));

    // No row: copy answers false, paste true, and neither troubles the shell.
    EXPECT_EQ(request("clip.copy", JSONValue::object({{"id", 777}})), JSONValue(false));
    EXPECT_EQ(request("clip.paste", JSONValue::object({{"id", 777}})), JSONValue(true));
    EXPECT_EQ(shell().calls("host.pasteboard.write").size(), 2u);
    EXPECT_EQ(shell().calls("host.pasteboard.pasteInto").size(), 1u);

    // An image goes to the pasteboard as its file.
    fs::path shot = spoolDir() / "shot.png";
    writeHalvesPNG(shot, 10, 10);
    request("pb.changed", imageReport(shot));
    ClipEntry image = list("/pic")[0];
    request("clip.copy", JSONValue::object({{"id", image.id}}));
    // Compared with a text, the roles are swapped: text is null and path names the stored file,
    // not the one in the spool folder that was reported.
    EXPECT_EQ(*shell().calls("host.pasteboard.write").back().params,
              JSONValue::object({{"kind", "image"}, {"text", JSONValue()}, {"path", *image.path}}));
}

// Copies from a program on the user's list never reach the history; the user's own texts do.
TEST_F(ClipboardBackendTest, CopiesFromIgnoredSourcesAreNotRecorded) {
    // The 5 is not a name and is passed over. It stands between the two names on purpose:
    // Terminal, after it, must still be in force.
    start(JSONValue::object({{"ignoredSources", JSONValue::array({"KeePassXC", 5, "Terminal"})}}));
    std::size_t eventsBefore = changedCount();
    copyText("secret", "KeePassXC");
    copyText("ls -l", "Terminal");
    EXPECT_TRUE(list().empty());
    EXPECT_EQ(changedCount(), eventsBefore);  // nothing changed, nothing to reload
    fs::path shot = spoolDir() / "shot.png";
    writeHalvesPNG(shot, 10, 10);
    JSONValue image = imageReport(shot);
    // imageReport names Preview as the source, so it is replaced here to show that images are held
    // back like texts.
    image.objectValue()->set("source", "Terminal");
    request("pb.changed", image);
    EXPECT_TRUE(list().empty());

    copyText("kept", "Editor");                  // another program
    copyText("nameless", "");                    // a copy naming no program
    request("clip.putText", JSONValue::object({{"text", "edited"}, {"source", "Terminal"}}));
    // The three are "kept", "nameless" and "edited"; the last names an ignored program but came
    // through clip.putText.
    EXPECT_EQ(list().size(), 3u);

    // Names are whole and exact; the list follows the settings as they change.
    copyText("case", "terminal");
    EXPECT_EQ(list().size(), 4u);
    // Settings without a part for this module empty the list, so the next copy from Terminal is
    // recorded. The earlier "ls -l" never was, which is why exactly one is found.
    request("mod.settingsChanged", JSONValue(zent::JSONObject()));
    copyText("ls -l", "Terminal");
    EXPECT_EQ(list("ls -l").size(), 1u);
}

// An edit is stored as a new newest entry; the entry it started from stays as it was.
TEST_F(ClipboardBackendTest, EditedTextBecomesANewTopEntry) {
    start();
    copyText("draft", "Editor");
    copyText("other", "Editor");
    ClipEntry original = list("draft")[0];
    request("clip.putText", JSONValue::object({{"text", "draft, edited"}, {"source", "Editor"}}));
    auto rows = list();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].preview, "draft, edited");
    EXPECT_EQ(rows[0].source, "Editor");
    // A different id shows that a row was added and that the original was not rewritten in place.
    EXPECT_NE(rows[0].id, original.id);
    EXPECT_EQ(detail(original.id).text, "draft");
}

// Pasting as text writes the entry's text alone: a file list as its paths, an image as the text
// recognised in it; an entry without text pastes nothing.
TEST_F(ClipboardBackendTest, PasteAsTextWritesTheTextAlone) {
    start();
    shell().script("host.pasteboard.write", [](const JSONValue&) { return JSONValue(); });
    shell().script("host.pasteboard.pasteInto", [](const JSONValue&) { return JSONValue(); });
    request("pb.changed", JSONValue::object({{"kind", "files"}, {"text", "/tmp/a.txt\n/tmp/b"}}));
    ClipEntry files = list()[0];
    auto lastWrittenKind = [&] {
        auto writes = shell().calls("host.pasteboard.write");  // a copy: keep it while its values are read
        const JSONValue* kind = writes.back().params->get("kind");
        return kind ? *kind : JSONValue();
    };
    auto pasteAsText = [&](std::int64_t id) {
        return request("clip.paste", JSONValue::object({{"id", id}, {"as", "text"}}));
    };

    // The same entry is first pasted without "as", to show that its own kind is kept unless text
    // is asked for.
    EXPECT_EQ(request("clip.paste", JSONValue::object({{"id", files.id}})), JSONValue(true));
    EXPECT_EQ(lastWrittenKind(), JSONValue("files"));
    EXPECT_EQ(pasteAsText(files.id), JSONValue(true));
    EXPECT_EQ(*shell().calls("host.pasteboard.write").back().params,
              JSONValue::object({{"kind", "text"}, {"text", "/tmp/a.txt\n/tmp/b"}, {"path", JSONValue()}}));
    EXPECT_EQ(shell().calls("host.pasteboard.pasteInto").size(), 2u);

    fs::path shot = spoolDir() / "shot.png";
    writeHalvesPNG(shot, 10, 10);
    request("pb.changed", imageReport(shot));
    ClipEntry image = list("/pic")[0];
    std::size_t writes = shell().calls("host.pasteboard.write").size();
    // The answer is false and neither pasteboard call is made, so whatever the pasteboard held
    // before is not overwritten.
    EXPECT_EQ(pasteAsText(image.id), JSONValue(false));  // not recognised yet: nothing to paste
    EXPECT_EQ(shell().calls("host.pasteboard.write").size(), writes);
    EXPECT_EQ(shell().calls("host.pasteboard.pasteInto").size(), 2u);

    // Stands in for the recognition engine by writing the text straight into the running backend's
    // database. The paste that follows must read the row anew to see it.
    openDatabase(databaseFile()).execute("UPDATE entries SET ocr_text=?1 WHERE id=?2", {std::string("发票 42\nTotal"), image.id});
    EXPECT_EQ(pasteAsText(image.id), JSONValue(true));
    EXPECT_EQ(*shell().calls("host.pasteboard.write").back().params,
              JSONValue::object({{"kind", "text"}, {"text", "发票 42\nTotal"}, {"path", JSONValue()}}));
    // Two pastes of the file list and one of the recognised text; the refused one in between added
    // none.
    EXPECT_EQ(shell().calls("host.pasteboard.pasteInto").size(), 3u);
    // The image itself still pastes as the picture.
    request("clip.paste", JSONValue::object({{"id", image.id}}));
    EXPECT_EQ(lastWrittenKind(), JSONValue("image"));

    EXPECT_EQ(pasteAsText(777), JSONValue(false));  // no such entry
    // An unknown value for "as" is an error and does not fall back to the normal paste.
    EXPECT_EQ(requestError("clip.paste", JSONValue::object({{"id", files.id}, {"as", "rich"}})).code, -32602);
}

// A kept text too large for one message line goes back to the shell as a file, which lives
// only for the call, whatever its outcome.
TEST_F(ClipboardBackendTest, ALargeTextGoesToThePasteboardAsAFile) {
    start();
    // The filler alone is 3 × 1048576 = 3145728 bytes. The Chinese prefix shows that characters of
    // several bytes survive the trip through the file.
    std::string text = "大段 " + std::string(3u << 20, 'y');
    std::string seen;
    std::string path;
    // The file is read inside the call because it is gone by the time clip.copy answers. If no
    // path is sent, path becomes empty and seen stays empty, so the comparison below fails.
    shell().script("host.pasteboard.write", [&](const JSONValue& params) {
        const JSONValue* file = params.get("path");
        path = file && file->stringValue() ? *file->stringValue() : "";
        std::ifstream in(path, std::ios::binary);
        seen.assign(std::istreambuf_iterator<char>(in), {});
        return JSONValue();
    });
    request("clip.putText", JSONValue::object({{"text", text}}));
    ClipEntry entry = list()[0];
    EXPECT_EQ(request("clip.copy", JSONValue::object({{"id", entry.id}})), JSONValue(true));
    JSONValue params = *shell().calls("host.pasteboard.write").back().params;
    EXPECT_EQ(*params.get("kind"), JSONValue("text"));
    EXPECT_TRUE(params.get("text")->isNull());
    // The temporary file is placed in the images folder, which is why that folder is checked for
    // leftovers at the end.
    EXPECT_EQ(fs::path(path).parent_path(), dataDir() / "images");
    EXPECT_EQ(seen, text);
    EXPECT_FALSE(fs::exists(path));

    shell().script("host.pasteboard.write",
                   [](const JSONValue&) -> std::optional<JSONValue> { throw RPCError(-32602, "文字无法读取"); });
    // The shell's own message reaches the caller unchanged.
    EXPECT_EQ(requestError("clip.copy", JSONValue::object({{"id", entry.id}})).message, "文字无法读取");
    // The entry is a text and owns no file, so anything found here would be the temporary file
    // left behind by the refused call.
    EXPECT_TRUE(fs::is_empty(dataDir() / "images"));
}

TEST_F(ClipboardBackendTest, RefusedPasteboardCallsFailTheMethod) {
    start();  // the test shell refuses host.pasteboard.* unless scripted
    copyText("older");
    copyText("newer");
    ClipEntry older = list("older")[0];
    for (const char* method : {"clip.copy", "clip.paste"}) {
        RPCError error = requestError(method, JSONValue::object({{"id", older.id}}));
        // Code and message are those of the shell's refusal, passed on as they came.
        EXPECT_EQ(error.code, -32001) << method;
        EXPECT_EQ(error.message, "未授权的调用 host.pasteboard.write") << method;
    }
    // An entry is touched only after the pasteboard has been written, so a refused write leaves
    // order and timestamp alone.
    EXPECT_EQ(list()[0].preview, "newer");  // not touched
    EXPECT_EQ(list("older")[0].ts, older.ts);
    EXPECT_TRUE(shell().calls("host.pasteboard.pasteInto").empty());

    // A write that succeeds followed by a refused paste still fails, after the touch.
    shell().script("host.pasteboard.write", [](const JSONValue&) { return JSONValue(true); });
    shell().script("host.pasteboard.pasteInto",
                   [](const JSONValue&) -> std::optional<JSONValue> { throw RPCError(-32001, "没有辅助功能权限"); });
    RPCError error = requestError("clip.paste", JSONValue::object({{"id", older.id}}));
    EXPECT_EQ(error.message, "没有辅助功能权限");
    // The write had succeeded, so the touch was already done when the paste was refused, and it is
    // not undone.
    EXPECT_EQ(list()[0].preview, "older");
}

TEST_F(ClipboardBackendTest, RetentionPrunesByAgeAndByCount) {
    // The first run is only there to create the folders and the table. It is stopped again so that
    // the old rows can be inserted before the next start prunes.
    start(JSONValue::object({{"retentionDays", 0}}));
    stop();
    const std::int64_t now = nowMs();
    const std::int64_t day = 86'400'000;
    fs::path oldImage = dataDir() / "images" / "clip_1.png";
    std::ofstream(oldImage) << "x";
    {
        auto db = openDatabase(databaseFile());
        // One transaction covers all the inserts; otherwise SQLite would commit each of the 5000
        // rows by itself, which is far slower. Without the commit below, they would all be rolled
        // back.
        zent::store::Transaction tx(db);
        db.execute("INSERT INTO entries(kind, path, preview, search, ts) VALUES('image', ?1, 'oldest', 'oldest', ?2)",
                   {oldImage.string(), now - 40 * day});
        db.execute("INSERT INTO entries(kind, text, preview, search, pinned, ts) VALUES('text', 'p', 'pinned', 'pinned', 1, ?1)",
                   {now - 400 * day});
        // Each row is a millisecond older than the one before, so the cap has a definite order to
        // work with: i = 4999 is the first to go.
        for (int i = 0; i < 5000; ++i)
            db.execute("INSERT INTO entries(kind, text, preview, search, ts) VALUES('text', ?1, 'recent', 'recent', ?2)",
                       {std::to_string(i), now - day - i});
        tx.commit();
    }
    // Thirty days: the forty-day-old image goes by age, and the 5000 recent ones fit the cap.
    start(JSONValue::object({{"retentionDays", 30}}));
    // Of 5002 rows only the image goes. The pinned text is 400 days old, but neither age nor the
    // cap applies to it, so 5000 + 1 remain.
    ASSERT_TRUE(eventually([&] { return zent::decode<ClipStats>(request("clip.stats")).total == 5001; }));
    EXPECT_FALSE(fs::exists(oldImage));
    EXPECT_EQ(list("pinned").size(), 1u);

    // Seven days through the settings, then reports: the fifteenth counted one prunes, and the
    // cap of 5000 unpinned entries takes the oldest of the recent ones.
    EXPECT_TRUE(request("mod.settingsChanged",
                        JSONValue::object({{"moduleSettings", JSONValue::object({{"clipboard", JSONValue::object({{"retentionDays", 7}})}})}}))
                    .isNull());
    {
        auto db = openDatabase(databaseFile());
        // Eight days is past the new limit of seven. The row is inserted behind the backend's back
        // and so does not count as a report.
        db.execute("INSERT INTO entries(kind, text, preview, search, ts) VALUES('text', 'stale', 'stale', 'stale', ?1)", {now - 8 * day});
    }
    for (int i = 0; i < 14; ++i) copyText("fresh " + std::to_string(i));
    // Fourteen reports are one short of the pruning, so the stale row is still listed.
    EXPECT_EQ(list("stale").size(), 1u);
    copyText("fresh 0");  // refreshed duplicates count too
    EXPECT_TRUE(list("stale").empty());
    // Before the pruning there were 5000 recent, 14 fresh and one stale unpinned entries. The
    // stale one goes by age, and the cap then takes the 14 oldest recent ones.
    ClipStats stats = zent::decode<ClipStats>(request("clip.stats"));
    EXPECT_EQ(stats.total, 5001);  // 5000 newest unpinned + the pinned one
    // Fourteen and not fifteen, since the second "fresh 0" refreshed its row.
    EXPECT_EQ(list("fresh", 500).size(), 14u);
}

TEST_F(ClipboardBackendTest, LegacyHistoryIsAdoptedOnceAndBackfilled) {
    // The older installation: its database, an image in clip_images/ and an app icon.
    fs::create_directories(legacyDir() / "clip_images");
    fs::create_directories(legacyDir() / "app_icons");
    fs::path legacyImage = legacyDir() / "clip_images" / "clip_500.png";
    // The size is chosen larger than a thumbnail, so that the scaling can be checked below.
    writeHalvesPNG(legacyImage, 640, 320);
    std::ofstream(legacyDir() / "app_icons" / "com.apple.Safari.png") << "icon";
    {
        auto db = openDatabase(legacyDir() / "clipboard.sqlite");
        createLegacyLayout(db);
        // The icon is found through source_bundle: its value is the name of the file in app_icons
        // without the .png.
        db.execute("INSERT INTO entries(kind, text, preview, search, source, source_bundle, pinned, ts) "
                   "VALUES('text', 'old text', 'old text', 'old text', 'Safari', 'com.apple.Safari', 1, ?1)", {nowMs() - 3000});
        db.execute("INSERT INTO entries(kind, text, preview, search, ts) VALUES('files', '/a/b.txt', 'b.txt', '/a/b.txt', ?1)",
                   {nowMs() - 2000});
        db.execute("INSERT INTO entries(kind, path, preview, search, ocr_text, ts) VALUES('image', ?1, 'clip_500.png', 'clip_500.png', 'words', ?2)",
                   {legacyImage.string(), nowMs() - 1000});
    }
    start();
    // The waits below follow the work after the start: adoption first, then fingerprints, then
    // thumbnails. Each line must have been seen before the state it speaks of is checked.
    ASSERT_TRUE(shell().backend().waitForStderr("[clipboard] 旧库收编完成:3 条\n", std::chrono::seconds(10)));
    // This marker is what a later start can go by; it also records how many rows were taken over.
    EXPECT_EQ(readFile(dataDir() / ".legacy_adopted"), "imported:3");
    // Two, because only the text and the file list need a fingerprint. The image gets a thumbnail
    // instead.
    ASSERT_TRUE(shell().backend().waitForStderr("[clipboard] 文本指纹回填 2 条\n", std::chrono::seconds(10)))
        << shell().backend().stderrText();
    ASSERT_TRUE(shell().backend().waitForStderr("[clipboard] 缩略图回填 1 张\n", std::chrono::seconds(10)));
    ASSERT_TRUE(eventually([&] { return changedCount() >= 1; }));

    auto entries = list();
    ASSERT_EQ(entries.size(), 3u);
    // The oldest of the three comes first because its pin was carried over.
    EXPECT_EQ(entries[0].preview, "old text");
    EXPECT_TRUE(entries[0].pinned);
    EXPECT_EQ(entries[0].iconPath, (legacyDir() / "app_icons" / "com.apple.Safari.png").string());
    ClipEntry image = list("/pic")[0];
    // The row no longer names the old file: its path now leads to the copy in the new images
    // folder.
    EXPECT_EQ(image.path, (dataDir() / "images" / "clip_500.png").string());
    EXPECT_TRUE(fs::exists(*image.path));
    EXPECT_TRUE(fs::exists(legacyImage));  // copied, not moved
    ASSERT_TRUE(image.thumbPath);
    EXPECT_EQ(imageSize(*image.thumbPath), (PixelSize{320, 160}));
    EXPECT_EQ(detail(image.id).ocrText, "words");
    {
        auto db = openDatabase(databaseFile());
        EXPECT_EQ(db.count("SELECT COUNT(*) FROM entries WHERE thash IS NULL AND kind != 'image'"), 0);
    }

    // A copy of adopted text is a duplicate now that its fingerprint is filled in.
    copyText("old text");
    // Without the fingerprint the adopted row would not be recognised as the same text, and this
    // copy would make a fourth entry.
    EXPECT_EQ(list().size(), 3u);

    // Once adopted, never again: a later legacy row stays where it is.
    stop();
    {
        auto db = openDatabase(legacyDir() / "clipboard.sqlite");
        db.execute("INSERT INTO entries(kind, text, preview, search, ts) VALUES('text', 'late', 'late', 'late', ?1)", {nowMs()});
    }
    start();
    EXPECT_EQ(list().size(), 3u);
    EXPECT_TRUE(list("late").empty());
    // The restarted backend must not report an adoption either, so the absence of the late row is
    // not just a matter of timing.
    EXPECT_EQ(shell().backend().stderrText().find("旧库收编完成"), std::string::npos);
}

TEST_F(ClipboardBackendTest, LegacyRowsNamingOutsideFilesAreNeverDeletedThere) {
    // An old row that points at a file outside the images folder (say, the user's own picture).
    fs::create_directories(legacyDir());
    // The picture lies outside clip_images, so its row keeps the original path and the file is not
    // copied.
    fs::path usersPicture = root / "Pictures" / "holiday.png";
    fs::create_directories(usersPicture.parent_path());
    writeHalvesPNG(usersPicture, 10, 10);
    {
        auto db = openDatabase(legacyDir() / "clipboard.sqlite");
        createLegacyLayout(db);
        db.execute("INSERT INTO entries(kind, path, preview, search, ts) VALUES('image', ?1, 'holiday.png', 'holiday.png', ?2)",
                   {usersPicture.string(), nowMs()});
    }
    start();
    // The thumbnail has to exist first; otherwise its removal could not be told from its never
    // having been made.
    ASSERT_TRUE(eventually([&] { return list("/pic").size() == 1 && list("/pic")[0].thumbPath.has_value(); }));
    ClipEntry row = list("/pic")[0];
    EXPECT_EQ(row.path, usersPicture.string());
    request("clip.delete", JSONValue::object({{"id", row.id}}));
    EXPECT_TRUE(list().empty());
    // Deleting the entry removes the row and the thumbnail, but a file outside the backend's own
    // folder is left alone.
    EXPECT_TRUE(fs::exists(usersPicture));
    EXPECT_FALSE(fs::exists(*row.thumbPath));  // the thumbnail was ours
}

TEST_F(ClipboardBackendTest, SQLiteFailuresAreLoggedEvenWhenAnsweredQuietly) {
    // An older "database" that is not one: the import statement fails, the backend carries on.
    fs::create_directories(legacyDir());
    // The bytes do not begin with SQLite's file header, so opening may succeed while the first
    // statement that reads the file fails.
    std::ofstream(legacyDir() / "clipboard.sqlite") << std::string(2048, 'z');
    start();
    copyText("still works");
    EXPECT_EQ(list().size(), 1u);
    ASSERT_TRUE(shell().backend().waitForStderr("[clipboard] SQLite 错误 ", std::chrono::seconds(5)));
    std::string diagnostics = shell().backend().stderrText();
    // This is SQLite's own wording, so the log carries the library's message and not just a code.
    EXPECT_NE(diagnostics.find("file is not a database"), std::string::npos) << diagnostics;
    // One line each, every one the backend's own.
    std::size_t start = 0;
    // Walks the output line by line; 12 is the length of the prefix with its space. The local
    // variable start hides the fixture's start() from here to the end of the test.
    while (start < diagnostics.size()) {
        std::size_t end = diagnostics.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "unterminated line: " << diagnostics.substr(start);
        EXPECT_EQ(diagnostics.compare(start, 12, "[clipboard] "), 0) << diagnostics.substr(start, end - start);
        start = end + 1;
    }
}

// A copy made less than a minute before the backend ends is in the search mirror's snapshot,
// so that the next start need not read every row.
TEST_F(ClipboardBackendTest, TheSearchSnapshotIsWrittenAsTheBackendEnds) {
    start();
    EXPECT_TRUE(list("").empty());
    copyText("copied just before the end");
    ASSERT_EQ(list("just before").size(), 1u);  // the mirror is read
    EXPECT_FALSE(fs::exists(dataDir() / MirrorSnapshot::fileName)) << "a change removes it";
    stop();
    // There is no waiting here, so the check relies on stop() returning only once the backend has
    // ended and the snapshot is written.
    EXPECT_TRUE(fs::exists(dataDir() / MirrorSnapshot::fileName));
}

TEST_F(ClipboardBackendTest, ASecondBackendOnTheSameFolderStopsAtOnce) {
    start();
    copyText("one");
    zent::shell::FakeShell second(shellOptions());
    // The second backend must give up by itself with status 1; the time limit keeps a backend that
    // goes on running from blocking the test.
    EXPECT_EQ(second.backend().waitExit(std::chrono::seconds(10)), 1);
    std::string said = second.backend().stderrText();
    EXPECT_EQ(said, "[clipboard] 另一个剪贴板后端正在使用数据目录 " + dataDir().string() + ",退出\n");
    // The first backend must be unharmed by the attempt: it still answers and still recognises the
    // duplicate.
    copyText("one");
    EXPECT_EQ(list().size(), 1u);
    // Once the first is gone, the folder is free again.
    stop();
    // A start after the first has ended must succeed, so the claim on the folder may not outlast
    // the process that held it.
    start();
    EXPECT_EQ(list().size(), 1u);
}

TEST_F(ClipboardBackendTest, DamagedHistoryIsReplacedAndTheUserToldOnce) {
    fs::create_directories(dataDir());
    // The junk is in place before the first start, so the backend meets a file it cannot read as
    // its own database.
    std::ofstream(databaseFile()) << std::string(4096, 'x');
    start();
    ASSERT_TRUE(shell().waitForCalls("host.notify", 1, std::chrono::seconds(5)));
    auto notices = shell().calls("host.notify");
    ASSERT_EQ(notices.size(), 1u);
    ASSERT_TRUE(notices[0].params);
    const JSONValue* body = notices[0].params->get("body");
    ASSERT_TRUE(body && body->stringValue());
    // The damaged file is named in the notice, so the user can find it; only the fixed start of
    // the name is checked.
    EXPECT_NE(body->stringValue()->find("clipboard.sqlite.broken-"), std::string::npos);
    auto stats = zent::decode<ClipStats>(request("clip.stats"));
    // The same text is offered through the statistics, for an interface that opens after the
    // notification has gone.
    EXPECT_EQ(stats.notice, *body->stringValue());
    copyText("after the damage");
    EXPECT_EQ(list().size(), 1u);
    stop();
    start();
    // The notice belongs to the run that met the damage. After a restart neither the statistics
    // nor a notification repeats it, and the entry stored since is still there.
    EXPECT_EQ(zent::decode<ClipStats>(request("clip.stats")).notice, std::nullopt);
    EXPECT_TRUE(shell().calls("host.notify").empty());
    EXPECT_EQ(list().size(), 1u);
}

TEST_F(ClipboardBackendTest, UnownedFilesAreSweptAtStartAndHugeImagesNeverDecoded) {
    fs::create_directories(dataDir() / "images");
    // One name for each kind of leftover: an image, a thumbnail and a file only partly written.
    // There is no database yet, so no row can own them.
    for (const char* name : {"clip_1.png", "thumb_1.png", ".partial-clip_2.png"})
        std::ofstream(dataDir() / "images" / name) << "left by a crash";
    start();
    ASSERT_TRUE(shell().backend().waitForStderr("[clipboard] 清理无主文件 3 个\n", std::chrono::seconds(10)));
    EXPECT_TRUE(fs::is_empty(dataDir() / "images"));

    // 16000 × 16000 pixels: a gigabyte once decoded. Stored, but never thumbnailed.
    fs::path huge = spoolDir() / "huge.png";
    writeBlankPNG(huge, 16000, 16000);
    request("pb.changed", imageReport(huge));
    auto entries = list("/pic");
    ASSERT_EQ(entries.size(), 1u);
    // Waiting for this line gives the last check its meaning: without it, a missing thumbnail
    // could simply be one not drawn yet. The number is 16000 × 16000.
    ASSERT_TRUE(shell().backend().waitForStderr("[clipboard] 图片过大(256000000 像素),不做缩略图与识别:" +
                                                    fs::path(*entries[0].path).filename().string() + "\n",
                                                std::chrono::seconds(10)));
    EXPECT_FALSE(list("/pic")[0].thumbPath);
}

}  // namespace
