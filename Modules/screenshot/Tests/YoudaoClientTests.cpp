/*
 * Runs the client against a local fake HTTP server and checks both directions: the signed form it
 * sends and what it makes of the reply. The fixture's server answers with whatever reply_ holds at
 * that moment, so a test sets reply_ first, calls recognize, then takes the recorded requests
 * apart with formFields and field. A manual clock makes the time-based fields predictable. The
 * signature input and the reply reader are also called directly, without a server.
 */
#include "screenshot/Core/Sha256.h"
#include "screenshot/Core/YoudaoClient.h"
#include "TestSupport.h"

#include "ZentHTTP/FakeHTTPServer.h"
#include "ZentBase/Base64.h"
#include "ZentProto/RPC.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <set>
#include <thread>

namespace screenshot {
namespace {

using namespace std::chrono_literals;
using zent::JSONValue;
using zent::http::FakeHTTPServer;
using zent::http::ReceivedRequest;
using zent::http::Response;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Turns "+" into a space and "%2B" into the byte "+". Multi-byte UTF-8 comes back one byte at a
// time. A percent sign with fewer than two characters after it is copied unchanged.
std::string formDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // Skips the two hex digits; the loop's own increment passes the percent sign.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The form fields in the order they were sent.
std::vector<std::pair<std::string, std::string>> formFields(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t start = 0;
    // The loop ends at the break, once no "&" is left. Allowing start to equal the size means that
    // "a=1&" yields a second, empty field instead of hiding the stray separator.
    while (start <= body.size()) {
        std::size_t amp = body.find('&', start);
        std::string pair = body.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        std::size_t eq = pair.find('=');
        fields.emplace_back(pair.substr(0, eq), formDecode(pair.substr(eq + 1)));
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return fields;
}

// Returns the first match. The marker for a missing field keeps it distinct from one sent empty.
std::string field(const ReceivedRequest& request, const std::string& name) {
    for (const auto& [key, value] : formFields(request.body))
        if (key == name) return value;
    return "<absent>";
}

Response json(const std::string& body, long status = 200) {
    return Response{status, {{"Content-Type", "application/json"}}, body};
}

// Four lines in two regions, with four words between them: the third line has two and the last has
// none, so line count and box count agree only by chance.
const char* twoRegions = R"({"errorCode": "0", "Result": {"regions": [
    {"lines": [{"text": "第一行", "words": [{"word": "第一行", "boundingBox": "10,20,110,20,110,40,10,40"}]},
               {"text": "second", "words": [{"word": "second", "boundingBox": "10,50,70,50,70,70,10,70"}]}]},
    {"lines": [{"text": "第三行", "words": [{"word": "第三", "boundingBox": "10,80,50,80,50,100,10,100"},
                                            {"word": "行", "boundingBox": "50,80,60,80,60,100,50,100"}]},
               {"text": "last"}]}]}})";

// Member order matters: reply_ is built before server_ and destroyed after it, so it exists for as
// long as the server whose handler reads it.
class YoudaoClientTest : public ::testing::Test {
protected:
    // The handler looks reply_ up on each request rather than keeping a copy, so assigning reply_
    // changes the next answer.
    YoudaoClientTest()
        : server_([this](const ReceivedRequest&) { return reply_; }), clock_(1'700'000'000'123) {
        // A real picture, so that the client can read its size: 880 x 40 pixels.
        testing::Drawing drawing = testing::drawTextPNG(folder_ / "shot.png", {}, 40);
        // With no lines, drawTextPNG gives 40 * 22 = 880 by 72 * 0 + 40 = 40. The box fractions
        // expected further down divide by these two numbers.
        EXPECT_EQ(drawing.width, 880);
        EXPECT_EQ(drawing.height, 40);
    }

    // Builds a new client per call, so anything that has to run on between two calls cannot live
    // in one client object alone.
    YoudaoClient client(std::chrono::milliseconds timeout = 5s) {
        return YoudaoClient(YoudaoClient::Options{server_.baseURL(), timeout, zent::ocr::declaredSize}, clock_);
    }
    CustomOCRParams params(std::string key = "key", std::string secret = "secret") {
        return CustomOCRParams{(folder_ / "shot.png").string(), std::move(key), std::move(secret)};
    }

