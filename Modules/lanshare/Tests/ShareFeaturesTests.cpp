// Uploads, folder zips, the PIN and browser caching, on a real server on loopback.
#include "lanshare/Core/HTTPServer.h"
#include "lanshare/Core/Thumbnails.h"

#include "RawHTTP.h"
#include "TempFolder.h"
#include "ZentTesting/WaitUntil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>

namespace lanshare {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::getRequest;
using testing::RawConnection;
using testing::RawResponse;
using testing::roundTrip;

using testing::testTimeMs;

// Looks at one level only and includes names starting with a dot, so comparing two of these sets
// also reveals a hidden leftover of an upload.
std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

ShareFeatures uploads(std::int64_t limit) {
    ShareFeatures features;
    features.upload = true;
    features.uploadLimitBytes = limit;
    return features;
}

ShareFeatures withPin(std::string pin) {
    ShareFeatures features;
    features.pin = std::move(pin);
    return features;
}

// A PNG of solid halves, left red and right blue; the header may claim another size.
std::string pngFile(std::uint32_t width, std::uint32_t height, std::uint32_t claimedWidth = 0, std::uint32_t claimedHeight = 0) {
    // PNG stores its numbers with the highest byte first: 400 becomes 00 00 01 90.
    auto be32 = [](std::string& out, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
    };
    // The length counts the data alone, while the checksum covers the type and the data together.
    auto chunk = [&](std::string& out, const char* type, const std::string& data) {
        be32(out, static_cast<std::uint32_t>(data.size()));
        const std::string typed = std::string(type) + data;
        out += typed;
        be32(out, static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
    };
    std::string header;
    // A claimed size of 0 means the true one. Only the header changes; the pixel data below keeps
    // the real width and height.
    be32(header, claimedWidth ? claimedWidth : width);
    be32(header, claimedHeight ? claimedHeight : height);
    // The length is given because the text holds NUL bytes, at which a plain literal would end.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    std::string raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Each row begins with its filter byte; 0 means the pixels are stored as they are.
        raw += '\0';
        for (std::uint32_t x = 0; x < width; ++x) raw += x < width / 2 ? std::string("\xff\x00\x00", 3) : std::string("\x00\x00\xff", 3);
    }
    // compressBound gives the largest size the result can have. compress then writes the real size
    // into packedSize, and the buffer is cut to it.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    ::compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    packed.resize(packedSize);
    std::string out("\x89PNG\r\n\x1a\n", 8);
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", "");
    return out;
}

// Width and height from a baseline JPEG's frame header.
std::pair<int, int> jpegSize(const std::string& jpeg) {
    // After the two marker bytes come a two-byte length and one byte of precision, so the height
    // is at 5 and 6 and the width at 7 and 8. A width of 160 is stored as 00 A0. Without a
    // complete header the result is {0, 0}, which matches no expected size.
    const std::size_t frame = jpeg.find("\xff\xc0");
    if (frame == std::string::npos || frame + 9 > jpeg.size()) return {0, 0};
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(jpeg[frame + i]); };
    return {byte(7) << 8 | byte(8), byte(5) << 8 | byte(6)};
}

// The length is taken from the body, so tests that need a wrong or missing one write their request
// by hand. Lines in `extra` must each end in CRLF.
std::string put(std::string_view target, std::string_view body, std::string_view extra = "") {
    return "PUT " + std::string(target) + " HTTP/1.1\r\nHost: t\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n" + std::string(extra) + "\r\n" + std::string(body);
}

