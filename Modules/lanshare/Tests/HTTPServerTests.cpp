// The server on real sockets on loopback, spoken to byte by byte.
#include "lanshare/Core/HTTPServer.h"

#include "RawHTTP.h"
#include "TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>

namespace lanshare {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using testing::roundTrip;
using testing::getRequest;
using testing::RawConnection;
using testing::RawResponse;

using testing::testTimeMs;

// The same count and seed give the same bytes, as the standard fixes the sequence of mt19937.
// Tests can therefore rebuild a file's expected content with a second call instead of keeping it.
std::string patternBytes(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// Each test gets a fresh folder tree and starts the server itself, so it can add files or choose
// options first. Log entries come in through a callback that shares a mutex with logs(), and both
// clocks stand still unless a test moves them.
class HTTPServerTest : public ::testing::Test {
protected:
    // In the POSIX notation CST-8 lies eight hours ahead of UTC, the sign being reversed. Fixing
    // the zone makes the log times the same on every machine: the manual clock reads 09:02:03
    // throughout.
    void SetUp() override {
        ::setenv("TZ", "CST-8", 1);
        ::tzset();
        tree.put("share/thousand.bin", patternBytes(1000, 1));
        tree.put("share/empty.txt", "");
        tree.put("share/.env", "token=1");
        tree.put("share/.git/config", "[remote]");
        // A visible name for a hidden file: the rule for hidden names has to look at where the
        // link leads, not only at what was asked for.
        tree.link("share/env-link", ".env");
        tree.put("share/项目/资料 1.pdf", "%PDF-1.4");
        tree.put("share/docs/real.txt", "the real bytes");
        tree.link("share/alias.txt", "docs/real.txt");
        tree.put("secret.txt", "outside");
        tree.folder("outside");
        tree.put("outside/x.txt", "outside too");
        // These two links lead out of the share, one to a file and one to a folder, while
        // alias.txt above stays inside it.
        tree.link("share/out-file", tree / "secret.txt");
        tree.link("share/out-folder", tree / "outside");
    }
    // The server has to go first. Its log callback uses mutex and logged, which are declared after
    // it and would otherwise be destroyed while it still runs.
    void TearDown() override { server.reset(); }

    // The clocks and the advertising are set here over whatever the caller passed; the other
    // options go through as given. Advertising stays off so that a test run announces nothing on
    // the network.
    void startServer(const std::filesystem::path& root, HTTPServer::Options options = {}) {
        options.clock = &clock;
        options.advertise = false;
        options.monotonicMs = [this] { return monotonic.load(); };
        // Port 0 lets the system choose, and start() returns the port really taken, which every
        // request of the test then uses.
        server = std::make_unique<HTTPServer>(0, root, [this](const LanLog& entry) {
            std::lock_guard guard(mutex);
            logged.push_back(entry);
        }, options);
        port = server->start();
        ASSERT_NE(port, 0);
    }
    void startServer() { startServer(tree / "share"); }
    void sparseFile(const std::string& relative, std::uintmax_t size) {
        // resize_file needs an existing file, so an empty one is made first. Growing it writes no
        // data: it reads as zeros, and where the file system keeps sparse files it takes hardly
        // any disk space.
        std::ofstream(tree / relative).close();
        std::filesystem::resize_file(tree / relative, size);
    }

    // Returns a copy made under the lock, so a test can go through the entries while the server
    // adds more.
    std::vector<LanLog> logs() {
        std::lock_guard guard(mutex);
        return logged;
    }
    // Extra lines go into the head as they are, so each must bring its own \r\n.
    RawResponse get(std::string_view target, std::string_view extraLines = "") {
        return roundTrip(port, getRequest(target, extraLines));
    }

    testing::TempFolder tree;
    zent::ManualClock clock{testTimeMs};
    // Atomic because the server reads it while the test's thread moves it.
    std::atomic<std::int64_t> monotonic{0};  // the connection limits' clock, moved by hand
    std::unique_ptr<HTTPServer> server;
    std::uint16_t port = 0;
    std::mutex mutex;
    std::vector<LanLog> logged;
};

TEST_F(HTTPServerTest, ServesTheListingPageAndItsHead) {
    startServer();
    const RawResponse page = get("/");
    EXPECT_EQ(page.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(page.header("Content-Length"), std::to_string(page.body.size()));
    EXPECT_EQ(page.header("Connection"), "close");
    EXPECT_EQ(page.header("Server"), "Karvo");
    EXPECT_THAT(page.body, HasSubstr("href=\"/dl/thousand.bin\""));

    // HEAD must repeat the header lines of GET, the Content-Length of the page included, and send
    // no body.
    const RawResponse head = roundTrip(port, getRequest("/", "", "HEAD"));
    EXPECT_EQ(head.statusLine, page.statusLine);
    EXPECT_EQ(head.headerLines, page.headerLines);
    EXPECT_EQ(head.body, "");

    // The p value is the encoded 项目; the unknown x beside it is ignored.
    const RawResponse sub = get("/?p=%E9%A1%B9%E7%9B%AE&x=1");
    EXPECT_THAT(sub.body, HasSubstr("<p class=path>/项目</p>"));
    // Any other query, or a fragment, still means the shared folder.
    EXPECT_EQ(get("/?q=%E9%A1%B9%E7%9B%AE#top").body, page.body);
    // A target in absolute form is cut down to its path and query. Host and port in it need not
    // match the server's own.
    EXPECT_EQ(get("http://phone.local:8787/?p=docs").body, get("/?p=docs").body);

    const LanLog visit{"09:02:03", "127.0.0.1", "首页", "访问"};
    // Six page requests were made, the HEAD and the subfolders among them, and each is logged
    // under the same 首页 and not under the folder shown.
    EXPECT_EQ(logs(), (std::vector<LanLog>(6, visit)));
}

// "GET <target> HTTP/1.1" that leaves the connection open.
std::string keptRequest(std::string_view target, std::string_view method = "GET", std::string_view extra = "") {
    // HTTP/1.1 keeps a connection open unless told otherwise, so no Connection line is needed.
    // Extra lines must end in \r\n; the last \r\n here closes the head.
    return std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: test\r\n" + std::string(extra) + "\r\n";
}

TEST_F(HTTPServerTest, OneConnectionCarriesRequestAfterRequestUntilTheClientEndsIt) {
    startServer();
    const std::string page = get("/").body;
    {
        RawConnection connection("127.0.0.1", port);
        connection.send(keptRequest("/"));
        RawResponse answer = connection.readResponse();
        EXPECT_EQ(answer.header("Connection"), "keep-alive");
        EXPECT_EQ(answer.body, page);
        // Bytes 10 to 19 are ten bytes, hence substr(10, 10). A partial answer must leave the
        // connection usable for the next request.
        connection.send(keptRequest("/dl/thousand.bin", "GET", "Range: bytes=10-19\r\n"));
        answer = connection.readResponse();
        EXPECT_EQ(answer.status, 206);
        EXPECT_EQ(answer.body, patternBytes(1000, 1).substr(10, 10));
        connection.send(keptRequest("/", "HEAD"));
        // The answer to HEAD states a length but has no body. The reader is told so, or it would
        // wait for bytes that never come.
        EXPECT_EQ(connection.readResponse(true).header("Content-Length"), std::to_string(page.size()));
        // Sent at once, answered in order.
        connection.send(keptRequest("/dl/empty.txt") + keptRequest("/nothing") + keptRequest("/?p=docs"));
        EXPECT_EQ(connection.readResponse().status, 200);
        EXPECT_EQ(connection.readResponse().status, 404);
        EXPECT_THAT(connection.readResponse().body, HasSubstr("real.txt"));
        // Neither the 404 nor the empty file among the three has ended the connection.
        EXPECT_FALSE(connection.closedBy(50ms));

        // The header is a list read without regard to case, and close wins over keep-alive when
        // both are named.
        connection.send(keptRequest("/dl/empty.txt", "GET", "Connection: Keep-Alive, Close\r\n"));
        answer = connection.readResponse();
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.header("Connection"), "close");
        EXPECT_TRUE(connection.closedBy(5s));
    }
    // HTTP/1.0, or a request with a body that is never read, ends its connection.
    for (const std::string& request : {std::string("GET / HTTP/1.0\r\n\r\n"),
                                      keptRequest("/", "GET", "Content-Length: 3\r\n") + "abc"}) {
        RawConnection connection("127.0.0.1", port);
        // The three bytes "abc" are never read as a body. Were the connection kept, they would be
        // taken for the start of the next request.
        connection.send(request);
        const RawResponse answer = connection.readResponse();
        EXPECT_EQ(answer.status, 200) << request;
        EXPECT_EQ(answer.header("Connection"), "close") << request;
        EXPECT_TRUE(connection.closedBy(5s)) << request;
    }
    // A kept connection waiting for its next request has the time of any head.
    RawConnection idle("127.0.0.1", port);
    idle.send(keptRequest("/dl/empty.txt"));
    EXPECT_EQ(idle.readResponse().status, 200);
    // The answer's end may be stamped before or after the clock moves: by the second step its
    // wait is past the head's time either way, still short of the idle limit.
    bool closed = false;
    // Moves the clock one head time per round and gives the server two real seconds to react. The
    // loop stops short of the idle limit, so a close seen here can only come from the head's time.
    for (std::int64_t now = HTTPServer::headTimeoutMs; !closed && now < HTTPServer::idleTimeoutMs;
         now += HTTPServer::headTimeoutMs) {
        monotonic = now;
        closed = idle.closedBy(2s);
    }
    EXPECT_TRUE(closed);
}

TEST_F(HTTPServerTest, AFileThatShrinksMidAnswerEndsAKeptConnection) {
    // 64 MiB is far more than the socket buffers hold, so the server is still in the middle of the
    // answer when the file is cut.
    sparseFile("share/shrinking.bin", 64u << 20);
    startServer();
    RawConnection connection("127.0.0.1", port, {.receiveBuffer = 65536});
    connection.send(keptRequest("/dl/shrinking.bin"));
    // Having read some of the answer shows that the head, with the full length, is already out
    // before the file shrinks.
    ASSERT_EQ(connection.readAway(4096), 4096u);
    std::filesystem::resize_file(tree / "share/shrinking.bin", 0);
    // The answer comes up short of its length: only the connection's end can say it is over.
    connection.readAway(64u << 20, 5s);
    EXPECT_TRUE(connection.closedBy(5s));
}

TEST_F(HTTPServerTest, TheLogHasEveryRequestOfAKeptConnectionInOrder) {
    startServer();
    RawConnection connection("127.0.0.1", port);
    // Five requests in one send. The missing file in the middle is logged as well, and the last
    // request asks for the close that lets readAll come to its end.
    connection.send(keptRequest("/dl/thousand.bin") + keptRequest("/") + keptRequest("/dl/%E9%A1%B9%E7%9B%AE/x") +
                    keptRequest("/?p=docs") + keptRequest("/dl/empty.txt", "GET", "Connection: close\r\n"));
    EXPECT_THAT(connection.readAll(), HasSubstr("Connection: close"));
    server.reset();  // nothing logged may be left behind when the server stops
    std::vector<std::string> paths;
    for (const LanLog& entry : logs()) paths.push_back(entry.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"thousand.bin", "首页", "项目/x", "首页", "empty.txt"}));
}

