// The shelf backend driven through the test host, with the Trash in a fixture folder.
#include "shelf/Shared/ShelfTypes.h"

#include "ShellTestHost/FakeShell.h"
#include "TempFolder.h"

#include "ZentTesting/DeadProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace shelf {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TempFolder;
using zent::JSONValue;
using zent::shell::FakeShell;

// Lays out a data folder at zent/modules/shelf, so that two levels up, zent, is where adoption
// looks for the older shelf.json. XDG_DATA_HOME points into the same temporary folder, which puts
// the Trash there as well.
class ShelfBackend : public ::testing::Test {
protected:
    void SetUp() override {
        FakeShell::Options options;
        options.executable = std::filesystem::path(ZENT_BIN_DIR) / "zent-mod-shelf";
        options.dataDir = root / "zent/modules/shelf";
        options.environment = {{"XDG_DATA_HOME", root.str("xdg")}};
        // This record has no device, inode or kind, like a list written before identities were
        // kept.
        root.put("zent/shelf.json", zent::encodeJSON(std::vector<ShelfItem>{
                                        {"1_1", "old.txt", root.str("files/old.txt"), 1, "txt", false, 1}}));
        // The file must exist, or the first shelf.list would drop its item.
        root.put("files/old.txt", "o");
        root.put("files/a.TXT", "aaa");
        root.put("files/dir/inner", "");
        // What writes killed half-way left behind; the one whose writer still runs stays.
        root.put("zent/modules/shelf/" + stale, "half");
        root.put("zent/modules/shelf/" + live, "half");
        // The shell comes last because the backend adopts the old list and clears temporaries as
        // it starts; files put down later would miss both.
        shell = std::make_unique<FakeShell>(std::move(options));
    }
    std::vector<ShelfItem> call(const std::string& method, JSONValue params = JSONValue(zent::JSONObject())) {
        return zent::decode<std::vector<ShelfItem>>(shell->request(method, std::move(params)));
    }
    static std::vector<std::string> names(const std::vector<ShelfItem>& items) {
        std::vector<std::string> out;
        for (const ShelfItem& item : items) out.push_back(item.name);
        return out;
    }

    // Members are destroyed in reverse order, so the shell goes before the folder its backend
    // works in.
    TempFolder root;
    // The number in the name is the writer's process id: here one that has ended, below this
    // test's own, which is running.
    const std::string stale = ".shelf.json.tmp-" + std::to_string(zent::testing::deadProcessId()) + "-5e1f";
    const std::string live = ".shelf.json.tmp-" + std::to_string(::getpid()) + "-5e1f";
    std::unique_ptr<FakeShell> shell;
};

TEST_F(ShelfBackend, StartClearsTemporariesOfKilledWrites) {
    // Requests are answered only once the start-up steps are done, so the checks below need no
    // wait.
    EXPECT_THAT(names(call("shelf.list")), ElementsAre("old.txt"));
    EXPECT_FALSE(root.has("zent/modules/shelf/" + stale));
    EXPECT_TRUE(root.has("zent/modules/shelf/" + live)) << "its writer still runs";
}

TEST_F(ShelfBackend, EveryMethodFromAdoptionToTrash) {
    // The older layout's list was adopted at start.
    EXPECT_THAT(names(call("shelf.list")), ElementsAre("old.txt"));
    EXPECT_TRUE(root.has("zent/modules/shelf/.legacy_adopted"));

    // Each path is inserted at the front, so the later "dir" comes before "a.TXT". The missing
    // path is skipped without an error.
    std::vector<ShelfItem> items =
        call("shelf.add", JSONValue::object({{"paths", JSONValue::array({root.str("files/a.TXT"), root.str("files/dir"),
                                                                         root.str("files/missing")})}}));
    ASSERT_THAT(names(items), ElementsAre("dir", "a.TXT", "old.txt"));
    EXPECT_EQ(items[1].ext, "txt");
    EXPECT_EQ(items[1].size, 3);
    // The counter starts at zero in each process and rises only for items really made, in the
    // order given: a.TXT gets 1, dir gets 2.
    EXPECT_THAT(items[1].id, ::testing::EndsWith("_1"));
    EXPECT_THAT(items[0].id, ::testing::EndsWith("_2"));
    // Adding nothing still reads and rewrites the file, so equality shows that the records come
    // back from shelf.json unchanged, ids included.
    EXPECT_EQ(call("shelf.add", JSONValue::object({{"paths", JSONValue::array({})}})), items);

    // Removal has to precede the delete below: old.txt carries no identity, so it would be refused
    // and stay listed.
    EXPECT_THAT(names(call("shelf.remove", JSONValue::object({{"id", "1_1"}}))), ElementsAre("dir", "a.TXT"));
    EXPECT_TRUE(root.has("files/old.txt"));

    // The answer holds only what could not be moved, so empty means that both items went.
    EXPECT_THAT(call("shelf.clear", JSONValue::object({{"mode", "delete"}})), IsEmpty());
    EXPECT_FALSE(root.has("files/a.TXT"));
    EXPECT_FALSE(root.has("files/dir"));
    EXPECT_TRUE(root.has("xdg/Trash/files/a.TXT"));
    EXPECT_TRUE(root.has("xdg/Trash/files/dir/inner"));
    EXPECT_TRUE(root.has("xdg/Trash/info/a.TXT.trashinfo"));
    EXPECT_THAT(call("shelf.list"), IsEmpty());

    EXPECT_EQ(shell->request("mod.wake"), JSONValue());
    EXPECT_EQ(shell->request("mod.settingsChanged"), JSONValue());
    EXPECT_TRUE(shell->emits("changed").empty()) << "the shelf emits no events";
}

TEST_F(ShelfBackend, ParamsOfTheWrongShapeAreRefused) {
    struct Case {
        const char* method;
        JSONValue params;
    };
    // In turn: a missing key, a string for an array, null params, a number for a string, and again
    // a missing key.
    const Case cases[] = {
        {"shelf.add", JSONValue(zent::JSONObject())},
        {"shelf.add", JSONValue::object({{"paths", "/tmp"}})},
        {"shelf.add", JSONValue()},
        {"shelf.remove", JSONValue::object({{"id", 7}})},
        {"shelf.clear", JSONValue(zent::JSONObject())},
    };
    for (const Case& c : cases) {
        try {
            shell->request(c.method, c.params);
            // Reached only when the request did not throw. It records the failure without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << c.method << " accepted " << c.params.compactString();
        } catch (const zent::RPCError& error) {
            // The bare number is the JSON-RPC code for invalid params.
            EXPECT_EQ(error.code, -32602) << c.method;
            EXPECT_THAT(error.message, ::testing::StartsWith("参数无法解析:"));
        }
    }
    EXPECT_THAT(names(call("shelf.list")), ElementsAre("old.txt")) << "nothing changed";
}

}  // namespace
}  // namespace shelf