// Runs a real server over a fresh tree for each test. A test calls start() with the features it
// needs, then send() or get(), each of which opens a connection of its own. Log entries arrive
// through a callback and are kept under the mutex, so a test reads them through logs().
class ShareFeaturesTest : public ::testing::Test {
protected:
    // The time zone is set before a server starts. POSIX counts the offset westwards, so "CST-8"
    // lies eight hours east of UTC and the clock's 01:02:03 UTC is logged as 09:02:03.
    void SetUp() override {
        ::setenv("TZ", "CST-8", 1);
        ::tzset();
        tree.put("share/a.txt", "alpha");
        tree.put("share/.env", "token=1");
        tree.put("share/.git/config", "[remote]");
        tree.put("share/项目/计划 1.txt", "plan");
        tree.folder("share/空");
        tree.put("share/page.html", "<script>alert(1)</script>");
        tree.put("share/photo.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
        tree.put("share/data.bin", std::string(300, 'x'));
        tree.put("secret.txt", "outside");
        // One link leads out of the share, one to a file inside, and the last from a subfolder
        // back to the share itself, which would make a careless walk endless.
        tree.link("share/out-file", tree / "secret.txt");
        tree.link("share/alias.txt", "a.txt");
        tree.link("share/项目/loop", "..");
    }
    // The server goes first because its callback uses the mutex and the log. Members are destroyed
    // in reverse order, so those two would otherwise be gone before it.
    void TearDown() override { server.reset(); }

    // Clock, announcement and features are set here whatever the caller's options say; the other
    // options pass through unchanged.
    void start(ShareFeatures features = {}, HTTPServer::Options options = {}) {
        options.clock = &clock;
        options.advertise = false;
        options.features = std::move(features);
        server = std::make_unique<HTTPServer>(0, tree / "share", [this](const LanLog& entry) {
            std::lock_guard guard(mutex);
            logged.push_back(entry);
        }, options);
        // The server was given port 0, so the port to connect to is known only from what start()
        // returns.
        port = server->start();
    }
    RawResponse send(const std::string& request) { return roundTrip(port, request); }
    RawResponse get(std::string_view target, std::string_view extra = "") { return send(getRequest(target, extra)); }
    // Gives a copy made under the lock, so the test can look through it while the server goes on
    // logging.
    std::vector<LanLog> logs() {
        std::lock_guard guard(mutex);
        return logged;
    }

    testing::TempFolder tree;
    // Time stands still unless a test advances it, which keeps log times and waiting periods
    // exact.
    zent::ManualClock clock{testTimeMs};
    std::unique_ptr<HTTPServer> server;
    std::uint16_t port = 0;
    std::mutex mutex;
    std::vector<LanLog> logged;
};

// The archive as python's zipfile reads it back: "name size crc-ok" per entry, or the error.
std::string readZipBack(const std::filesystem::path& archive) {
    // testzip checks every entry's checksum and a failure prints a line with "BAD". Entries are
    // sorted by name, so the expected text does not depend on the order in the archive. Python's
    // error output is joined to the rest, so a broken archive shows its message in the failed
    // comparison.
    const std::string command =
        "python3 -c \"import sys,zipfile\n"
        "z=zipfile.ZipFile(sys.argv[1])\n"
        "bad=z.testzip()\n"
        "print('BAD',bad) if bad else None\n"
        "[print(i.filename, i.file_size, z.read(i).decode('utf-8','replace')) for i in sorted(z.infolist(), key=lambda i:i.filename)]\" '" +
        archive.string() + "' 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

bool havePython() { return std::system("python3 -c 'import zipfile' >/dev/null 2>&1") == 0; }

TEST_F(ShareFeaturesTest, TheFolderComesAsAZipWithoutHiddenNamesOrLinksOut) {
    // Skipped, not failed, on a machine without python3.
    if (!havePython()) GTEST_SKIP() << "python3 is needed to read the archive back";
    start();
    const RawResponse zip = get("/zip");
    ASSERT_EQ(zip.status, 200);
    EXPECT_EQ(zip.header("Content-Type"), "application/zip");
    EXPECT_THAT(*zip.header("Content-Disposition"), HasSubstr("share.zip"));
    // Its length is not known up front: the end of the connection ends it.
    EXPECT_FALSE(zip.header("Content-Length"));
    // The archive is saved beside the share, not in it, so the second zip below cannot pick it up.
    tree.put("got.zip", zip.body);
    // Inside links are followed (alias.txt); one back up the tree is not taken twice.
    EXPECT_EQ(readZipBack(tree / "got.zip"),
              "a.txt 5 alpha\n"
              "alias.txt 5 alpha\n"
              "data.bin 300 " + std::string(300, 'x') + "\n"
              "page.html 25 <script>alert(1)</script>\n"
              "photo.svg 41 <svg xmlns='http://www.w3.org/2000/svg'/>\n"
              "空/ 0 \n"
              "项目/ 0 \n"
              "项目/计划 1.txt 4 plan\n");

    // The escaped parameter is the folder 项目, and the download is named after that folder instead
    // of the share.
    const RawResponse sub = get("/zip?p=%E9%A1%B9%E7%9B%AE");
    EXPECT_THAT(*sub.header("Content-Disposition"), HasSubstr("filename*=UTF-8''%E9%A1%B9%E7%9B%AE.zip"));
    tree.put("sub.zip", sub.body);
    // Its link back up leads to the rest of the share, which is inside and taken once; the
    // zipped folder itself is not taken again beneath it.
    const std::string subEntries = readZipBack(tree / "sub.zip");
    EXPECT_THAT(subEntries, HasSubstr("计划 1.txt 4 plan\n"));
    // Entries reached through a link carry the link's name, here "loop", and not the name of the
    // folder it leads to.
    EXPECT_THAT(subEntries, HasSubstr("loop/a.txt 5 alpha\n"));
    EXPECT_THAT(subEntries, Not(HasSubstr("loop/项目")));
    EXPECT_THAT(subEntries, Not(HasSubstr("BAD")));
    // A hidden folder has no zip, as it has no listing.
    EXPECT_EQ(get("/zip?p=.git").status, 404);
}

TEST_F(ShareFeaturesTest, UploadsAreOffUnlessAskedFor) {
    start();
    // With uploads off the method itself is refused, hence 405 and not 404.
    EXPECT_EQ(send(put("/up?name=x.txt", "data")).status, 405);
    EXPECT_THAT(get("/").body, Not(HasSubstr("上传文件")));
    EXPECT_FALSE(tree.has("share/x.txt"));
}

TEST_F(ShareFeaturesTest, AnUploadLandsUnderASafeNameAndNeverReplacesAFile) {
    start(uploads(1000));
    EXPECT_THAT(get("/").body, HasSubstr("上传文件"));
    // The order matters: the second upload of a.txt gets "(2)" because the first has taken "(1)".
    // Slashes become underscores and leading dots are dropped, so "../../secret.txt" turns into
    // "_.._secret.txt". Nothing remains of "..", so it gets the stand-by name, and the control
    // bytes 01 and 7F vanish.
    struct Case {
        std::string target;
        std::string saved;  // beneath the share
    } cases[] = {
        {"/up?name=new.txt", "new.txt"},
        {"/up?name=a.txt", "a (1).txt"},
        {"/up?name=a.txt", "a (2).txt"},
        {"/up?name=..%2F..%2Fsecret.txt", "_.._secret.txt"},
        {"/up?name=%2Fetc%2Fpasswd", "_etc_passwd"},
        {"/up?name=.env", "env"},
        {"/up?name=..", "上传文件"},
        {"/up?name=a%01b%7Fc", "abc"},
        {"/up?p=%E9%A1%B9%E7%9B%AE&name=%E8%AE%A1%E5%88%92%201.txt", "项目/计划 1 (1).txt"},
    };
    for (const Case& c : cases) {
        // The body holds the expected name, so a file saved under another case's name would show
        // in the comparison.
        const RawResponse answer = send(put(c.target, "uploaded " + c.saved));
        EXPECT_EQ(answer.status, 201) << c.target;
        EXPECT_EQ(tree.read("share/" + c.saved), "uploaded " + c.saved) << c.target;
    }
    // These three are the files that the names above aimed at; their contents must be as SetUp
    // wrote them.
    EXPECT_EQ(tree.read("share/a.txt"), "alpha");
    EXPECT_EQ(tree.read("secret.txt"), "outside");
    EXPECT_EQ(tree.read("share/.env"), "token=1");
    const std::vector<LanLog> log = logs();
    ASSERT_FALSE(log.empty());
    // The log gives the path beneath the share under the name actually saved, not the name asked
    // for.
    EXPECT_EQ(log.back(), (LanLog{"09:02:03", "127.0.0.1", "项目/计划 1 (1).txt", "上传"}));
    // A target folder that is hidden, or leads out, takes nothing.
    EXPECT_EQ(send(put("/up?p=.git&name=x", "x")).status, 404);
    EXPECT_EQ(send(put("/up?p=..&name=x", "x")).status, 404);
}

TEST_F(ShareFeaturesTest, AnUploadOverTheCapOrWithoutALengthIsRefusedBeforeItsBody) {
    start(uploads(10));
    // The cap is inclusive: with a limit of 10, eleven bytes are refused and ten are taken.
    EXPECT_EQ(send(put("/up?name=big.bin", std::string(11, 'b'))).status, 413);
    EXPECT_EQ(send(put("/up?name=fits.bin", std::string(10, 'b'))).status, 201);
    // A chunked body announces no total length, so there is nothing to hold against the cap and
    // the answer is 411.
    EXPECT_EQ(send("PUT /up?name=c.bin HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n").status, 411);
    EXPECT_FALSE(tree.has("share/big.bin"));
    EXPECT_FALSE(tree.has("share/c.bin"));
}

TEST_F(ShareFeaturesTest, AnUploadCutShortLeavesNothingAndExtraBytesAreNotKept) {
    start(uploads(1 << 20));
    // Taken before the uploads begin, so a partial file under whatever name would make the later
    // comparison fail.
    const std::set<std::string> before = namesIn(tree / "share");
    {
        RawConnection connection("127.0.0.1", port);
        // Only 5000 of the 100000 announced bytes are sent before the reset.
        connection.send("PUT /up?name=half.bin HTTP/1.1\r\nHost: t\r\nContent-Length: 100000\r\n\r\n" + std::string(5000, 'h'));
        connection.resetNow();
    }
    {
        RawConnection connection("127.0.0.1", port);
        connection.send("PUT /up?name=short.bin HTTP/1.1\r\nHost: t\r\nContent-Length: 100000\r\n\r\n" + std::string(5000, 's'));
        // Here the client ends its side in an orderly way, so the server meets the end of input
        // and not an error.
        connection.shutdownWrite();
        // closedBy is false while an answer byte is waiting, so this also shows that the
        // connection ended without an answer.
        EXPECT_TRUE(connection.closedBy(std::chrono::seconds(10)));
    }
    // Another client is served meanwhile, and the folder holds no trace of either.
    EXPECT_EQ(get("/dl/a.txt").body, "alpha");
    // The server tidies up in its own time after the connection ends, so the folder is checked
    // repeatedly instead of once.
    EXPECT_TRUE(zent::testing::waitUntil([&] { return namesIn(tree / "share") == before; }));

    // Nine bytes follow a Content-Length of 4; only "four" belongs to the file.
    const RawResponse longer = send("PUT /up?name=exact.bin HTTP/1.1\r\nHost: t\r\nContent-Length: 4\r\n\r\nfourEXTRA");
    EXPECT_EQ(longer.status, 201);
    EXPECT_EQ(tree.read("share/exact.bin"), "four");
}

TEST_F(ShareFeaturesTest, AClientThatWaitsForContinueGetsItBeforeSendingItsBody) {
    start(uploads(1 << 20));
    RawConnection connection("127.0.0.1", port);
    connection.send("PUT /up?name=later.txt HTTP/1.1\r\nHost: t\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n");
    const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
    // Reads exactly as many bytes as the interim answer has, which leaves the final answer whole
    // for readAll.
    EXPECT_EQ(connection.readSome(interim.size()), interim);
    connection.send("later");
    EXPECT_EQ(testing::parseResponse(connection.readAll()).status, 201);
    EXPECT_EQ(tree.read("share/later.txt"), "later");
}

TEST_F(ShareFeaturesTest, AnUploadThatTricklesIsDroppedAndLeavesNothing) {
    // Atomic because the server reads it through the callback while the test changes it.
    std::atomic<std::int64_t> monotonic{0};
    HTTPServer::Options options;
    options.monotonicMs = [&monotonic] { return monotonic.load(); };
    start(uploads(1 << 20), options);
    const std::set<std::string> before = namesIn(tree / "share");
    RawConnection trickle("127.0.0.1", port);
    trickle.send("PUT /up?name=slow.bin HTTP/1.1\r\nHost: t\r\nContent-Length: 100000\r\n\r\nab");
    // The test's clock still stands at 0, so a slow start alone must not cost the client its
    // connection.
    EXPECT_FALSE(trickle.droppedBy(std::chrono::milliseconds(50)));
    // Two bytes in a whole window, far below the floor; each byte still counts as activity.
    monotonic = HTTPServer::Options().rateWindowMs;
    trickle.send("c");
    // droppedBy sees the end even if an answer is still unread, where closedBy would report the
    // connection as open.
    EXPECT_TRUE(trickle.droppedBy(std::chrono::seconds(5)));
    EXPECT_TRUE(zent::testing::waitUntil([&] { return namesIn(tree / "share") == before; }));
}

TEST_F(ShareFeaturesTest, ManyUploadsAtOnceEachGetTheirOwnName) {
    start(uploads(1 << 20));
    std::vector<std::unique_ptr<RawConnection>> connections;
    // All requests are sent before the first answer is read, so the uploads can overlap and
    // compete for the same name.
    for (int i = 0; i < 12; ++i) {
        connections.push_back(std::make_unique<RawConnection>("127.0.0.1", port));
        connections.back()->send(put("/up?name=same.txt", "copy " + std::to_string(i)));
    }
    std::set<std::string> bodies;
    for (auto& connection : connections) {
        const RawResponse answer = testing::parseResponse(connection->readAll());
        EXPECT_EQ(answer.status, 201);
        // The answer's body is the name the file was saved under. Each upload has its own text, so
        // twelve different texts prove that none replaced another.
        bodies.insert(tree.read("share/" + answer.body));
    }
    EXPECT_EQ(bodies.size(), 12u);
}

TEST_F(ShareFeaturesTest, APinGuardsEveryPathAndAdmitsByCookie) {
    start(withPin("2468"));
    const RawResponse page = get("/?p=%E9%A1%B9%E7%9B%AE");
    EXPECT_EQ(page.status, 401);
    EXPECT_THAT(page.body, HasSubstr("请输入访问 PIN"));
    // The PIN form carries the address first asked for, so the visitor can be sent there once
    // admitted.
    EXPECT_THAT(page.body, HasSubstr("value=\"/?p=%E9%A1%B9%E7%9B%AE\""));
    EXPECT_EQ(get("/dl/a.txt").status, 401);
    EXPECT_EQ(get("/zip").status, 401);
    EXPECT_EQ(get("/view/a.txt").status, 401);

    // Sends the form as a browser would; the values must already be percent-encoded.
    auto tryPin = [&](std::string_view form) {
        return send("POST /pin HTTP/1.1\r\nHost: t\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                    std::to_string(form.size()) + "\r\n\r\n" + std::string(form));
    };
    const RawResponse wrong = tryPin("pin=1357&to=%2F");
    EXPECT_EQ(wrong.status, 401);
    EXPECT_THAT(wrong.body, HasSubstr("PIN 不正确"));
    EXPECT_FALSE(wrong.header("Set-Cookie"));

    // The target is encoded twice. Decoding the form once turns %25E9 into %E9, so the redirect
    // gets back an address whose own escapes are still in place.
    const RawResponse right = tryPin("pin=2468&to=%2F%3Fp%3D%25E9%25A1%25B9");
    EXPECT_EQ(right.status, 303);
    EXPECT_EQ(right.header("Location"), "/?p=%E9%A1%B9");
    const std::string cookie = right.header("Set-Cookie").value_or("");
    EXPECT_THAT(cookie, HasSubstr("HttpOnly"));
    EXPECT_THAT(cookie, HasSubstr("SameSite=Lax"));
    // The cookie is stored by the browser and sent with each request, so it must not contain the
    // PIN itself.
    EXPECT_THAT(cookie, Not(HasSubstr("2468")));
    // Keeps only the name and value before the first semicolon; the attributes after it are not
    // sent back by a browser.
    const std::string pair = cookie.substr(0, cookie.find(';'));
    EXPECT_EQ(get("/", "Cookie: other=1; " + pair + "\r\n").status, 200);
    EXPECT_EQ(get("/dl/a.txt", "Cookie: " + pair + "\r\n").body, "alpha");
    // One character too many must void the cookie, so a value that merely starts correctly does
    // not count.
    EXPECT_EQ(get("/", "Cookie: " + pair + "x\r\n").status, 401);
    // Only a path of this server is a place to go back to.
    EXPECT_EQ(tryPin("pin=2468&to=%2F%2Fevil.example%2F").header("Location"), "/");
    // A full address falls back to "/", as does the one above, whose leading double slash a
    // browser would read as another host.
    EXPECT_EQ(tryPin("pin=2468&to=https%3A%2F%2Fevil.example").header("Location"), "/");
}

TEST_F(ShareFeaturesTest, WrongPinsSlowAnAddressDown) {
    start(withPin("2468"));
    auto tryPin = [&](std::string_view pin) {
        const std::string form = "pin=" + std::string(pin);
        return send("POST /pin HTTP/1.1\r\nHost: t\r\nContent-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form);
    };
    // The first four wrong tries cost nothing; the fifth starts the waiting.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tryPin("0000").status, 401) << i;
    const RawResponse fifth = tryPin("0000");
    EXPECT_EQ(fifth.status, 401);
    EXPECT_THAT(fifth.body, HasSubstr("1 秒后再试"));
    // While it waits even the right PIN is not heard.
    EXPECT_EQ(tryPin("2468").status, 429);
    // The manual clock moves exactly to the end of the wait, and the next try is heard again.
    // Being wrong, it doubles the wait from 1 to 2 seconds; the try refused with 429 did not
    // lengthen it.
    clock.advance(1000);
    EXPECT_THAT(tryPin("1111").body, HasSubstr("2 秒后再试"));
    clock.advance(2000);
    // After the full 2000 ms the right PIN is accepted.
    EXPECT_EQ(tryPin("2468").status, 303);
    // Admitted, the count starts over.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tryPin("0000").status, 401);
}

TEST_F(ShareFeaturesTest, ConditionalRequestsTable) {
    start();
    const RawResponse first = get("/dl/a.txt");
    const std::string etag = first.header("ETag").value_or("");
    const std::string modified = first.header("Last-Modified").value_or("");
    // Both values are pasted into the request lines below, so the test stops here if either lacks
    // its expected form.
    ASSERT_THAT(etag, ::testing::StartsWith("\""));
    ASSERT_THAT(modified, ::testing::EndsWith(" GMT"));
    // If-None-Match accepts a weak tag (W/) as equal, while If-Range needs a strong one and
    // otherwise sends the whole file. An unreadable date is ignored. Both ends of a range count,
    // so bytes 1-2 of "alpha" are "lp".
    struct Case {
        std::string headers;
        int status;
        std::string body;
    } cases[] = {
        {"If-None-Match: " + etag + "\r\n", 304, ""},
        {"If-None-Match: \"other\", W/" + etag + "\r\n", 304, ""},
        {"If-None-Match: *\r\n", 304, ""},
        {"If-None-Match: \"other\"\r\n", 200, "alpha"},
        // If-None-Match decides over the date when both come.
        {"If-None-Match: \"other\"\r\nIf-Modified-Since: " + modified + "\r\n", 200, "alpha"},
        {"If-Modified-Since: " + modified + "\r\n", 304, ""},
        {"If-Modified-Since: Mon, 01 Jan 1990 00:00:00 GMT\r\n", 200, "alpha"},
        {"If-Modified-Since: yesterday\r\n", 200, "alpha"},
        {"Range: bytes=1-2\r\nIf-Range: " + etag + "\r\n", 206, "lp"},
        {"Range: bytes=1-2\r\nIf-Range: " + modified + "\r\n", 206, "lp"},
        {"Range: bytes=1-2\r\nIf-Range: \"old\"\r\n", 200, "alpha"},
        {"Range: bytes=1-2\r\nIf-Range: W/" + etag + "\r\n", 200, "alpha"},
        {"Range: bytes=1-2\r\nIf-Range: Mon, 01 Jan 1990 00:00:00 GMT\r\n", 200, "alpha"},
    };
    for (const Case& c : cases) {
        const RawResponse answer = get("/dl/a.txt", c.headers);
        EXPECT_EQ(answer.status, c.status) << c.headers;
        EXPECT_EQ(answer.body, c.body) << c.headers;
        // The tag comes with the 304 and 206 answers too, not only with a full one.
        EXPECT_EQ(answer.header("ETag"), etag) << c.headers;
    }
    // A changed file has a new tag: the old one neither matches nor resumes.
    tree.put("share/a.txt", "alphabet");
    EXPECT_EQ(get("/dl/a.txt", "If-None-Match: " + etag + "\r\n").status, 200);
    // Resuming with the old tag would join pieces of two versions, so the range is dropped and the
    // whole new file is sent.
    EXPECT_EQ(get("/dl/a.txt", "Range: bytes=1-2\r\nIf-Range: " + etag + "\r\n").body, "alphabet");
}

TEST_F(ShareFeaturesTest, PreviewsShowInlineWithTheirTypeAndRunNothing) {
    tree.put("share/clip.mp4", "not really a video");
    start();
    // HTML is sent as plain text so that its script is shown and not run, while the SVG keeps its
    // image type. A file without a preview stays a download even under /view.
    struct Case {
        std::string target;
        std::string type;
        std::string disposition;
    } cases[] = {
        {"/view/a.txt", "text/plain; charset=utf-8", "inline"},
        {"/view/page.html", "text/plain; charset=utf-8", "inline"},
        {"/view/photo.svg", "image/svg+xml", "inline"},
        {"/view/clip.mp4", "video/mp4", "inline"},
        {"/view/data.bin", "application/octet-stream", "attachment"},
        {"/dl/a.txt", "text/plain", "attachment"},
    };
    for (const Case& c : cases) {
        const RawResponse answer = get(c.target);
        EXPECT_EQ(answer.status, 200) << c.target;
        EXPECT_EQ(answer.header("Content-Type"), c.type) << c.target;
        // The added semicolon makes sure that the whole word matched and that a parameter follows
        // it.
        EXPECT_THAT(answer.header("Content-Disposition").value_or(""), ::testing::StartsWith(c.disposition + ";")) << c.target;
        if (c.disposition == "inline") {
            // An SVG may contain scripts; the sandbox policy stops them, and nosniff keeps the
            // browser from guessing another type from the content.
            EXPECT_THAT(answer.header("Content-Security-Policy").value_or(""), HasSubstr("sandbox")) << c.target;
            EXPECT_EQ(answer.header("X-Content-Type-Options"), "nosniff") << c.target;
        }
    }
    EXPECT_EQ(get("/view/.env").status, 404);
    EXPECT_EQ(get("/view/out-file").status, 404);
    // The page marks the rows that have a preview; its script adds the links.
    const std::string listing = get("/").body;
    EXPECT_THAT(listing, HasSubstr("<li class=p><a href=\"/dl/a.txt\""));
    // This row has no class, since data.bin has no preview.
    EXPECT_THAT(listing, HasSubstr("<li><a href=\"/dl/data.bin\""));
    EXPECT_THAT(listing, HasSubstr("v.href='/view'+path"));
}

TEST_F(ShareFeaturesTest, ImagesGetSmallCachedThumbnailsAndHugeOnesNone) {
    tree.put("share/wide.png", pngFile(400, 200));
    tree.put("share/small.png", pngFile(20, 10));
    // The header claims 100000 by 100000, which is ten thousand million pixels, although the data
    // holds 4 by 4. Decoding must be refused on the claim, before memory is set aside for it.
    tree.put("share/bomb.png", pngFile(4, 4, 100000, 100000));
    // The ending promises a picture but the content is none, so the name alone must not be enough.
    tree.put("share/fake.jpg", "not a picture");
    start();
    // Class t marks the rows that have a thumbnail, in place of the p used for a plain preview.
    EXPECT_THAT(get("/").body, HasSubstr("<li class=t><a href=\"/dl/wide.png\""));

    const RawResponse thumb = get("/thumb/wide.png");
    ASSERT_EQ(thumb.status, 200);
    EXPECT_EQ(thumb.header("Content-Type"), "image/jpeg");
    // The longer side is brought down to 160 and the other follows: 400 by 200 times 0.4 gives 160
    // by 80.
    EXPECT_EQ(jpegSize(thumb.body), (std::pair<int, int>{160, 80}));
    // A whole JPEG, which reads back.
    const std::optional<std::string> again = makeThumbnail(thumb.body, 160);
    ASSERT_TRUE(again);
    // A picture already within 160 keeps its size and is not enlarged.
    EXPECT_EQ(jpegSize(get("/thumb/small.png").body), (std::pair<int, int>{20, 10}));

    const std::string etag = thumb.header("ETag").value_or("");
    EXPECT_EQ(get("/thumb/wide.png", "If-None-Match: " + etag + "\r\n").status, 304);
    EXPECT_EQ(get("/thumb/wide.png").body, thumb.body);
    // Each is refused for its own reason: too large a claim, unreadable content, not an image, a
    // hidden name, and a link out of the share.
    for (const char* refused : {"/thumb/bomb.png", "/thumb/fake.jpg", "/thumb/a.txt", "/thumb/.env", "/thumb/out-file"})
        EXPECT_EQ(get(refused).status, 404) << refused;
}

}  // namespace
}  // namespace lanshare
