#pragma once
// The small line under a row's preview: source icon and name, relative time, pin mark.
#include "clipboard/Shared/ClipTypes.h"

#include <QWidget>

#include <cstdint>

class QLabel;

namespace clipboard {

class SourceLine : public QWidget {
public:
    SourceLine(const ClipEntry& entry, std::int64_t nowMs, QWidget* parent = nullptr);
    QLabel* sourceLabel() const { return source_; }  // null without a source
    QLabel* timeLabel() const { return time_; }
    bool showsIcon() const { return hasIcon_; }
    QWidget* pinMark() const { return pin_; }  // null unless pinned

private:
    QLabel* source_ = nullptr;
    QLabel* time_ = nullptr;
    QWidget* pin_ = nullptr;
    bool hasIcon_ = false;
};

}  // namespace clipboard
