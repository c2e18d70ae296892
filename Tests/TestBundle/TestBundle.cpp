// A bundle that exists for the shell's end-to-end test. When its backend is up it runs one
// round of everything a bundle does through its context, shows each outcome on its card and
// writes them to report.json in its data folder.
#include "ZentKit/ZentModuleUI.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <fstream>

namespace testbundle {

struct EchoParams {
    std::string word;
    template <class V>
    void fields(V& v) {
        v.required("word", word);
    }
};

struct SettingsPatch {
    std::optional<std::int64_t> level;
    std::optional<std::string> token;
    template <class V>
    void fields(V& v) {
        v.optional("level", level);
        v.optional("token", token);
    }
};

class Module : public zent::ZentModuleUI {
public:
    explicit Module(zent::ModuleContext& context) : context_(context) {
        context_.on("up", [this](const std::string&) {
            // Counted, so that a test can tell the round after a restart from the first.
            record("ups", zent::JSONValue(++ups_));
            run();
        });
        context_.on<std::string>("ping", [this](const std::string& payload) {
            record("event", zent::JSONValue(payload));
            // The backend heard the new settings once test.settings shows them.
            context_.call<zent::JSONValue>("test.settings", zent::Reply<zent::JSONValue>([this](zent::Outcome<zent::JSONValue> got) {
                record("backendSettings", got ? got.value() : zent::JSONValue(got.errorMessage()));
                context_.send("test.notify", zent::JSONValue::object({{"title", "测试"}, {"body", "通知"}}));
                context_.send("test.tray", zent::JSONValue::object({{"mode", "text"}, {"text", "T42"}}));
            }));
        });
    }

    QWidget* makeCard() override {
        auto* card = new QWidget;
        auto* layout = new QVBoxLayout(card);
        // Made when the panel first opens, which may be after the round ran: it shows what is known.
        status_ = new QLabel(report_.empty() ? QStringLiteral("等待后端") : QString::fromStdString(zent::JSONValue(report_).write()));
        status_->setObjectName("testbundle-status");
        status_->setTextFormat(Qt::PlainText);
        layout->addWidget(status_);
        return card;
    }

    QWidget* makeWindowContent(const std::string& name) override {
        if (name != "detail") return nullptr;
        auto* label = new QLabel(QStringLiteral("测试窗口内容"));
        label->setTextFormat(Qt::PlainText);
        return label;
    }

private:
    void run() {
        context_.call<zent::JSONValue>("test.echo", EchoParams{"你好"}, zent::Reply<zent::JSONValue>([this](zent::Outcome<zent::JSONValue> got) {
            record("echo", got ? got.value() : zent::JSONValue(got.errorMessage()));
            if (got) record("echoAfterUp", zent::JSONValue(ups_));
            try {
                context_.patchSettings(SettingsPatch{7, std::string("s3cret")});
                record("masked", zent::JSONValue::parse(context_.settingsData()));
            } catch (const std::exception& e) {
                record("patchError", zent::JSONValue(std::string(e.what())));
            }
            context_.send("test.emit", zent::JSONValue::object({{"event", "ping"}, {"payload", "pong"}}));
        }));
    }

    void record(const std::string& key, zent::JSONValue value) {
        report_.set(key, std::move(value));
        std::ofstream(context_.dataDirectory() / "report.json") << zent::JSONValue(report_).write({.pretty = true});
        if (status_) status_->setText(QString::fromStdString(zent::JSONValue(report_).write()));
    }

    zent::ModuleContext& context_;
    zent::JSONObject report_;
    QPointer<QLabel> status_;  // the last card made
    std::int64_t ups_ = 0;
};

}  // namespace testbundle

ZENT_MODULE_ENTRY(testbundle::Module)