TEST_F(HTTPServerTest, RefusesOtherMethodsAndUnknownPaths) {
    startServer();
    // Methods are case-sensitive, so "get" is refused. A line without a target and an empty line
    // get the same 405 and not a silent close.
    const std::string methodRefusals[] = {
        "POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", "get / HTTP/1.1\r\n\r\n", "GET\r\n\r\n", "\r\n\r\n",
        "DELETE /dl/thousand.bin HTTP/1.1\r\n\r\n",
    };
    for (const std::string& request : methodRefusals) {
        const RawResponse response = roundTrip(port, request);
        EXPECT_EQ(response.statusLine, "HTTP/1.1 405 Method Not Allowed") << request;
        EXPECT_EQ(response.header("Content-Length"), "0") << request;
        EXPECT_FALSE(response.header("Content-Type")) << request;
        EXPECT_EQ(response.body, "") << request;
    }
    for (const char* method : {"GET", "HEAD"}) {
        const RawResponse response = roundTrip(port, getRequest("/index.html", "", method));
        EXPECT_EQ(response.status, 404);
        EXPECT_EQ(response.header("Content-Type"), "text/plain; charset=utf-8");
        // "Not Found" has nine bytes, and HEAD states that length too although it sends none of
        // them.
        EXPECT_EQ(response.header("Content-Length"), "9");
        EXPECT_EQ(response.body, std::string(method) == "GET" ? "Not Found" : "") << "a HEAD answer carries no body";
    }
    // Neither refused methods nor unknown paths reach the log.
    EXPECT_TRUE(logs().empty());

    // The shared folder itself is no download; the attempt is still logged.
    const RawResponse folder = get("/dl/");
    EXPECT_EQ(folder.status, 404);
    // This 404 comes from the download route and carries no Content-Type, unlike the one for an
    // unknown path above. Its log entry has an empty path.
    EXPECT_FALSE(folder.header("Content-Type"));
    EXPECT_EQ(folder.body, "Not Found");
    EXPECT_EQ(logs(), (std::vector<LanLog>{{"09:02:03", "127.0.0.1", "", "下载"}}));
}

