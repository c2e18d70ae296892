// The reader on real pipes: what the shell writes goes in, the link's answers come out.
#include "ZentModuleRuntime/InputReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using zent::JSONValue;

namespace {

struct ReaderSetup {
    // Whether a slow request hands the reading on to a new thread, as in a backend. Off, the
    // reader runs every request itself, however slow the machine.
    bool handsReadingOver = false;
    // Out through a packet socket instead of a pipe: each write of the reader arrives whole
    // and alone, so that the test sees which lines left together.
    bool packetOutput = false;
    zent::InputReader::Gathering gathering = {};
    // Methods beside "echo".
    std::function<void(zent::Router&)> routes = {};
};

class ReaderOnPipes {
public:
    explicit ReaderOnPipes(ReaderSetup setup = {}) {
        if (::pipe2(input_, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        if (setup.packetOutput ? ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, output_) != 0
                               : ::pipe2(output_, O_CLOEXEC) != 0)
            throw std::runtime_error("no output");
        writer_.emplace(output_[1]);
        reader_.emplace(input_[0], *writer_, [ended = ended_] { ended->set_value(); }, setup.gathering);
        zent::HostLink::Channel channel{[this](std::string_view line) { reader_->writeLine(line); }, [](int) {},
                                        [] { return false; }};
        if (setup.handsReadingOver) {
            channel.continueReading = [this] { return reader_->continueReading(); };
            channel.writeGathered = [this] { reader_->writeGathered(); };
        }
        link_ = std::make_shared<zent::HostLink>("clipboard", std::move(channel));
        zent::Router router;
        router.on("echo", [](const JSONValue& params, zent::HostLink&) { return params; });
        if (setup.routes) setup.routes(router);
        link_->install(std::move(router));
        reader_->attach(*link_);
        if (!reader_->start()) throw std::runtime_error("no reader");
    }
    ~ReaderOnPipes() {
        ::close(input_[1]);
        ended_->get_future().wait();
        link_.reset();
        reader_.reset();  // waits for a reader that handed the reading on to finish
        writer_.reset();
        ::close(input_[0]);
        ::close(output_[0]);
        ::close(output_[1]);
    }

    int shellEnd() const { return input_[1]; }

    // In one write, so that the reader gets it in one read.
    void send(const std::string& lines) { ASSERT_EQ(::write(input_[1], lines.data(), lines.size()), ssize_t(lines.size())); }

    // The next line the link wrote, none when nothing comes within the timeout.
    std::optional<std::string> nextLine(std::chrono::milliseconds timeout = 5s) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (auto end = received_.find('\n'); end != std::string::npos) {
                std::string line = received_.substr(0, end);
                received_.erase(0, end + 1);
                return line;
            }
            if (!receive(deadline)) return std::nullopt;
        }
    }

    // The ids answered by the reader's next write (packet output only); empty when none comes.
    std::vector<std::uint64_t> nextWrite(std::chrono::milliseconds timeout = 20s) {
        std::vector<std::uint64_t> ids;
        if (!receive(std::chrono::steady_clock::now() + timeout)) return ids;
        for (std::size_t start = 0; start < received_.size();) {
            std::size_t end = received_.find('\n', start);
            ids.push_back(zent::Frame::decode(received_.substr(start, end - start)).id.value_or(0));
            start = end + 1;
        }
        received_.clear();
        return ids;
    }

private:
    // Appends what the next read of the output brings; false when nothing comes in time.
    bool receive(std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left <= 0ms) return false;
            pollfd ready{output_[0], POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[64 * 1024];
            ssize_t count = ::read(output_[0], buffer, sizeof buffer);
            if (count <= 0) continue;
            received_.append(buffer, static_cast<std::size_t>(count));
            return true;
        }
    }

    int input_[2] = {-1, -1};
    int output_[2] = {-1, -1};
    std::optional<zent::LineWriter> writer_;
    // Shared with the reading thread, which may still be inside set_value when the wait ends.
    std::shared_ptr<std::promise<void>> ended_ = std::make_shared<std::promise<void>>();
    std::optional<zent::InputReader> reader_;
    std::shared_ptr<zent::HostLink> link_;
    std::string received_;
};

