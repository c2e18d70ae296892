#pragma once
// What the bundle's tests share: a scripted shell side, waits that fire only when the test says
// so, items to answer with, and a model over the shell.
#include "ShelfModel.h"

#include "ZentKit/Tests/FakeDelays.h"
#include "ZentKit/Tests/ScriptedBackend.h"
#include "ZentKit/Tests/TestApp.h"

#include <QSizeF>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace shelf::test {

using zent::test::Answer;
using zent::test::reply;
using zent::test::replyWith;

// The kit's scripted shell, with the sizes asked for the shelf window.
class ScriptedShell : public zent::test::ScriptedBackend {
public:
    std::vector<QSizeF> shelfSizes() const {
        std::vector<QSizeF> out;
        for (const auto& [name, size] : sizes)
            if (name == "shelf") out.push_back(size);
        return out;
    }
};

using FakeDelay = zent::test::FakeDelays;

inline ShelfItem item(std::string id, std::string path, std::int64_t size = 1536, bool isDir = false) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::string ext = isDir ? "folder" : "";
    return {std::move(id), std::move(name), std::move(path), isDir ? 0 : size, ext, isDir, 1'700'000'000'000};
}

inline Answer listAnswer(const std::vector<ShelfItem>& items) {
    return replyWith(items);
}
inline Answer failure(std::string message = "后端未运行") {
    return zent::test::failure(std::move(message), -32000);
}

inline std::vector<ShelfItem> threeItems() {
    return {item("3_1", "/home/u/报告.pdf", 2'400'000), item("2_1", "/home/u/照片", 0, true), item("1_1", "/home/u/a.txt", 12)};
}

// A model over a scripted shell whose shelf.list answers `list`.
struct ModelRig {
    std::shared_ptr<ScriptedShell> shell = std::make_shared<ScriptedShell>();
    zent::ModuleContext context{"shelf", "/tmp/shelf-ui-tests", shell};
    std::unique_ptr<ShelfModel> model;

    explicit ModelRig(std::vector<ShelfItem> list = {}, std::string settings = "{}", bool noteModule = true) {
        zent::test::app();
        shell->answers["shelf.list"] = listAnswer(list);
        shell->settings = std::move(settings);
        shell->noteModule = noteModule;
        model = std::make_unique<ShelfModel>(context);
        settle();
    }
    static void settle() { zent::test::spin(10); }
};

// The named child of the view; a test that asks for one that is missing fails.
template <class T = QWidget>
inline T* part(QWidget& view, const char* name) {
    T* found = view.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

}  // namespace shelf::test