TEST_F(HTTPServerTest, HonoursOneByteRangeAndLogsOnlyFreshDownloads) {
    startServer();
    const std::string file = patternBytes(1000, 1);
    struct Case {
        const char* headerLine;
        int status;
        const char* contentRange;
        std::int64_t start;
        std::int64_t length;
        bool logged;
    };
    // The last column tells whether the request is logged. A Range header alone prevents that,
    // even one that is not honoured: items=0-5 gets the whole file, unlogged. With a space before
    // the colon the line does not count as Range, so that request is a fresh download.
    const Case cases[] = {
        {"", 200, nullptr, 0, 1000, true},
        {"Range: bytes=0-99\r\n", 206, "bytes 0-99/1000", 0, 100, false},
        {"Range: bytes=-100\r\n", 206, "bytes 900-999/1000", 900, 100, false},
        {"Range: bytes=900-\r\n", 206, "bytes 900-999/1000", 900, 100, false},
        {"Range: bytes=500-5000\r\n", 206, "bytes 500-999/1000", 500, 500, false},
        {"Range: bytes=0-1,5-9\r\n", 206, "bytes 0-1/1000", 0, 2, false},
        {"Range: bytes=-\r\n", 206, "bytes 0-999/1000", 0, 1000, false},
        {"Range: bytes=x-5\r\n", 206, "bytes 0-999/1000", 0, 1000, false},
        {"Range: items=0-5\r\n", 200, nullptr, 0, 1000, false},
        {"RANGE:\tbytes=0-0 \r\n", 206, "bytes 0-0/1000", 0, 1, false},
        {"Range : bytes=0-0\r\n", 200, nullptr, 0, 1000, true},
        {"Range: bytes=1000-\r\n", 416, "bytes */1000", 0, 0, false},
        {"Range: bytes=5-3\r\n", 416, "bytes */1000", 0, 0, false},
    };
    std::size_t expectedLogs = 0;
    for (const Case& c : cases) {
        const RawResponse response = get("/dl/thousand.bin", c.headerLine);
        EXPECT_EQ(response.status, c.status) << c.headerLine;
        // Without an expected value the header has to be absent, not merely empty.
        EXPECT_EQ(response.header("Content-Range"), c.contentRange ? std::optional<std::string>(c.contentRange) : std::nullopt)
            << c.headerLine;
        EXPECT_EQ(response.header("Content-Length"), std::to_string(c.length)) << c.headerLine;
        EXPECT_EQ(response.body, file.substr(c.start, c.length)) << c.headerLine;
        if (c.status != 416) {
            EXPECT_EQ(response.header("Accept-Ranges"), "bytes") << c.headerLine;
            EXPECT_EQ(response.header("Content-Disposition"), "attachment; filename=\"thousand.bin\"; filename*=UTF-8''thousand.bin")
                << c.headerLine;
            EXPECT_EQ(response.header("Content-Type"), "application/octet-stream") << c.headerLine;
        }
        // Adds one or nothing. The count is compared after every request, so an entry that is
        // missing or too many is pinned to its own case.
        expectedLogs += c.logged;
        EXPECT_EQ(logs().size(), expectedLogs) << c.headerLine;
    }
    EXPECT_EQ(logs().front(), (LanLog{"09:02:03", "127.0.0.1", "thousand.bin", "下载"}));
}