std::string echoLine(int id) {
    const std::string number = std::to_string(id);
    return R"({"jsonrpc":"2.0","id":)" + number + R"(,"method":"echo","params":)" + number + "}\n";
}

// The read system calls a thread of this process has made so far.
std::uint64_t readsOf(std::int64_t thread) {
    std::ifstream io("/proc/self/task/" + std::to_string(thread) + "/io");
    std::string name;
    std::uint64_t count = 0;
    while (io >> name >> count)
        if (name == "syscr:") return count;
    throw std::runtime_error("no read count");
}

// A handler that waits until the test lets it go on; `started` is set as it begins to wait.
struct Latch {
    std::promise<void> started;
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    void pass() {
        started.set_value();
        opened.wait();
    }
};

}  // namespace

// A request's answer is held back while more lines of the same read follow; it must still
// leave when the last of them writes nothing itself.
TEST(InputReader, AnswersHeldForTheRestOfAReadLeaveWhateverTheLastLineIs) {
    const char* request = R"({"jsonrpc":"2.0","id":7,"method":"echo","params":"hi"})";
    struct Case {
        const char* what;
        std::string after;  // the lines read together with the request, behind it
    } cases[] = {
        {"the answer to one of our calls", R"({"jsonrpc":"2.0","id":99,"result":[]})"},
        {"a notification", R"({"jsonrpc":"2.0","method":"echo","params":"quiet"})"},
        {"an unreadable line", "not json"},
        {"another request", R"({"jsonrpc":"2.0","id":8,"method":"echo","params":"too"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderOnPipes pipes;
        pipes.send(std::string(request) + "\n" + c.after + "\n");
        auto line = pipes.nextLine();
        if (!line) {
            ADD_FAILURE() << "the answer never left";
            continue;
        }
        zent::Frame answer = zent::Frame::decode(*line);
        EXPECT_EQ(answer.id, 7u);
        EXPECT_EQ(answer.result, JSONValue("hi"));
    }
}

// The shell answers our calls from the thread that reads our output; while it waits for room
// in our input it reads none of it. So the reader must never wait for room in the output: it
// would stop reading the input that would let the shell go on, and both would wait for good.
TEST(InputReader, KeepsReadingWhileTheShellReadsNoneOfItsAnswers) {
    ReaderOnPipes pipes;
    // Far more answers than the output pipe holds, and more requests than the input holds.
    constexpr int requests = 400;
    const std::string text(1000, 'x');
    std::string flood;
    for (int i = 0; i < requests; ++i)
        flood += R"({"jsonrpc":"2.0","id":)" + std::to_string(i) + R"(,"method":"echo","params":")" + text + "\"}\n";
    std::promise<void> written;
    std::future<void> writtenAll = written.get_future();
    std::thread shell([&] {
        for (std::size_t done = 0; done < flood.size();) {
            ssize_t count = ::write(pipes.shellEnd(), flood.data() + done, flood.size() - done);
            if (count <= 0) break;
            done += static_cast<std::size_t>(count);
        }
        written.set_value();
    });
    EXPECT_EQ(writtenAll.wait_for(30s), std::future_status::ready) << "the reader stopped reading";
    // Reading the answers also frees a reader stuck in its write, so that the test can end.
    int answered = 0;
    while (answered < requests && pipes.nextLine()) ++answered;
    shell.join();
    EXPECT_EQ(answered, requests);
}

