#pragma once
// The OCR pad's state, one per loaded bundle: what was recognised, how it is laid out, what the
// user made of it and its translation. The scheme is kept here only, never in the settings.
#include "OcrPad/OcrLayout.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace screenshot {

class OcrState : public QObject {
    Q_OBJECT

public:
    bool busy() const { return busy_; }
    const std::vector<OcrLine>& lines() const { return lines_; }
    const std::string& raw() const { return raw_; }
    OcrScheme scheme() const { return scheme_; }
    const std::string& text() const { return text_; }
    bool edited() const { return edited_; }
    const std::optional<TranslateResult>& translation() const { return translation_; }
    bool translating() const { return translating_; }

    // A recognition starts: everything of the last one goes, the scheme and `translating` stay.
    // Returns the pad's new generation; answers (recognition, translation) meant for an older
    // one are dropped by their callers.
    std::int64_t begin();
    std::int64_t generation() const { return generation_; }
    // Also called with nothing when the recognition failed.
    void finish(const std::string& text, const std::vector<OCRBox>& boxes);
    // Rebuilds the text from the lines (or the raw text without lines) and drops manual edits.
    void relayout();
    // The picker's setter: reflows even when the scheme is the one already chosen.
    void pickScheme(OcrScheme scheme);
    // The user typed in the pad.
    void edit(const std::string& text);
    void setTranslating(bool translating);
    void setTranslation(std::optional<TranslateResult> translation);

signals:
    // Only for real changes (a new list of lines always counts as one).
    void changed();

private:
    template <class T>
    void assign(T& field, T value);

    bool busy_ = false;
    std::vector<OcrLine> lines_;
    std::string raw_;
    OcrScheme scheme_ = OcrScheme::multiPara;
    std::string text_;
    bool edited_ = false;
    std::optional<TranslateResult> translation_;
    bool translating_ = false;
    std::int64_t generation_ = 0;
};

}  // namespace screenshot