    testing::TempFolder folder_;
    Response reply_ = json(twoRegions);
    FakeHTTPServer server_;
    zent::ManualClock clock_;
};

TEST(Sha256, MatchesTheStandardVector) {
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Checks only the shape: 32 bytes written as 64 lowercase hex digits.
    EXPECT_THAT(sha256Hex(""), ::testing::MatchesRegex("[0-9a-f]{64}"));
}

TEST(YoudaoSignature, ShortImagesAreSignedWholeLongOnesByTheirEndsAndLength) {
    // 15 bytes are 20 Base64 characters: all of them; 16 bytes are 24: 10 + "24" + 10.
    std::string fifteen = zent::base64Encode(std::string(15, 'a'));
    std::string sixteen = zent::base64Encode(std::string(16, 'a'));
    ASSERT_EQ(fifteen.size(), 20u);
    EXPECT_EQ(YoudaoClient::signatureInput(fifteen), fifteen);
    // The tail starts at 24 - 10 = 14, and the number in the middle is the Base64 length, not the
    // 16 bytes of the image.
    EXPECT_EQ(YoudaoClient::signatureInput(sixteen), sixteen.substr(0, 10) + "24" + sixteen.substr(14));
}

TEST_F(YoudaoClientTest, SendsTheSignedFormAndReadsLinesAndWordBoxes) {
    CustomOCRResponse response = client().recognize(params(" key\t", "secret "));

    auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    const ReceivedRequest& sent = requests[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/ocrapi");
    EXPECT_EQ(sent.headers.at("content-type"), "application/x-www-form-urlencoded");
    std::vector<std::string> names;
    for (const auto& [name, value] : formFields(sent.body)) names.push_back(name);
    // ElementsAre fixes the count and the order as well as the names, so an added or moved field
    // fails here.
    EXPECT_THAT(names, ElementsAre("img", "langType", "detectType", "imageType", "docType", "appKey", "salt", "sign",
                                   "signType", "curtime"));
    const std::string img = zent::base64Encode(testing::readFile(folder_ / "shot.png"));
    EXPECT_EQ(field(sent, "img"), img);  // Base64's "+", "/" and "=" survive the form encoding
    EXPECT_EQ(field(sent, "langType"), "auto");
    EXPECT_EQ(field(sent, "detectType"), "10012");
    EXPECT_EQ(field(sent, "imageType"), "1");
    EXPECT_EQ(field(sent, "docType"), "json");
    EXPECT_EQ(field(sent, "signType"), "v3");
    EXPECT_EQ(field(sent, "appKey"), "key");  // trimmed
    // The clock stands at 1,700,000,000,123 milliseconds; this field carries whole seconds, with
    // the 123 cut off.
    EXPECT_EQ(field(sent, "curtime"), "1700000000");
    const std::string salt = field(sent, "salt");
    // The same instant in nanoseconds, then a dash and a sequence number. That number depends on
    // the requests made before, so the test matches its form only.
    EXPECT_THAT(salt, ::testing::MatchesRegex("1700000000123000000-[0-9]+"));
    // The signature is recomputed with the salt read from the request. It uses "secret" without
    // the blank passed in, which shows that the secret is trimmed as well. The picture is long
    // enough for the shortened form: ten characters, the length, ten characters.
    EXPECT_EQ(field(sent, "sign"),
              sha256Hex("key" + img.substr(0, 10) + std::to_string(img.size()) + img.substr(img.size() - 10) + salt +
                        "1700000000" + "secret"));

    EXPECT_EQ(response.text, "第一行\nsecond\n第三行\nlast");
    ASSERT_TRUE(response.boxes);
    // The last line has text but no words, so it adds to the text and not to the boxes.
    ASSERT_EQ(response.boxes->size(), 4u);
    // Line indexes run across regions: the second region's first line is line 2.
    EXPECT_EQ((*response.boxes)[0], (OCRBox{"第一行", 0, 10.0 / 880, 20.0 / 40, 100.0 / 880, 20.0 / 40}));
    EXPECT_EQ((*response.boxes)[1].l, 1);
    EXPECT_EQ((*response.boxes)[2].t, "第三");
    EXPECT_EQ((*response.boxes)[2].l, 2);
    // Both words of the third line carry its index; l counts lines, not boxes.
    EXPECT_EQ((*response.boxes)[3].l, 2);
}

TEST_F(YoudaoClientTest, AFileThatIsNoPictureIsSentAsItIsAndGivesTextWithoutBoxes) {
    const std::string bytes = "not a picture at all";
    CustomOCRResponse response = client().recognize(
        CustomOCRParams{folder_.put("notes.txt", bytes).string(), "key", "secret"});
    // The reply does contain word corners, but without a picture size they cannot become
    // fractions, so boxes is absent while the text is complete.
    EXPECT_EQ(response, (CustomOCRResponse{"第一行\nsecond\n第三行\nlast", std::nullopt}));
    EXPECT_EQ(field(server_.requests().at(0), "img"), zent::base64Encode(bytes));
}

TEST_F(YoudaoClientTest, EverySignedRequestTakesTheNextSalt) {
    // Reads the number after the dash: a salt ending in "-7" gives 7.
    auto sequenceOf = [](const ReceivedRequest& request) {
        std::string salt = field(request, "salt");
        return std::stoll(salt.substr(salt.find('-') + 1));
    };
    // Each call uses its own client object, yet the second number must follow the first, so the
    // sequence has to outlive a client.
    client().recognize(params());
    client().recognize(params());
    auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(sequenceOf(requests[1]), sequenceOf(requests[0]) + 1);

    // Requests in flight together never share a salt.
    std::vector<std::future<void>> running;
    // std::launch::async puts each call on a thread of its own. The clock is not moved, so the
    // sequence number is what tells the salts apart.
    for (int i = 0; i < 6; ++i)
        running.push_back(std::async(std::launch::async, [this] { client().recognize(params()); }));
    // Waits for each call and rethrows its exception, so the requests are counted only after all
    // have finished.
    for (auto& r : running) r.get();
    std::set<long long> sequences;
    for (const auto& request : server_.requests()) sequences.insert(sequenceOf(request));
    // The two requests from above are still recorded: 2 + 6 = 8 distinct numbers.
    EXPECT_EQ(sequences.size(), 8u);
}

TEST_F(YoudaoClientTest, MissingCredentialsAndUnreadableFilesFailBeforeAnyTraffic) {
    struct Case {
        CustomOCRParams params;
        std::int64_t code;
        const char* message;
    };
    // Credentials of blanks or a tab alone count as missing. They are reported as an internal
    // error, while a bad path, including one that names a folder, is the caller's invalid
    // parameter.
    const Case cases[] = {
        {params("   ", "secret"), zent::RPC::internalError, "未配置有道凭据"},
        {params("key", "\t"), zent::RPC::internalError, "未配置有道凭据"},
        {CustomOCRParams{(folder_ / "missing.png").string(), "key", "secret"}, zent::RPC::invalidParams, "读不到图片"},
        {CustomOCRParams{folder_.path().string(), "key", "secret"}, zent::RPC::invalidParams, "图片不是普通文件"},
    };
    for (const Case& c : cases) {
        try {
            client().recognize(c.params);
            // Reached only if recognize returns normally. It records the failure without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << c.message << " was not reported";
        } catch (const zent::RPCError& error) {
            EXPECT_EQ(error.code, c.code);
            EXPECT_EQ(error.message, c.message);
        }
    }
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(YoudaoClientTest, ErrorCodesOfTheServiceBecomeErrors) {
    struct Case {
        Response reply;
        std::string message;
    };
    // The code in the body decides, not the HTTP status: 108 is an error under status 200, and 202
    // is read from a 401 reply. A code that is absent or not a string is shown as "?".
    const Case cases[] = {
        {json(R"({"errorCode": "108"})", 200), "有道 OCR 失败(errorCode=108)"},
        {json(R"({"errorCode": "202"})", 401), "有道 OCR 失败(errorCode=202)"},
        {json(R"({"errorCode": 0, "Result": {}})"), "有道 OCR 失败(errorCode=?)"},  // a number is not the code
        {json(R"({"Result": {}})"), "有道 OCR 失败(errorCode=?)"},
    };
    for (const Case& c : cases) {
        reply_ = c.reply;
        try {
            client().recognize(params());
            ADD_FAILURE() << c.message << " was not reported";
        } catch (const zent::RPCError& error) {
            EXPECT_EQ(error.code, zent::RPC::internalError);
            EXPECT_EQ(error.message, c.message);
        }
    }
}

TEST_F(YoudaoClientTest, ABodyThatIsNotJSONOrNoAnswerInTimeIsThrownAsItIs) {
    // The body is HTML, so what reaches the caller is the parse error and not a message about
    // status 502.
    reply_ = Response{502, {{"Content-Type", "text/html"}}, "<html>Bad Gateway</html>"};
    EXPECT_THROW(client().recognize(params()), zent::JSONDecodeError);

    // Replaces the fixture's handler, so reply_ plays no part from here on. The answer comes after
    // 1500 ms, well beyond the client's 300 ms.
    server_.setHandler([](const ReceivedRequest&) {
        std::this_thread::sleep_for(1500ms);
        return json(twoRegions);
    });
    auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(client(300ms).recognize(params()), zent::http::TransportError);
    // Staying under 1200 ms proves the client gave up by itself instead of waiting for the answer,
    // with 900 ms to spare for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1200ms);
}

TEST(YoudaoReply, WordBoxesNeedEightPlainNumbersAndAKnownImageSize) {
    // Puts the corner string into a reply with one line and one word, so a resulting box has line
    // index 0.
    auto reply = [](const std::string& box) {
        return JSONValue::parse(R"({"errorCode": "0", "Result": {"regions": [{"lines": [{"text": "词", "words": [{"word": "词", "boundingBox": ")" +
                                box + R"("}]}]}]}})");
    };
    struct Case {
        std::string box;
        std::optional<OCRBox> expected;
    };
    // On a 100 x 200 picture, corners from 10,20 to 30,40 give x 10/100, y 20/200, width 20/100
    // and height 20/200. The tilted word has x values 12, 30, 28, 10 and y values 20, 22, 40, 38,
    // whose extremes are the same. A dropped piece that leaves seven numbers costs the word its
    // box.
    const Case cases[] = {
        {"10,20,30,20,30,40,10,40", OCRBox{"词", 0, 0.1, 0.1, 0.2, 0.1}},
        // Corners in another order, or of a tilted word: the box around all four.
        {"30,40,10,40,10,20,30,20", OCRBox{"词", 0, 0.1, 0.1, 0.2, 0.1}},
        {"12,20,30,22,28,40,10,38", OCRBox{"词", 0, 0.1, 0.1, 0.2, 0.1}},
        {"10,,20,30,20,30,40,10,40,", OCRBox{"词", 0, 0.1, 0.1, 0.2, 0.1}},  // empty pieces are dropped
        {"10,20,30,20,30,40,10", std::nullopt},                               // seven numbers
        {"10,20,30,20,30,40, 10,40", std::nullopt},                           // a piece with a space is dropped
        {"10,20,30,20,30,40,x,40", std::nullopt},
    };
    for (const Case& c : cases) {
        CustomOCRResponse response = YoudaoClient::readReply(reply(c.box), 100, 200);
        EXPECT_EQ(response.text, "词") << c.box;
        if (c.expected) {
            ASSERT_TRUE(response.boxes) << c.box;
            ASSERT_EQ(response.boxes->size(), 1u);
            EXPECT_EQ(response.boxes->front(), *c.expected) << c.box;
        } else {
            // When no word gives a box, boxes is absent rather than an empty list.
            EXPECT_FALSE(response.boxes) << c.box;
        }
    }
    // Without the image size the text still comes, the boxes not.
    EXPECT_EQ(YoudaoClient::readReply(reply("10,20,30,20,30,40,10,40"), 0, 0), (CustomOCRResponse{"词", std::nullopt}));
    // Code "0" without a Result is a success with empty text, whereas a missing code is an error.
    EXPECT_EQ(YoudaoClient::readReply(JSONValue::parse(R"({"errorCode": "0"})"), 100, 100),
              (CustomOCRResponse{"", std::nullopt}));
}

}  // namespace
}  // namespace screenshot