// Requests already waiting in the input when the reader has served one are served before its
// answer leaves, and all their answers go out in one write, in order; with the input empty, a
// lone request's answer leaves at once. (Times are set so that only the input decides,
// however fast or slow the machine.)
TEST(InputReader, AnswersToRequestsWaitingTogetherLeaveInOneWriteAndALoneOneAtOnce) {
    Latch latch;
    ReaderOnPipes pipes({.packetOutput = true,
                         .gathering = {.longest = std::chrono::hours(1), .lookAgainAfter = 0us},
                         .routes = [&](zent::Router& router) {
                             router.on("hold", [&](const JSONValue&, zent::HostLink&) {
                                 latch.pass();
                                 return JSONValue();
                             });
                         }});
    pipes.send(R"({"jsonrpc":"2.0","id":1,"method":"hold"})" "\n");
    ASSERT_EQ(latch.started.get_future().wait_for(20s), std::future_status::ready);
    // Each in a write of its own, as a client sends them one by one while the first runs.
    for (int id = 2; id <= 4; ++id) pipes.send(echoLine(id));
    latch.open.set_value();
    EXPECT_EQ(pipes.nextWrite(), (std::vector<std::uint64_t>{1, 2, 3, 4}));
    pipes.send(echoLine(5));
    EXPECT_EQ(pipes.nextWrite(), (std::vector<std::uint64_t>{5})) << "a lone request's answer was held back";
}

// A request that runs long hands the reading on; what it writes after that (an event, say)
// must leave at once, not wait in its old reader's gathered answers until it ends.
TEST(InputReader, ASlowRequestsEventsAfterItHandedTheReadingOnLeaveAtOnce) {
    Latch beforeEvent, afterEvent;
    ReaderOnPipes pipes({.handsReadingOver = true, .routes = [&](zent::Router& router) {
                             router.on("slow", [&](const JSONValue&, zent::HostLink& host) {
                                 beforeEvent.pass();
                                 host.emit("progress", JSONValue(50));
                                 afterEvent.pass();
                                 return JSONValue("done");
                             });
                         }});
    pipes.send(R"({"jsonrpc":"2.0","id":1,"method":"slow"})" "\n");
    ASSERT_EQ(beforeEvent.started.get_future().wait_for(20s), std::future_status::ready);
    // Answered while the slow request runs: another thread reads now.
    pipes.send(echoLine(2));
    auto line = pipes.nextLine(20s);
    ASSERT_TRUE(line);
    EXPECT_EQ(zent::Frame::decode(*line).id, 2u);

    beforeEvent.open.set_value();
    ASSERT_EQ(afterEvent.started.get_future().wait_for(20s), std::future_status::ready);
    line = pipes.nextLine(20s);
    afterEvent.open.set_value();
    ASSERT_TRUE(line) << "the event waited for the end of its request";
    zent::Frame event = zent::Frame::decode(*line);
    EXPECT_EQ(event.method, "host.emit");
    line = pipes.nextLine(20s);
    ASSERT_TRUE(line);
    EXPECT_EQ(zent::Frame::decode(*line).result, JSONValue("done"));
}

// A request that comes alone, and is answered quickly, costs the reader one read of the input,
// as in the plainest backend: no look for more input before the answer leaves or before the
// wait. (Serving counts as quick however slow the machine.)
TEST(InputReader, ALoneRequestCostsOneReadOfTheInput) {
    ReaderOnPipes pipes({.gathering = {.lookAgainAfter = std::chrono::hours(1)}, .routes = [](zent::Router& router) {
                             router.on("thread", [](const JSONValue&, zent::HostLink&) {
                                 return JSONValue(static_cast<std::int64_t>(::gettid()));
                             });
                         }});
    pipes.send(R"({"jsonrpc":"2.0","id":1,"method":"thread"})" "\n");
    auto line = pipes.nextLine(20s);
    ASSERT_TRUE(line);
    const std::int64_t reader = *zent::Frame::decode(*line).result->intValue();
    const std::uint64_t before = readsOf(reader);
    constexpr int requests = 20;
    for (int id = 2; id < 2 + requests; ++id) {
        pipes.send(echoLine(id));
        line = pipes.nextLine(20s);
        ASSERT_TRUE(line);
        ASSERT_EQ(zent::Frame::decode(*line).id, std::uint64_t(id));
    }
    EXPECT_EQ(readsOf(reader) - before, std::uint64_t(requests));
}
