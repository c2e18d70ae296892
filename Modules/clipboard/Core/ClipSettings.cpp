/*
 * Reads the clipboard's keys out of the whole settings object and turns the retention days into an
 * age cutoff and a cap on entries. The readers share one lookup and fall back to a default when a
 * value is missing or of the wrong type.
 */
#include "clipboard/Core/ClipSettings.h"

#include <algorithm>

namespace clipboard {
namespace {

const zent::JSONValue* own(const zent::JSONValue& settings, std::string_view key) {
    return settings.get({"moduleSettings", "clipboard", key});
}

}  // namespace

std::int64_t retentionDaysOf(const zent::JSONValue& settings) {
    const zent::JSONValue* value = own(settings, "retentionDays");
    if (value == nullptr) return 7;
    return value->intValue().value_or(7);
}

bool ocrEnabledIn(const zent::JSONValue& settings) {
    const zent::JSONValue* value = own(settings, "ocr");
    return value != nullptr && value->boolValue() == true;
}

std::vector<std::string> ignoredSourcesIn(const zent::JSONValue& settings) {
    std::vector<std::string> names;
    const zent::JSONValue* value = own(settings, "ignoredSources");
    const auto* list = value ? value->arrayValue() : nullptr;
    if (list == nullptr) return names;
    for (const zent::JSONValue& item : *list)
        if (const std::string* name = item.stringValue()) names.push_back(*name);
    return names;
}

bool sourceIgnored(const zent::JSONValue& settings, const std::optional<std::string>& source) {
    if (!source || source->empty()) return false;
    std::vector<std::string> names = ignoredSourcesIn(settings);
    // The match is exact, case included.
    return std::find(names.begin(), names.end(), *source) != names.end();
}

std::optional<std::int64_t> cutoffBefore(std::int64_t days, std::int64_t nowMs) {
    std::int64_t span;
    std::int64_t cutoff;
    // For 7 days the span is 7 × 86,400,000 = 604,800,000 ms. The builtins report overflow, where
    // plain signed arithmetic would be undefined.
    if (__builtin_mul_overflow(days, dayMs, &span) || __builtin_sub_overflow(nowMs, span, &cutoff))
        return std::nullopt;
    return cutoff;
}

RetentionRule retentionRule(std::int64_t days, std::int64_t nowMs) {
    // With no age limit the cap is the only bound, and it is ten times larger.
    if (days <= 0) return {std::nullopt, 50000};
    return {cutoffBefore(days, nowMs), 5000};
}

}  // namespace clipboard