TEST_F(HTTPServerTest, AnEmptyFileHasAnEmptyBodyAndNoRange) {
    startServer();
    const RawResponse whole = get("/dl/empty.txt");
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.header("Content-Length"), "0");
    EXPECT_EQ(whole.header("Content-Type"), "text/plain");
    EXPECT_EQ(whole.body, "");
    // Even a range from byte 0 fails, as the file has no byte 0; the answer names the size as 0.
    const RawResponse ranged = get("/dl/empty.txt", "Range: bytes=0-\r\n");
    EXPECT_EQ(ranged.status, 416);
    EXPECT_EQ(ranged.header("Content-Range"), "bytes */0");
}

TEST_F(HTTPServerTest, LargeBodiesArriveIntactWholeRangedAndAsHead) {
    // The extra seven bytes make the size odd, 3145735, so it is no multiple of a power-of-two
    // block and the last piece is a short one.
    const std::string big = patternBytes(3 * 1024 * 1024 + 7, 2);
    tree.put("share/big.bin", big);
    startServer();
    EXPECT_EQ(get("/dl/big.bin").body, big);
    const RawResponse middle = get("/dl/big.bin", "Range: bytes=1000000-2500000\r\n");
    EXPECT_EQ(middle.status, 206);
    // Both ends count: 2500000 - 1000000 + 1 = 1500001 bytes.
    EXPECT_EQ(middle.body, big.substr(1000000, 1500001));
    const RawResponse head = roundTrip(port, getRequest("/dl/big.bin", "", "HEAD"));
    EXPECT_EQ(head.header("Content-Length"), std::to_string(big.size()));
    EXPECT_EQ(head.body, "");
}

