#pragma once
// The screenshot module's wire records, built into both the backend and the bundle, and the
// language test both halves use to pick a translation direction.
#include "ZentProto/RecordCodec.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace screenshot {

// One recognised piece of text. Coordinates are fractions of the image, origin top-left,
// y down; they are not clamped, so a box may poke out of 0..1.
struct OCRBox {
    std::string t;
    std::optional<std::int64_t> l;
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    bool operator==(const OCRBox&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("t", t);
        v.optional("l", l);
        v.required("x", x);
        v.required("y", y);
        v.required("w", w);
        v.required("h", h);
    }
};

struct BarCode {
    std::string value;
    std::string type;

    bool operator==(const BarCode&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("value", value);
        v.required("type", type);
    }
};

// vision.recognize
struct RecognizeParams {
    std::string path;
    std::string mode;  // "ocr", "qr" or "all"; anything else asks for nothing

    template <class V>
    void fields(V& v) {
        v.required("path", path);
        v.required("mode", mode);
    }
};

struct RecognizeResult {
    std::string text;
    std::vector<std::string> lines;
    std::vector<OCRBox> boxes;
    std::vector<BarCode> codes;

    bool operator==(const RecognizeResult&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("text", text);
        v.required("lines", lines);
        v.required("boxes", boxes);
        v.required("codes", codes);
    }
};

// ocr.custom: the user's cloud credentials travel with every request.
struct CustomOCRParams {
    std::string path;
    std::string appKey;
    std::string appSecret;

    template <class V>
    void fields(V& v) {
        v.required("path", path);
        v.required("appKey", appKey);
        v.required("appSecret", appSecret);
    }
};

struct CustomOCRResponse {
    std::optional<std::string> text;
    std::optional<std::vector<OCRBox>> boxes;

    bool operator==(const CustomOCRResponse&) const = default;
    template <class V>
    void fields(V& v) {
        v.optional("text", text);
        v.optional("boxes", boxes);
    }
};

// translate.text
struct TextParams {
    std::string text;
    std::optional<std::string> target;

    template <class V>
    void fields(V& v) {
        v.required("text", text);
        v.optional("target", target);
    }
};

struct TranslateResult {
    std::string text;
    std::string target;
    bool ok = false;
    std::optional<std::string> message;

    bool operator==(const TranslateResult&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("text", text);
        v.required("target", target);
        v.required("ok", ok);
        v.optional("message", message);
    }
};

// translate.aiStatus
struct AIStatus {
    bool configured = false;
    std::string provider;
    std::string model;

    bool operator==(const AIStatus&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("configured", configured);
        v.required("provider", provider);
        v.required("model", model);
    }
};

namespace TranslateLang {
// True when the text has Han characters, no kana at all (that would be Japanese), and Han
// makes up at least 30 % of its letters.
bool isMostlyChinese(std::string_view text);
}  // namespace TranslateLang

}  // namespace screenshot

// The bundle keys its list of detected codes by the whole record.
template <>
struct std::hash<screenshot::BarCode> {
    std::size_t operator()(const screenshot::BarCode& code) const { return zent::recordHash(code); }
};
template <>
struct std::hash<screenshot::OCRBox> {
    std::size_t operator()(const screenshot::OCRBox& box) const { return zent::recordHash(box); }
};
template <>
struct std::hash<screenshot::RecognizeResult> {
    std::size_t operator()(const screenshot::RecognizeResult& result) const { return zent::recordHash(result); }
};
template <>
struct std::hash<screenshot::TranslateResult> {
    std::size_t operator()(const screenshot::TranslateResult& result) const { return zent::recordHash(result); }
};
template <>
struct std::hash<screenshot::AIStatus> {
    std::size_t operator()(const screenshot::AIStatus& status) const { return zent::recordHash(status); }
};
