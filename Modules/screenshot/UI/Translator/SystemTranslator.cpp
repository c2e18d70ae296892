/*
 * Answers each translation request with a refusal that names the language pair. The text itself is
 * never looked at: the target alone decides the source, and done runs inside the call with ok
 * false.
 */
#include "Translator/SystemTranslator.h"

#include <map>

namespace screenshot {

bool SystemTranslator::isAvailable() {
    return false;
}

std::string SystemTranslator::sourceLanguage(const std::string&, const std::string& target) {
    // Without a language recogniser the undetermined case of each direction applies.
    return target == "en" ? "zh-Hans" : "en";
}

std::string SystemTranslator::displayName(const std::string& identifier) {
    static const std::map<std::string, std::string> names{
        {"zh-Hans", "中文(简体)"}, {"zh-Hant", "中文(繁体)"}, {"en", "英语"}, {"ja", "日语"}, {"ko", "韩语"}};
    auto it = names.find(identifier);
    // An identifier outside the table is shown as it is, so "fr" stays "fr" in the message.
    return it == names.end() ? identifier : it->second;
}

void SystemTranslator::translate(const std::string& text, const std::string& target,
                                 std::function<void(TranslateResult)> done) {
    // Target "ja" gives source "en", so the message names 英语→日语.
    std::string source = sourceLanguage(text, target);
    TranslateResult result;
    result.target = target;
    result.ok = false;
    result.message = "系统翻译不支持" + displayName(source) + "→" + displayName(target) + ",可改用「AI 模型」翻译";
    done(result);
}

}  // namespace screenshot