TEST_F(HTTPServerTest, ChineseNamesDownloadWithTheirTypeAndName) {
    startServer();
    // The same file asked for percent-encoded and as raw UTF-8. The blank stays %20 in both, since
    // a bare one would end the target in the request line.
    for (const char* target : {"/dl/%E9%A1%B9%E7%9B%AE/%E8%B5%84%E6%96%99%201.pdf", "/dl/项目/资料%201.pdf"}) {
        const RawResponse response = get(target);
        EXPECT_EQ(response.status, 200) << target;
        EXPECT_EQ(response.header("Content-Type"), "application/pdf") << target;
        // The plain filename puts one underscore for each Chinese character, two here, not one for
        // each of their six bytes. The full name travels percent-encoded in filename*.
        EXPECT_EQ(response.header("Content-Disposition"),
                  "attachment; filename=\"__ 1.pdf\"; filename*=UTF-8''%E8%B5%84%E6%96%99%201.pdf")
            << target;
        EXPECT_EQ(response.body, "%PDF-1.4") << target;
    }
    EXPECT_EQ(logs().back().path, "项目/资料 1.pdf");
}

TEST_F(HTTPServerTest, NothingOutsideTheSharedFolderCanBeFetched) {
    startServer();
    // Dots and slashes are tried plain, encoded and mixed. %252e decodes to the text %2e and must
    // not be decoded a second time into a dot.
    const char* attempts[] = {
        "/dl/..%2Fsecret.txt",      "/dl/%2e%2e/secret.txt",       "/dl/%2E%2E%2Fsecret.txt",
        "/dl/docs/../../secret.txt", "/dl/%252e%252e%252fsecret.txt", "/dl/..%2F..%2F..%2Fetc%2Fpasswd",
        "/dl/out-file",             "/dl/out-folder/x.txt",        "/dl/docs%2F..%2F..%2Fsecret.txt",
        "/dl/docs/real.txt%00/../../../secret.txt",
        // Hidden names stay private in every spelling, and through a link inside.
        "/dl/.env", "/dl/%2Eenv", "/dl/.git%2Fconfig", "/dl/.git/config", "/dl/docs/..%2F.env", "/dl/env-link",
    };
    for (const char* target : attempts) {
        const RawResponse response = get(target);
        // Status and body are those of a file that does not exist, so the answer does not tell
        // whether something lies behind the name.
        EXPECT_EQ(response.status, 404) << target;
        EXPECT_EQ(response.body, "Not Found") << target;
    }
    for (const char* listing : {"/?p=.git", "/?p=%2Egit", "/?p=docs%2F..%2F.git"}) EXPECT_EQ(get(listing).status, 404) << listing;
    // Links inside the tree are followed.
    const RawResponse alias = get("/dl/alias.txt");
    EXPECT_EQ(alias.body, "the real bytes");
    // The download is named after the file the link leads to, not after the link.
    EXPECT_EQ(alias.header("Content-Disposition"), "attachment; filename=\"real.txt\"; filename*=UTF-8''real.txt");
    // Following a link that leaves shows the shared folder's own page.
    EXPECT_EQ(get("/?p=out-folder").body, get("/").body);
    EXPECT_EQ(get("/?p=..%2F..").status, 404);  // ".." is a name starting with "." too
}

TEST_F(HTTPServerTest, LoggedPathsAreCutShort) {
    startServer();
    get("/dl/" + std::string(32768, 'a'));
    // Stops the test if nothing was logged, as front() on an empty vector is undefined.
    ASSERT_EQ(logs().size(), 1u);
    EXPECT_EQ(logs().front().path, std::string(512, 'a'));
}

TEST_F(HTTPServerTest, AFifoInTheFolderIsRefusedWithoutStallingTheServer) {
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here. The
    // page request that follows shows the server still answers.
    ASSERT_EQ(::mkfifo((tree / "share/pipe").c_str(), 0600), 0);
    startServer();
    EXPECT_EQ(get("/dl/pipe").status, 404);
    EXPECT_EQ(get("/").status, 200);
}

