// A path holding a NUL byte passes a module's own checks on its tail ("keep.txt\0.md" ends in
// .md) but the C library acts on the part before the NUL. Every backend that takes a path from
// its caller must refuse it before touching anything.
#include "BackendOptions.h"

#include "ZentProto/RPC.h"
#include "ZentTesting/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using zent::JSONValue;

struct Case {
    const char* module;
    const char* method;
    // The victim file, relative to the data root; the request names it followed by NUL and a tail.
    const char* victim;
    const char* tail;
    // The request's params, given the path with the NUL.
    std::function<JSONValue(const std::string& path)> params;
};

JSONValue withPath(const char* key, const std::string& path, zent::JSONObject rest = {}) {
    rest.set(key, path);
    return JSONValue(std::move(rest));
}

const Case cases[] = {
    // The notes lie in the storage folder, where the note backend writes.
    {"note", "note.write", "modules/note/notes/keep.txt", ".md",
     [](const std::string& p) { return withPath("path", p, {{"markdown", "overwritten"}}); }},
    {"note", "note.delete", "modules/note/notes/keep.txt", ".md", [](const std::string& p) { return withPath("path", p); }},
    {"note", "note.renameFile", "modules/note/notes/keep.txt", ".md",
     [](const std::string& p) { return withPath("path", p, {{"name", "moved"}}); }},
    {"note", "note.setFile", "modules/note/notes/keep.txt", ".md", [](const std::string& p) { return withPath("path", p, {{"id", 1}}); }},
    {"note", "note.saveImage", "modules/note/notes/keep.txt", ".md",
     [](const std::string& p) { return withPath("notePath", p, {{"id", 1}, {"dataUrl", "data:image/png;base64,iVBORw0KGgo="}}); }},
    // The spool folder is the one place whose files the clipboard takes in (moves away).
    {"clipboard", "pb.changed", "spool/report.md", ".png",
     [](const std::string& p) { return withPath("imagePath", p, {{"kind", "image"}}); }},
    {"shelf", "shelf.add", "outside/keep.txt", ".md",
     [](const std::string& p) { return JSONValue::object({{"paths", JSONValue::array({JSONValue(p)})}}); }},
    {"screenshot", "vision.recognize", "outside/keep.txt", ".png",
     [](const std::string& p) { return withPath("path", p, {{"mode", "all"}}); }},
    {"screenshot", "ocr.custom", "outside/keep.txt", ".png",
     [](const std::string& p) { return withPath("path", p, {{"appKey", "k"}, {"appSecret", "s"}}); }},
};

TEST(PathArgumentTest, EveryPathTakingMethodRefusesAPathHoldingANul) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + c.method);
        zent::testing::TempFolder root("path-nul");
        fs::path victim = root.put(c.victim, "original");

        zent::shell::FakeShell shell(zent::testing::backendOptions(root.path(), c.module));

        std::string path = victim.string() + std::string(1, '\0') + c.tail;
        try {
            JSONValue result = shell.request(c.method, c.params(path));
            ADD_FAILURE() << "answered " << result.compactString();
        } catch (const zent::RPCError& error) {
            EXPECT_EQ(error.code, zent::RPC::invalidParams);
            EXPECT_NE(error.message.find("NUL"), std::string::npos) << error.message;
        }
        EXPECT_TRUE(fs::is_regular_file(victim));
        EXPECT_EQ(root.read(c.victim), "original");
    }
}

}  // namespace
