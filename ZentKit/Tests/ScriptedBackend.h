#pragma once
// The shell side that every bundle's tests script: the kit's fake plus answers queued per
// method (taken before its fixed answers), calls held back until the test releases them,
// settings patches merged into the stored object as the shell merges them (or refused), and a
// record of what the bundle asked the shell to show or open.
#include "ZentKit/Tests/FakeContextBackend.h"

#include "ZentProto/JSONValue.h"
#include "ZentProto/RecordCodec.h"

#include <QSizeF>

#include <deque>
#include <set>

namespace zent::test {

using Answer = FakeContextBackend::Answer;

// Answers to script: a JSON text, a record, or a failure.
inline Answer reply(std::string json) {
    return {std::move(json), {}, false};
}
template <class T>
Answer replyWith(const T& value) {
    return reply(encodeJSON(value));
}
inline Answer failure(std::string message = "后端出错", std::int64_t code = -32603) {
    return {std::nullopt, RPCError(code, std::move(message)), false};
}

class ScriptedBackend : public FakeContextBackend {
public:
    std::map<std::string, std::deque<Answer>> queued;
    bool hold = false;                // every call waits in `held`
    std::set<std::string> holding;    // the calls of these methods wait in `held`
    std::vector<std::pair<std::string, DataReply>> held;
    bool refusePatches = false;       // patches are recorded, then refused with `refusal`
    RPCError refusal{-32603, "设置无法保存"};
    bool storesPatches = true;        // off: accepted patches leave the stored object as it was
    bool noteModule = true;           // whether the note module answers service calls
    std::optional<QUrl> picked;       // the folder picker's answer
    std::vector<QString> prompts;     // the folder picker's prompts
    std::vector<QString> toasts;
    std::vector<QUrl> opened;
    std::vector<QUrl> revealed;
    std::vector<std::pair<std::string, QSizeF>> sizes;  // window name, size

    void call(const std::string& module, const std::string& method, std::optional<std::string> params,
              DataReply reply) override;
    void service(const std::string& caller, const std::string& target, const std::string& method,
                 std::optional<std::string> payload, DataReply reply) override;
    bool isModuleAvailable(const std::string& module) override { return module == "note" && noteModule; }
    void patchOwnSettings(const std::string& module, const std::string& patch) override;
    void setWindowSize(const std::string& module, const std::string& name, QSizeF size) override;
    void toast(const QString& text) override { toasts.push_back(text); }
    void openURL(const QUrl& url) override { opened.push_back(url); }
    void reveal(const QUrl& file) override { revealed.push_back(file); }
    void pickFolder(const QString& prompt, FolderReply reply) override;

    static void deliverAnswer(const Answer& a, const DataReply& reply);
    // The next queued answer of the method, else its fixed one.
    void respond(const std::string& method, DataReply reply);

    // Answers the oldest held call of the method; throws when there is none.
    void release(const std::string& method, const Answer& a);
    // Answers the held call at `index` (in the order they were made); it keeps its place.
    void release(std::size_t index, const Answer& a);
    // Answers the oldest held call, whatever its method.
    void releaseFirst(const Answer& a);
    // Stops holding and answers every held call in order, each with its queued or fixed answer.
    void release();
    int heldCount(const std::string& method) const;

    int count(const std::string& method) const;
    std::vector<std::string> methods() const;
    std::vector<Call> callsOf(const std::string& method) const;
    // The parameters of the latest call of the method; none when it had none or never came.
    std::optional<JSONValue> lastParams(const std::string& method) const;
    // The parameters of the nth call of a method (counting from 0), or of the last one; null
    // when there is no such call.
    JSONValue params(const std::string& method, int nth = -1) const;
    // The parameters of every call of the method, in order, as records.
    template <class T>
    std::vector<T> sent(const std::string& method) const {
        std::vector<T> out;
        for (const auto& c : calls)
            if (c.method == method && c.params) out.push_back(decodeJSON<T>(*c.params));
        return out;
    }
    std::vector<WindowOp> windowOpsFor(const std::string& name) const;
};

}  // namespace zent::test