TEST_F(HTTPServerTest, AssemblesHeadsFromPiecesAndDropsOversizedOrAbandonedOnes) {
    startServer();
    {
        RawConnection connection("127.0.0.1", port);
        // The cuts fall inside the method, the path and the line ends, the blank line that closes
        // the head included. The end must be found across pieces.
        for (const char* piece : {"GE", "T /dl/em", "pty.txt HTTP/1.1\r", "\nConnection: close\r\n", "\r", "\n"}) {
            connection.send(piece);
            // Gives each piece time to arrive alone; sent back to back they could be read as one.
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_EQ(testing::parseResponse(connection.readAll()).status, 200);
    }
    {
        RawConnection connection("127.0.0.1", port);
        // 40000 bytes without the end of the head are too many and the connection is closed
        // without an answer. The finished head of some 30000 bytes further down is still served.
        connection.send("GET / HTTP/1.1\r\nX-Long: " + std::string(40000, 'a'));
        EXPECT_TRUE(testing::parseResponse(connection.readAll()).closedWithoutAnswer);
    }
    {
        RawConnection connection("127.0.0.1", port);
        connection.send("GET / HTTP/1.1\r\n");
        // Closes only the sending side: the head can never be finished, yet the client could still
        // read an answer if there were one.
        connection.shutdownWrite();
        EXPECT_TRUE(testing::parseResponse(connection.readAll()).closedWithoutAnswer);
    }
    // A long head whose end comes in time is still a request.
    const RawResponse longHead = get("/", "X-Long: " + std::string(30000, 'a') + "\r\n");
    EXPECT_EQ(longHead.status, 200);
}

TEST_F(HTTPServerTest, HeadsThatTakeTooLongAndIdleConnectionsAreClosed) {
    startServer();
    RawConnection slowHead("127.0.0.1", port);
    slowHead.send("GET / HT");
    RawConnection answered("127.0.0.1", port);
    answered.send(getRequest("/dl/thousand.bin"));
    // Waits until the answer has begun, so this connection is past its head and falls under the
    // idle limit, not the head's.
    ASSERT_EQ(answered.readSome(100).size(), 100u);  // answered, and never hangs up

    // One millisecond short of the limit. The piece sent now does not renew the time, which runs
    // for the head as a whole: at headTimeoutMs the connection is closed although it has just
    // received something.
    monotonic = HTTPServer::headTimeoutMs - 1;
    slowHead.send("TP/1.1\r");  // still within its time
    monotonic = HTTPServer::headTimeoutMs;
    EXPECT_TRUE(testing::parseResponse(slowHead.readAll()).closedWithoutAnswer);
    monotonic = HTTPServer::idleTimeoutMs;
    answered.readAll();  // ends only when the server lets go
    EXPECT_EQ(get("/dl/thousand.bin").status, 200);
}

// Each of the 1,100 holds a descriptor; under a descriptor limit the server would stop taking
// anyone once they had all been accepted, unless it makes room.
TEST_F(HTTPServerTest, ThousandsOfHalfSentRequestsDoNotStopAnotherClient) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_cur < 2048) GTEST_SKIP() << "fewer than 2048 descriptors";
    // Only the soft limit is lowered, so the process may raise it back to the saved value at the
    // end.
    rlimit lowered = saved;
    lowered.rlim_cur = 2048;  // the 1,100 client ends are held here too
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    HTTPServer::Options options;
    options.connectionsPerAddress = 2048;  // all from one address here: the overall cap is what is tried
    startServer(tree / "share", options);
    {
        std::vector<std::unique_ptr<RawConnection>> halfOpen;
        // Both ends live in this process: 1,100 connections would take 2,200 descriptors, more
        // than the 2,048 allowed, if the server kept them all.
        for (int i = 0; i < 1100; ++i) {
            halfOpen.push_back(std::make_unique<RawConnection>("127.0.0.1", port));
            halfOpen.back()->send("GET /dl/thousand.bin HT");
        }
        EXPECT_EQ(get("/dl/thousand.bin").body, patternBytes(1000, 1));
    }
    server.reset();
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

TEST_F(HTTPServerTest, LogsIPv4ClientsWithoutTheMappedPrefix) {
    startServer();
    get("/");
    // The third argument is the address to connect to. A machine without IPv6 loopback cannot make
    // this connection, which skips the test and does not fail it.
    try {
        roundTrip(port, getRequest("/"), "::1");
    } catch (const std::system_error&) {
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    const auto entries = logs();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].ip, "127.0.0.1");
    EXPECT_EQ(entries[1].ip, "::1");
}

