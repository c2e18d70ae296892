#pragma once
// Window frames in logical pixels (Qt's global coordinates, y growing downwards) against the
// frames the backend stores: integers in device pixels, y measured from the top of the first
// screen. Every call takes the screens as they are now; nothing is cached.
#include "NoteKit/NoteTypes.h"

#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <optional>
#include <vector>

namespace note {

struct NoteScreen {
    QRectF frame;
    QRectF visible;  // without panels and docks
    double scale = 1;
};

struct ScreenLayout {
    std::vector<NoteScreen> screens;  // the first one is the primary screen
    std::optional<std::size_t> main;  // the screen of the active window
    QPointF mouse;

    static ScreenLayout current();
    const NoteScreen* mainScreen() const { return main && *main < screens.size() ? &screens[*main] : nullptr; }
};

struct StoredFrame {
    std::int64_t x = 0, y = 0, w = 0, h = 0;
    bool operator==(const StoredFrame&) const = default;
};

namespace NoteFrameCodec {

// Left and top edges inside, right and bottom edges outside.
bool contains(const QRectF& rect, const QPointF& point);

StoredFrame encode(const QRectF& rect, const NoteScreen* screen, const ScreenLayout& layout);
QRectF decode(const NoteFrame& frame, const ScreenLayout& layout);
double scaleAt(const QPointF& point, const ScreenLayout& layout);
// None only without any screen.
const NoteScreen* cursorScreen(const ScreenLayout& layout);
QRectF onScreen(const QRectF& rect, const ScreenLayout& layout);

}  // namespace NoteFrameCodec
}  // namespace note
