#pragma once
// The screenshot module's settings as the shell stores them. Every key is optional: a record
// with one key set is the patch for that key, and defaults apply where a key is read.
#include "ZentProto/RecordCodec.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace screenshot {

struct ShotCfg {
    std::optional<bool> floating;  // key "float": pin a finished capture at once
    std::optional<bool> autoCopy;
    std::optional<std::string> saveDir;
    std::optional<bool> border;
    std::optional<std::int64_t> borderWidth;
    std::optional<std::map<std::string, bool>> tools;
    std::optional<std::string> ocrMode;
    std::optional<std::string> youdaoKey;
    std::optional<std::string> youdaoSecret;
    std::optional<std::string> translateEngine;
    std::optional<std::int64_t> delay;        // seconds before a capture: 0 (off), 3, 5 or 10
    std::optional<bool> ocrToClipboard;       // quick OCR copies the text instead of opening the pad
    std::optional<std::string> fileName;      // saved file name pattern, fields as in FileNamePattern
    std::optional<std::string> format;        // "png" or "jpeg"
    std::optional<std::int64_t> jpegQuality;  // 1 to 100

    bool operator==(const ShotCfg&) const = default;
    template <class V>
    void fields(V& v) {
        v.optional("float", floating);
        v.optional("autoCopy", autoCopy);
        v.optional("saveDir", saveDir);
        v.optional("border", border);
        v.optional("borderWidth", borderWidth);
        v.optional("tools", tools);
        v.optional("ocrMode", ocrMode);
        v.optional("youdaoKey", youdaoKey);
        v.optional("youdaoSecret", youdaoSecret);
        v.optional("translateEngine", translateEngine);
        v.optional("delay", delay);
        v.optional("ocrToClipboard", ocrToClipboard);
        v.optional("fileName", fileName);
        v.optional("format", format);
        v.optional("jpegQuality", jpegQuality);
    }

    bool pinMode() const { return floating.value_or(true); }
    bool copiesOnPin() const { return autoCopy.value_or(true); }
    bool hasBorder() const { return border.value_or(true); }
    std::int64_t borderPoints() const { return borderWidth.value_or(2); }
    bool cloudOCR() const { return ocrMode.value_or("offline") == "custom"; }
    bool aiTranslation() const { return translateEngine.value_or("system") == "ai"; }
    int delaySeconds() const;
    bool quickOcrCopies() const { return ocrToClipboard.value_or(false); }
    bool savesJPEG() const { return format.value_or("png") == "jpeg"; }
    int jpegQualityPercent() const;
    // Only items switched off explicitly are hidden; true and unnamed items show.
    std::set<std::string> hiddenTools() const;
};

}  // namespace screenshot
