/*
 * Sends one image to the OCR service as a signed form post and turns the JSON answer into text and
 * relative word boxes. The path runs in one direction: credentials are checked, the file is read
 * and encoded, the form is signed and posted, the error code is tested, and only then does the
 * parsed reply go to readReply. That last step is static and uses no network or client state. The
 * salt counter is the only state that calls change, and it is shared by the whole process.
 */
#include "screenshot/Core/YoudaoClient.h"

#include "ZentOCR/ImageFile.h"

#include "screenshot/Core/Sha256.h"

#include "ZentHTTP/HTTPClient.h"
#include "ZentBase/Base64.h"
#include "ZentProto/RPC.h"
#include "ZentProto/UnicodeText.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>
#include <system_error>

namespace screenshot {
namespace {

std::atomic<std::int64_t> saltSeq{0};

// A plain decimal number: optional sign, digits, optional fraction and exponent; nothing else.
std::optional<double> plainNumber(std::string_view piece) {
    // After an optional sign comes the number itself: no space, no second sign, no "inf".
    std::string_view body = piece;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
    // Testing the first character turns away "inf" and "nan", which from_chars would accept, and
    // "+-5", which would pass once the plus is dropped. It also guarantees that piece is not empty
    // when its front is read next.
    if (body.empty() || !(std::isdigit(static_cast<unsigned char>(body.front())) || body.front() == '.'))
        return std::nullopt;
    // from_chars reads a minus sign but not a plus sign.
    std::string_view parsed = piece.front() == '+' ? body : piece;
    double value = 0;
    auto [end, error] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
    // The number must use up the whole piece, so "12px" and "12 " are refused rather than read as
    // 12.
    if (error != std::errc() || end != parsed.data() + parsed.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Pieces that are not numbers are left out without a gap, so "1,x,3" gives {1, 3}.
std::vector<double> cornerNumbers(std::string_view box) {
    std::vector<double> numbers;
    std::size_t start = 0;
    // The bound includes size() because a trailing comma puts start exactly there; substr then
    // yields an empty piece, which plainNumber refuses.
    while (start <= box.size()) {
        std::size_t comma = box.find(',', start);
        std::string_view piece = box.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (auto number = plainNumber(piece)) numbers.push_back(*number);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return numbers;
}

// The fallback covers a value that is absent as well as one that holds no string.
std::string stringOr(const zent::JSONValue* value, std::string fallback) {
    if (value != nullptr) {
        if (const std::string* text = value->stringValue()) return *text;
    }
    return fallback;
}

}  // namespace

std::int64_t nextSaltSequence() {
    // fetch_add returns the count before the addition, so the first caller gets 1, and threads
    // calling at once still get different numbers.
    return saltSeq.fetch_add(1) + 1;
}

// The length in the middle counts Base64 characters, not image bytes: the 25 letters "a" to "y"
// give "abcdefghij25pqrstuvwxy".
std::string YoudaoClient::signatureInput(std::string_view img) {
    if (img.size() <= 20) return std::string(img);
    return std::string(img.substr(0, 10)) + std::to_string(img.size()) + std::string(img.substr(img.size() - 10));
}

CustomOCRResponse YoudaoClient::recognize(const CustomOCRParams& params) const {
    // The trimmed copies are used for both the signature and the form, and credentials made only
    // of blanks count as missing before the file is touched.
    const std::string appKey = zent::trimSpacesAndTabs(params.appKey);
    const std::string appSecret = zent::trimSpacesAndTabs(params.appSecret);
    if (appKey.empty() || appSecret.empty()) throw zent::RPCError(zent::RPC::internalError, "未配置有道凭据");
    std::optional<std::string> bytes;
    try {
        bytes = zent::ocr::readImageFile(params.path);
    } catch (const zent::ocr::ImageFileError& e) {
        throw zent::RPCError(zent::RPC::invalidParams, e.what());
    }
    if (!bytes) throw zent::RPCError(zent::RPC::invalidParams, "读不到图片");

    const std::string img = zent::base64Encode(*bytes);
    // Whole seconds, rounded down: 1700000000123 ms becomes "1700000000".
    const std::string curtime = std::to_string(clock_.nowMs() / 1000);
    const std::int64_t sequence = nextSaltSequence();
    // The clock counts milliseconds; the salt keeps the service's nanosecond form, and the
    // sequence number alone makes it unique within the process.
    const auto nanoseconds = static_cast<std::uint64_t>(clock_.nowMs()) * 1'000'000ULL;
    const std::string salt = std::to_string(nanoseconds) + "-" + std::to_string(sequence);
    // The parts must be joined in this order and match the form fields sent below, or the
    // signature no longer fits the request. The secret goes into the hash but is not itself a form
    // field.
    const std::string sign = sha256Hex(appKey + signatureInput(img) + salt + curtime + appSecret);

    const std::pair<const char*, std::string> form[] = {
        {"img", img},       {"langType", "auto"}, {"detectType", "10012"}, {"imageType", "1"}, {"docType", "json"},
        {"appKey", appKey}, {"salt", salt},       {"sign", sign},          {"signType", "v3"}, {"curtime", curtime},
    };
    zent::http::Request request;
    request.method = "POST";
    request.url = options_.baseUrl + "/ocrapi";
    request.timeout = options_.timeout;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    for (const auto& [name, value] : form) {
        if (!request.body.empty()) request.body += '&';
        request.body += name;
        request.body += '=';
        // Base64 may contain '+', '/' and '='; unescaped, a '+' would be decoded as a space in a
        // form body and the image would differ from the signed one.
        request.body += zent::http::formEscape(value);
    }

    // Whatever the status, the body says what happened.
    zent::http::Response response = zent::http::perform(request);
    zent::JSONValue reply = zent::JSONValue::parse(response.body);
    const std::string code = stringOr(reply.get("errorCode"), "?");
    if (code != "0") throw zent::RPCError(zent::RPC::internalError, "有道 OCR 失败(errorCode=" + code + ")");

    // A missing callback and a callback that finds no size both end in a default ImageSize.
    const zent::ocr::ImageSize size =
        (options_.imageSize ? options_.imageSize(*bytes) : std::nullopt).value_or(zent::ocr::ImageSize{});
    return readReply(reply, static_cast<double>(size.width), static_cast<double>(size.height));
}

CustomOCRResponse YoudaoClient::readReply(const zent::JSONValue& reply, double width, double height) {
    std::vector<std::string> lines;
    std::vector<OCRBox> boxes;
    const zent::JSONValue* regions = reply.get({"Result", "regions"});
    if (regions != nullptr && regions->arrayValue() != nullptr) {
        for (const zent::JSONValue& region : *regions->arrayValue()) {
            const zent::JSONValue* regionLines = region.get("lines");
            // A missing or misshapen level is skipped, not treated as an error, so a reply without
            // regions gives empty text and no boxes.
            if (regionLines == nullptr || regionLines->arrayValue() == nullptr) continue;
            for (const zent::JSONValue& line : *regionLines->arrayValue()) {
                // Line indexes run over all regions together.
                const auto index = static_cast<std::int64_t>(lines.size());
                // The line is stored before the size and the words are looked at, so its text
                // survives when no box can be made. A line without text is stored as an empty
                // string, which keeps later indexes in step with the text.
                lines.push_back(stringOr(line.get("text"), ""));
                if (!(width > 0 && height > 0)) continue;
                const zent::JSONValue* words = line.get("words");
                if (words == nullptr || words->arrayValue() == nullptr) continue;
                for (const zent::JSONValue& word : *words->arrayValue()) {
                    std::vector<double> n = cornerNumbers(stringOr(word.get("boundingBox"), ""));
                    if (n.size() < 8) continue;
                    // Four corners in any order, and of a tilted word too: the box around them all.
                    const double left = std::min({n[0], n[2], n[4], n[6]}), right = std::max({n[0], n[2], n[4], n[6]});
                    const double top = std::min({n[1], n[3], n[5], n[7]}), bottom = std::max({n[1], n[3], n[5], n[7]});
                    // In a 1000 by 500 image the corners "100,50,300,50,300,90,100,90" give x 0.1,
                    // y 0.1, w 0.2 and h 0.08.
                    boxes.push_back(OCRBox{stringOr(word.get("word"), ""), index, left / width, top / height,
                                           (right - left) / width, (bottom - top) / height});
                }
            }
        }
    }
    CustomOCRResponse response;
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    response.text = std::move(text);
    // Without any box the field stays unset instead of holding an empty list, whereas the text is
    // set even when it is empty.
    if (!boxes.empty()) response.boxes = std::move(boxes);
    return response;
}

}  // namespace screenshot
