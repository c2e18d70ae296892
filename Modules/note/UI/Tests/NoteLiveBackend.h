#pragma once
// The note windows over the real note backend: every context call goes to a running
// zent-mod-note through the test host, and the events it emits reach the windows when the
// test hands them on. Timers are the test's; the backend's files are real.
#include "NoteTestKit.h"

#include "../../Tests/NoteShell.h"
#include "ShellTestHost/FakeShell.h"

#include <filesystem>

namespace note::test {

namespace fs = std::filesystem;

class LiveShell : public NoteBackend {
public:
    zent::shell::FakeShell* host = nullptr;
    std::size_t delivered = 0;

    void call(const std::string& module, const std::string& method, std::optional<std::string> params,
              DataReply reply) override {
        calls.push_back({module, method, params, {}});
        zent::JSONValue p = params ? zent::JSONValue::parse(*params) : zent::JSONValue(zent::JSONObject());
        try {
            reply(zent::Outcome<std::string>::success(host->request(method, p).compactString()));
        } catch (...) {
            reply(zent::Outcome<std::string>::failure(std::current_exception()));
        }
    }
    // Hands the "open" events emitted since the last call to the windows.
    int deliverOpens() {
        auto emits = host->emits("open");
        int n = 0;
        for (; delivered < emits.size(); ++delivered, ++n) deliver("note/open", emits[delivered].compactString());
        return n;
    }
};

using note::testing::slurp;
using note::testing::spit;

struct LiveRig {
    fs::path root;
    fs::path notes;
    std::shared_ptr<LiveShell> shell = std::make_shared<LiveShell>();
    std::unique_ptr<zent::shell::FakeShell> host;
    std::unique_ptr<zent::ModuleContext> context;
    FakeTimers timers;
    ScreenLayout screens = laptop();
    std::unique_ptr<NoteManager> manager;

    LiveRig() {
        zent::test::app();
        zent::ZentMotion::setReduceMotion(true);
        std::string pattern = (fs::temp_directory_path() / "note-live-XXXXXX").string();
        root = fs::canonical(::mkdtemp(pattern.data()));
        notes = root / "data" / "notes";
        fs::create_directories(root / "data");
        zent::shell::FakeShell::Options options;
        options.executable = fs::path(ZENT_BIN_DIR) / "zent-mod-note";
        options.dataDir = root / "data";
        options.environment["XDG_DATA_HOME"] = (root / "xdg").string();
        host = std::make_unique<zent::shell::FakeShell>(std::move(options));
        shell->host = host.get();
        context = std::make_unique<zent::ModuleContext>("note", (root / "data").string(), shell);
        manager = std::make_unique<NoteManager>(*context, timers.factory(), [this] { return screens; });
    }
    ~LiveRig() {
        manager.reset();
        zent::test::spin(20);
        host.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    void settle() { zent::test::spin(20); }
    std::shared_ptr<NoteWindowController> open(std::int64_t id) {
        manager->show(id, false);
        settle();
        auto it = manager->windows().find(id);
        return it == manager->windows().end() ? nullptr : it->second;
    }
    // The bundle as the next start of the shell makes it, over the same data; `ready` runs
    // before the new manager has looked for anything to offer.
    void restart(const std::function<void(NoteManager&)>& ready) {
        manager.reset();
        settle();
        manager = std::make_unique<NoteManager>(*context, timers.factory(), [this] { return screens; });
        ready(*manager);
        settle();
    }
    // Puts a folder in the place of the window's note: no write can land there, even as root.
    fs::path blockNote(std::int64_t id) {
        fs::path note = noteOf(id);
        fs::create_directories(note / "blocker");
        return note;
    }
    // Today's note of a window as the backend names it.
    fs::path noteOf(std::int64_t id) {
        return *host->request("note.load", zent::JSONValue::object({{"id", id}})).get("path")->stringValue();
    }
    void append(const std::string& text, const std::string& source) {
        host->request("note.createFromText", zent::JSONValue::object({{"text", text}, {"source", source}}));
        // The event is sent before the answer, so it is recorded by now.
        host->waitForEmits("open", shell->delivered + 1, std::chrono::seconds(5));
    }
};

}  // namespace note::test
