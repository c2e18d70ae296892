#pragma once
// The reading end of a backend's channel: frames the shell's input into lines and hands each
// to the link. One thread reads at a time, but not always the same one: a reader that runs a
// slow request hands the reading on to a new thread (HostLink::Channel::continueReading).
// The answers a reader writes are gathered while it serves what the input holds, and leave
// together, in one write, once it finds the input empty (or a little later than the first,
// under a steady stream): a lone request's answer leaves at once (see Gathering). A reader
// never waits for room in the output: what the pipe cannot take at once is left to a writer
// thread (see the .cpp).
// Memory the traffic freed goes back once the input has been quiet for a while.
#include "ZentBase/LineWriter.h"
#include "ZentModuleRuntime/HostLink.h"
#include "ZentProto/LineFramer.h"
#include "ZentProto/MemoryRelease.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace zent {

// The runtime never destroys its reader; where one is destroyed (tests), the input has ended
// first, and the destructor waits for the threads it started: the readers (one that handed the
// reading on may still be finishing its request) and the writers.
class InputReader {
public:
    // When gathered answers leave.
    struct Gathering {
        // While more requests are served, at the latest this long after the first of them:
        // the client reads and handles the first answers while the rest are served.
        std::chrono::microseconds longest{50};
        // Once what one read brought is served, the input is looked at again for requests that
        // came meanwhile only if serving took at least this long: after a quick answer the
        // input is most likely empty, and the look would only delay it (the reader then waits
        // for the input at once).
        std::chrono::microseconds lookAgainAfter{10};
    };
    // `atEnd` runs on the reading thread when the input ends; that thread then stops.
    InputReader(int input, LineWriter& output, std::function<void()> atEnd);
    InputReader(int input, LineWriter& output, std::function<void()> atEnd, Gathering gathering);
    ~InputReader();
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    // Before the first start(): the link the frames go to.
    void attach(HostLink& link) { link_ = &link; }
    // A new detached thread reading on where the last one stopped; false when none can start.
    bool start();

    // The link's Channel: writeLine, continueReading and writeGathered.
    void writeLine(std::string_view line);
    bool continueReading();
    void writeGathered();

private:
    // Starts the reader whose turn turn_ has just been advanced to.
    bool startTurn();
    // A detached thread running body(this), counted until it calls threadEnded().
    bool startThread(void* (*body)(void*));
    void threadEnded();
    static void* readOn(void* reader);
    static void* writeOn(void* reader);
    void read();
    // True when the input is readable (or ended) within the time-out, false when it stays quiet.
    bool inputWithin(std::chrono::microseconds timeout) const;
    // What the input holds now, without waiting; -1 when it holds nothing (see the .cpp).
    ssize_t readWithoutWaiting(std::string& chunk) const;
    // The next read, waiting for input. `likelyEmpty`: the input was just found empty, or most
    // likely is, so that a look without waiting would only cost a system call.
    ssize_t waitAndRead(std::string& chunk, bool likelyEmpty);

    int input_;
    LineWriter& output_;
    const Gathering gathering_;
    // Counts the readers started; the one whose turn it is holds its answers back.
    std::atomic<std::uint64_t> turn_{0};
    std::mutex threadsMutex_;
    std::condition_variable threadsDone_;
    int threads_ = 0;  // reader and writer threads started and not yet ended
    std::function<void()> atEnd_;
    HostLink* link_ = nullptr;
    // Used by the thread whose turn it is to read.
    LineFramer framer_;
    std::deque<std::string> lines_;  // framed, not yet handled
    QuietRelease release_;
};

}  // namespace zent
