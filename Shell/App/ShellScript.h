#pragma once
// Plays a list of steps against the running shell (--script FILE), so that a test can drive the
// real views of a bundle without a window manager or an input tool. The file is a JSON array:
//   [{"step": "waitText", "module": "clipboard", "text": "你好", "timeoutMs": 8000},
//    {"step": "show", "module": "clipboard", "window": "history"},
//    {"step": "type", "text": "/pic"}, {"step": "key", "key": "Return"},
//    {"step": "click", "module": "sysmon", "text": "端口管理"},
//    {"step": "snapshot", "module": "clipboard", "window": "history", "file": "h.png"},
//    {"step": "dump", "file": "state.json"}]
// waitText / waitNoText look at the module's card, or at its window when "window" is given.
// A step that fails ends the shell with status 3 and one line on stderr; after the last step
// the shell keeps running (what it wrote to the pasteboard lives only as long as it does).
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace zent::shell {

struct ScriptStep {
    std::string step;
    std::string module;
    std::string window;  // empty: the module's card
    std::string text;
    std::string key;     // a QKeySequence name: "Return", "Ctrl+Return", "Down"
    std::string file;
    std::int64_t timeoutMs = 5000;
    template <class V>
    void fields(V& v) {
        v.required("step", step);
        v.defaulted("module", module, "");
        v.defaulted("window", window, "");
        v.defaulted("text", text, "");
        v.defaulted("key", key, "");
        v.defaulted("file", file, "");
        v.defaulted("timeoutMs", timeoutMs, 5000);
    }
};

class ShellScript : public QObject {
public:
    // What the script may touch in the shell.
    struct Stage {
        // The module's card (window empty) or its window; null while not made yet.
        std::function<QWidget*(const std::string& module, const std::string& window)> find;
        std::function<void(const std::string& module, const std::string& window)> show;
        std::function<void(const std::filesystem::path& file)> dump;
        std::function<void(int status)> fail;
    };

    // Throws when the file cannot be read or a step is malformed: better before anything runs.
    static std::vector<ScriptStep> load(const std::filesystem::path& file);

    ShellScript(std::vector<ScriptStep> steps, Stage stage, QObject* parent = nullptr);
    void start();

private:
    enum class Result { done, waiting, failed };
    void tick();
    Result run(const ScriptStep& step);
    bool seen(const ScriptStep& step);
    QWidget* keyTarget() const;
    bool sendKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);

    std::vector<ScriptStep> steps_;
    Stage stage_;
    std::size_t index_ = 0;
    std::chrono::steady_clock::time_point stepStarted_;
    bool stepBegun_ = false;
    QPointer<QWidget> lastShown_;
    QTimer timer_;
    std::string why_;
};

}  // namespace zent::shell
