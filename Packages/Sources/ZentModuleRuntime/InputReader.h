#pragma once
// The reading end of a backend's channel: frames the shell's input into lines and hands each
// to the link. One thread reads at a time, but not always the same one: a reader that runs a
// slow request hands the reading on to a new thread (HostLink::Channel::continueReading).
// Answers a reader writes while more lines of the same read wait behind it leave together,
// in one write, once that read is used up. Under load (requests arrive while answers are
// still to go) the reader also waits a moment for more input before writing: the answers to a
// client's many requests in flight then leave together too, and it reads them in one go.
// Memory the traffic freed goes back once the input has been quiet for a while.
#include "ZentBase/LineWriter.h"
#include "ZentModuleRuntime/HostLink.h"
#include "ZentProto/LineFramer.h"
#include "ZentProto/MemoryRelease.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace zent {

class InputReader {
public:
    // `atEnd` runs on the reading thread when the input ends; that thread then stops.
    InputReader(int input, LineWriter& output, std::function<void()> atEnd);
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    // Before the first start(): the link the frames go to.
    void attach(HostLink& link) { link_ = &link; }
    // A new detached thread reading on where the last one stopped; false when none can start.
    bool start();

    // The link's Channel: writeLine and continueReading.
    void writeLine(std::string_view line);
    bool continueReading();

    // Reads of the input so far: tells quiet spells from traffic.
    std::uint64_t reads() const { return reads_.load(std::memory_order_relaxed); }

private:
    static void* readOn(void* reader);
    void read();
    // True when the input is readable (or ended) within the time-out, false when it stays quiet.
    bool inputWithin(std::chrono::microseconds timeout) const;
    // After the lines of a read are handled, with answers gathered: whether to read on first
    // (more requests came meanwhile) rather than write them now.
    bool holdAnswers(std::chrono::steady_clock::time_point since, std::size_t heldLines);

    int input_;
    LineWriter& output_;
    std::function<void()> atEnd_;
    HostLink* link_ = nullptr;
    std::atomic<std::uint64_t> reads_{0};
    // Used by the thread whose turn it is to read.
    LineFramer framer_;
    std::deque<std::string> lines_;  // framed, not yet handled
    bool underLoad_ = false;  // requests came while answers were still to go
    QuietRelease release_;
};

}  // namespace zent
