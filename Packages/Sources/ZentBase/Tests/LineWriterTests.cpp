#include "ZentBase/LineWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

// Many threads write at once, far more than the pipe holds: every line
// arrives whole, none is lost, and each thread's lines keep their order.
TEST(LineWriter, LinesFromManyThreadsArriveWholeAndInOrder) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    zent::LineWriter writer(fds[1]);
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(n));
    });
    constexpr int threads = 8, lines = 2000;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < lines; ++i)
                EXPECT_TRUE(writer.writeLine(std::to_string(t) + ":" + std::to_string(i) + ":" + std::string(i % 300, 'x')));
        });
    for (std::thread& w : writers) w.join();
    writer.close();
    reader.join();
    ::close(fds[0]);

    std::map<int, int> next;
    std::size_t count = 0;
    for (std::size_t at = 0; at < received.size();) {
        std::size_t end = received.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "a line without its line feed";
        std::string line = received.substr(at, end - at);
        at = end + 1;
        int t = 0, i = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d:%d:", &t, &i), 2) << line.substr(0, 40);
        EXPECT_EQ(line.size(), line.find(':', line.find(':') + 1) + 1 + static_cast<std::size_t>(i % 300)) << "torn line";
        EXPECT_EQ(i, next[t]++) << "thread " << t << " out of order";
        ++count;
    }
    EXPECT_EQ(count, static_cast<std::size_t>(threads * lines));
    EXPECT_FALSE(writer.writeLine("after close"));
}

TEST(LineWriter, AClosedReaderFailsTheWriteInsteadOfKillingUs) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ::close(fds[0]);
    ::signal(SIGPIPE, SIG_IGN);
    zent::LineWriter writer(fds[1]);
    EXPECT_FALSE(writer.writeLine("nobody reads this"));
    writer.flush();  // returns: nothing is left to write
    writer.close();
}

// Gathered lines wait for the next write, whoever makes it, and are never lost: not by a flush,
// not by close, and not when they reach the bound (nothing would ever send them otherwise).
TEST(LineWriter, GatheredLinesLeaveWithTheNextWrite) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    ::fcntl(fds[1], F_SETFL, 0);  // only the reading end stays non-blocking
    auto pending = [&] {
        std::string out;
        char buffer[65536];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
        return out;
    };
    zent::LineWriter writer(fds[1]);
    EXPECT_TRUE(writer.gatherLine("a"));
    EXPECT_TRUE(writer.gatherLine("b"));
    EXPECT_EQ(pending(), "");
    EXPECT_TRUE(writer.writeGathered());
    EXPECT_EQ(pending(), "a\nb\n");

    EXPECT_TRUE(writer.gatherLine("c"));
    std::thread([&] { EXPECT_TRUE(writer.writeLine("d")); }).join();
    EXPECT_EQ(pending(), "c\nd\n");

    EXPECT_TRUE(writer.gatherLine("e"));
    writer.flush();
    EXPECT_EQ(pending(), "e\n");

    // Past the bound the gathering thread writes itself; a reader drains the pipe meanwhile.
    std::string big;
    std::thread drain([&] {
        ::fcntl(fds[0], F_SETFL, 0);
        char buffer[65536];
        while (big.size() < (5u << 20) + 5) {
            ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            big.append(buffer, static_cast<std::size_t>(n));
        }
    });
    const std::string line(1u << 20, 'x');
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(writer.gatherLine(line));
    EXPECT_TRUE(writer.gatherLine("tail"));
    writer.close();
    drain.join();
    EXPECT_EQ(big.size(), 5 * (line.size() + 1) + 5);
    EXPECT_EQ(big.substr(big.size() - 5), "tail\n");
    ::close(fds[0]);
}

// Writing without waiting puts out what the pipe takes and keeps the rest, a line cut in two
// included, ahead of the lines gathered after it; a later write sends it all whole and in order.
TEST(LineWriter, WritingWithoutWaitingKeepsWhatThePipeCannotTake) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    zent::LineWriter writer(fds[1]);
    const int pipeSize = ::fcntl(fds[1], F_GETPIPE_SZ);
    ASSERT_GT(pipeSize, 0);
    // Lines of an odd size, so that the pipe fills in the middle of one.
    const std::string line(999, 'x');
    const int lines = 2 * pipeSize / 1000 + 3;
    for (int i = 0; i < lines; ++i) EXPECT_TRUE(writer.gatherLine(std::to_string(i % 10) + line));
    EXPECT_FALSE(writer.writeGatheredWithoutWaiting()) << "the rest waits for a thread that may wait";
    EXPECT_TRUE(writer.gatherLine("last"));
    EXPECT_FALSE(writer.writeGatheredWithoutWaiting()) << "still full: nothing is taken, nothing is lost";

    std::string received;
    std::thread reader([&] {
        char buffer[65536];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(n));
    });
    EXPECT_TRUE(writer.writeGathered());
    writer.close();
    reader.join();
    ::close(fds[0]);
    std::string expected;
    for (int i = 0; i < lines; ++i) expected += std::to_string(i % 10) + line + "\n";
    expected += "last\n";
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected) << "lines torn or out of order";
    EXPECT_TRUE(writer.writeGatheredWithoutWaiting()) << "closed: nothing left to see to";
}
