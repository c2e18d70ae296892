// The reader on real pipes: what the shell writes goes in, the link's answers come out.
#include "ZentModuleRuntime/InputReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using zent::JSONValue;

namespace {

class ReaderOnPipes {
public:
    ReaderOnPipes() {
        if (::pipe2(input_, O_CLOEXEC) != 0 || ::pipe2(output_, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        writer_.emplace(output_[1]);
        reader_.emplace(input_[0], *writer_, [ended = ended_] { ended->set_value(); });
        link_ = std::make_shared<zent::HostLink>(
            "clipboard", zent::HostLink::Channel{[this](std::string_view line) { reader_->writeLine(line); },
                                                 [](int) {},
                                                 // Declined, so that the reader runs every request
                                                 // itself, however slow the machine.
                                                 [] { return false; }});
        zent::Router router;
        router.on("echo", [](const JSONValue& params, zent::HostLink&) { return params; });
        link_->install(std::move(router));
        reader_->attach(*link_);
        if (!reader_->start()) throw std::runtime_error("no reader");
    }
    ~ReaderOnPipes() {
        ::close(input_[1]);
        ended_->get_future().wait();
        link_.reset();
        reader_.reset();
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
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left <= 0ms) return std::nullopt;
            pollfd ready{output_[0], POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            ssize_t count = ::read(output_[0], buffer, sizeof buffer);
            if (count > 0) received_.append(buffer, static_cast<std::size_t>(count));
        }
    }

private:
    int input_[2] = {-1, -1};
    int output_[2] = {-1, -1};
    std::optional<zent::LineWriter> writer_;
    // Shared with the reading thread, which may still be inside set_value when the wait ends.
    std::shared_ptr<std::promise<void>> ended_ = std::make_shared<std::promise<void>>();
    std::optional<zent::InputReader> reader_;
    std::shared_ptr<zent::HostLink> link_;
    std::string received_;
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