TEST_F(HTTPServerTest, SlowAndSilentClientsDoNotHoldUpOthers) {
    tree.put("share/large.bin", patternBytes(16 * 1024 * 1024, 3));
    startServer();
    RawConnection silent("127.0.0.1", port);
    silent.send("GET / HT");
    // Asks for 16 MiB and reads nothing yet, so the server fills the buffers and then has to wait
    // for this client without waiting on it alone.
    RawConnection slowReader("127.0.0.1", port);
    slowReader.send(getRequest("/dl/large.bin"));
    std::this_thread::sleep_for(100ms);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(get("/dl/thousand.bin").status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    // The slow reader's transfer is still whole when it finally reads.
    const RawResponse slow = testing::parseResponse(slowReader.readAll());
    EXPECT_EQ(slow.body.size(), 16u * 1024 * 1024);
}

// Peers opening download after download and never reading them cannot lock anyone else out:
// past its share a peer's connections are closed at once, and when the places are all taken by
// peers within their shares, the one holding the most gives one up to a newcomer.
TEST_F(HTTPServerTest, PeersHoldingStalledDownloadsLeaveRoomForOthers) {
    sparseFile("share/large.bin", 64ull * 1024 * 1024);
    HTTPServer::Options options;
    options.maxConnections = 8;
    options.connectionsPerAddress = 4;
    startServer(tree / "share", options);

    std::vector<std::unique_ptr<RawConnection>> stalled;
    // Opens count connections from one source address and returns how many got at least a first
    // byte. All are kept in stalled, so the ones served go on holding their places unread.
    auto stall = [&](const std::string& source, int count) {
        int served = 0;
        for (int i = 0; i < count; ++i) {
            stalled.push_back(std::make_unique<RawConnection>("127.0.0.1", port, testing::RawConnectionOptions{.source = source}));
            try {
                stalled.back()->send(getRequest("/dl/large.bin"));
            } catch (const std::system_error&) {
                // The server may close a surplus connection before the request is out, so a failed
                // send counts as not served.
                continue;  // already closed by the server
            }
            if (!stalled.back()->readSome(1, 2s).empty()) ++served;
        }
        return served;
    };
    // Of twelve tries four are served, the share of one address, and the other eight are closed.
    // With four more from the second address the eight places are full.
    EXPECT_EQ(stall("127.0.0.1", 12), 4);
    EXPECT_EQ(stall("127.0.0.3", 6), 4);  // every place is now taken by a download nobody reads

    const auto started = std::chrono::steady_clock::now();
    // A third address that holds nothing yet. It can be served only if one of the eight gives up
    // its place.
    RawConnection answered("127.0.0.1", port, {.source = "127.0.0.2"});
    answered.send(getRequest("/dl/thousand.bin"));
    EXPECT_EQ(testing::parseResponse(answered.readAll(2s)).body, patternBytes(1000, 1));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);

    // Once the peers let their downloads go, their places are free again.
    for (auto& connection : stalled) connection->resetNow();
    // The server notices the resets in its own time, so the request is repeated for up to five
    // seconds.
    bool servedAgain = false;
    for (const auto deadline = std::chrono::steady_clock::now() + 5s; !servedAgain && std::chrono::steady_clock::now() < deadline;)
        servedAgain = roundTrip(port, getRequest("/dl/thousand.bin")).status == 200;
    EXPECT_TRUE(servedAgain);
}

// A download that moves less than the floor over a whole window is dropped; one that keeps pace
// runs to its end.
TEST_F(HTTPServerTest, ADownloadSlowerThanTheFloorIsDroppedAndOneKeepingPaceIsNot) {
    constexpr std::uintmax_t size = 96ull * 1024 * 1024;
    sparseFile("share/large.bin", size);
    HTTPServer::Options options;
    // The window is one second of the hand-moved clock, so the floor comes to 32 MiB per window.
    // The client that keeps pace has taken half of 96 MiB, 48 MiB, before the clock moves.
    options.rateWindowMs = 1000;
    options.minimumBytesPerSecond = 32 * 1024 * 1024;  // well above what the socket buffers take ahead
    std::mutex linesMutex;
    std::vector<std::string> lines;
    options.diagnostics = [&](std::string_view line) {
        std::lock_guard guard(linesMutex);
        lines.emplace_back(line);
    };
    startServer(tree / "share", options);

    // The small receive buffer keeps down what the kernel takes in for a client that does not
    // read.
    RawConnection stalled("127.0.0.1", port, {.receiveBuffer = 65536});
    stalled.send(getRequest("/dl/large.bin"));
    ASSERT_FALSE(stalled.readSome(1).empty());
    RawConnection keeping("127.0.0.1", port);
    keeping.send(getRequest("/dl/large.bin"));
    const std::string head = keeping.readSome(4096);
    const std::size_t headEnd = head.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos);
    // The first read may hold the head and some of the body. What follows the four bytes of the
    // blank line already counts towards the body.
    std::size_t body = head.size() - headEnd - 4;
    body += keeping.readAway(size / 2 - body);
    ASSERT_EQ(body, size / 2);

    monotonic = 1000;  // one window on: the stalled one moved only what the buffers took
    EXPECT_TRUE(stalled.droppedBy(5s));
    // What had been sent before the drop may still be readable, but it must fall short of the
    // whole file.
    EXPECT_LT(stalled.readAway(size, 5s), size);
    body += keeping.readAway(size);
    EXPECT_EQ(body, size);
    server.reset();  // the diagnostics write into this test's locals
    std::lock_guard guard(linesMutex);
    // Exactly one line: the stalled download is reported once, and the one that kept pace not at
    // all.
    EXPECT_THAT(lines, ::testing::ElementsAre("下载太慢,已断开:127.0.0.1"));
}

