/*
 * Holds the pad's data and emits changed() after each field that really changes, so listeners also
 * see the steps in between. Both finish() and pickScheme() end in relayout(), which derives the
 * text anew.
 */
#include "OcrPad/OcrState.h"

namespace screenshot {

template <class T>
void OcrState::assign(T& field, T value) {
    if (field == value) return;
    field = std::move(value);
    emit changed();
}

std::int64_t OcrState::begin() {
    ++generation_;
    assign(busy_, true);
    // Lines skip assign() and are announced unconditionally, even when the list was already empty.
    lines_.clear();
    emit changed();
    assign(raw_, std::string());
    assign(text_, std::string());
    assign(edited_, false);
    assign(translation_, std::optional<TranslateResult>());
    return generation_;
}

void OcrState::finish(const std::string& text, const std::vector<OCRBox>& boxes) {
    assign(busy_, false);
    assign(raw_, text);
    lines_ = OcrLayout::buildLines(boxes);
    emit changed();
    relayout();
}

void OcrState::relayout() {
    assign(text_, lines_.empty() ? raw_ : OcrLayout::apply(lines_, scheme_));
    assign(edited_, false);
}

void OcrState::pickScheme(OcrScheme scheme) {
    assign(scheme_, scheme);
    relayout();
}

void OcrState::edit(const std::string& text) {
    assign(text_, text);
    assign(edited_, true);
}

void OcrState::setTranslating(bool translating) {
    assign(translating_, translating);
}

void OcrState::setTranslation(std::optional<TranslateResult> translation) {
    assign(translation_, std::move(translation));
}

}  // namespace screenshot