// A download that moved nothing for the idle time is reset, not closed behind what the buffers
// still hold: the client learns at once, and nothing stays queued for it.
TEST_F(HTTPServerTest, ADownloadIdleForTooLongIsReset) {
    sparseFile("share/large.bin", 64ull * 1024 * 1024);
    HTTPServer::Options options;
    options.minimumBytesPerSecond = 0;  // the idle time alone is tried here
    startServer(tree / "share", options);
    RawConnection stalled("127.0.0.1", port, {.receiveBuffer = 65536});
    stalled.send(getRequest("/dl/large.bin"));
    ASSERT_FALSE(stalled.readSome(1).empty());
    // The clock has not moved yet, so the stalled download must still be held.
    EXPECT_FALSE(stalled.droppedBy(50ms));
    // The server may still be filling the buffers when the clock moves, and stamps its last byte
    // with the moved time: by the next step the download has been idle the whole time either way.
    bool dropped = false;
    // Each round moves the clock one idle time further and waits up to five real seconds for the
    // drop, ten rounds at most.
    for (std::int64_t now = HTTPServer::idleTimeoutMs; !dropped && now <= 10 * HTTPServer::idleTimeoutMs;
         now += HTTPServer::idleTimeoutMs) {
        monotonic = now;
        dropped = stalled.droppedBy(5s);
    }
    EXPECT_TRUE(dropped);
}

TEST_F(HTTPServerTest, AClientThatHangsUpMidDownloadHarmsNoOne) {
    tree.put("share/large.bin", patternBytes(16 * 1024 * 1024, 4));
    startServer();
    for (int i = 0; i < 5; ++i) {
        RawConnection quitter("127.0.0.1", port);
        quitter.send(getRequest("/dl/large.bin"));
        // Reading 64 KiB first makes sure the transfer is under way when the client leaves.
        ASSERT_EQ(quitter.readSome(64 * 1024).size(), 64u * 1024);
        // A reset makes the server's next write fail. Such a write raises SIGPIPE by default,
        // which would end this whole process, so the later download also shows that the signal is
        // kept off.
        quitter.resetNow();
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(get("/dl/thousand.bin").body, patternBytes(1000, 1));
}

TEST_F(HTTPServerTest, DestroyingTheServerEndsTransfersAndFreesThePort) {
    {
        std::ofstream(tree / "share/huge.bin");
        std::filesystem::resize_file(tree / "share/huge.bin", 512ull * 1024 * 1024);  // sparse
    }
    startServer();
    RawConnection download("127.0.0.1", port);
    download.send(getRequest("/dl/huge.bin"));
    const std::string first = download.readSome(1024 * 1024);
    // 512 * 1024 * 1024 = 536870912: the client was promised the whole file before the server
    // goes.
    ASSERT_THAT(first, HasSubstr("Content-Length: 536870912"));

    const std::uint16_t freedPort = port;
    // Destruction must cut the running transfer and return, not wait for a client that is not
    // reading.
    server.reset();
    const std::string rest = download.readAll(5s);
    EXPECT_TRUE(download.closedBy(100ms));
    // The total includes the head and still stays below the file's size, so the transfer was cut
    // and not completed.
    EXPECT_LT(first.size() + rest.size(), 512u * 1024 * 1024);
    // Nothing listens on the port any more, so connecting fails.
    EXPECT_THROW(RawConnection("127.0.0.1", freedPort), std::system_error);
}

TEST_F(HTTPServerTest, ATakenPortFailsTheStart) {
    startServer();
    HTTPServer::Options options;
    options.advertise = false;
    // Made directly, as startServer would ask for a free port. The constructor must accept a taken
    // one: the failure is expected from start() alone.
    HTTPServer second(port, tree / "share", [](const LanLog&) {}, options);
    EXPECT_THROW(second.start(), std::system_error);
    EXPECT_EQ(get("/").status, 200);  // the first one is untouched
}

}  // namespace
}  // namespace lanshare
