#include "ZentKit/Icons/ZentIcon.h"

#include "ZentKit/Icons/IconTable.h"

#include <QPainter>
#include <QPaintEvent>

#include <map>
#include <mutex>

namespace zent {
namespace {

// Guards both maps below. It is not recursive, so a function holding it must not call shapes,
// isCached or dropCachedShapes.
std::mutex& cacheLock() {
    static std::mutex lock;
    return lock;
}

std::map<std::string, ZentIcon::Shapes>& cache() {
    static std::map<std::string, ZentIcon::Shapes> shapes;
    return shapes;
}

std::map<std::string, ZentIcon::Shapes>& standInCache() {
    static std::map<std::string, ZentIcon::Shapes> shapes;
    return shapes;
}

QPen strokePen(const IconShape& shape, double stroke, const QColor& color) {
    double width = shape.width.value_or(stroke);
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    // The width check also prevents a division by zero. A dash of 4 units with a pen 2 wide
    // becomes 2 in the pattern.
    if (!shape.dash.empty() && width > 0) {
        // Qt measures dashes in pen widths, the markup in icon units.
        QList<qreal> pattern;
        for (double length : shape.dash) pattern.append(length / width);
        if (pattern.size() % 2 == 1) pattern += pattern;  // an odd list repeats, as in SVG
        pen.setDashPattern(pattern);
        pen.setDashOffset(0);
    }
    return pen;
}

void drawShapes(QPainter& painter, const QRectF& box, const std::vector<IconShape>& shapes, double stroke,
                bool filled, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(box.topLeft());
    // The pen is scaled along with the path, so stroke widths are in icon units: 1.6 in a 12-point
    // box comes out 0.8 points wide.
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    for (const IconShape& shape : shapes) {
        // The caller's filled flag adds a fill only to stroked shapes; a shape with neither fill
        // nor stroke stays invisible.
        if (shape.fill || (filled && shape.strokeOn)) {
            // The cached shape is const and shared, so the fill rule is set on a copy. With
            // winding fill, overlapping outlines that run the same way stay solid instead of
            // cutting holes.
            QPainterPath path = shape.path;
            path.setFillRule(Qt::WindingFill);
            painter.fillPath(path, color);
        }
        if (shape.strokeOn) {
            painter.setPen(strokePen(shape, stroke, color));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(shape.path);
        }
    }
    painter.restore();
}

}  // namespace

std::optional<std::string> ZentIcon::resolve(const std::string& name) {
    // A kit name wins over an alias of the same spelling. The alias target is returned without
    // checking that it has markup, which is why shapes looks it up again.
    if (iconMarkupTable().count(name)) return name;
    auto alias = iconAliasTable().find(name);
    if (alias != iconAliasTable().end()) return alias->second;
    return std::nullopt;
}

bool ZentIcon::has(const std::string& name) {
    return iconMarkupTable().count(name) > 0 || iconAliasTable().count(name) > 0;
}

ZentIcon::Shapes ZentIcon::shapes(const std::string& name) {
    // Held through the parsing too, so two threads asking for the same new name do not both parse
    // it.
    std::lock_guard guard(cacheLock());
    auto cached = cache().find(name);
    if (cached != cache().end()) return cached->second;
    auto resolved = resolve(name);
    if (!resolved) return nullptr;
    auto markup = iconMarkupTable().find(*resolved);
    if (markup == iconMarkupTable().end()) return nullptr;
    auto parsed = std::make_shared<const std::vector<IconShape>>(parseIconMarkup(markup->second));
    // An alias and its target get separate entries, each with its own parsed copy.
    cache().emplace(name, parsed);
    return parsed;
}

bool ZentIcon::isCached(const std::string& name) {
    std::lock_guard guard(cacheLock());
    return cache().count(name) > 0;
}

void ZentIcon::dropCachedShapes() {
    std::lock_guard guard(cacheLock());
    // Only the maps' references go; a caller still holding a Shapes pointer can keep drawing from
    // it.
    cache().clear();
    standInCache().clear();
}

ZentIcon::Shapes ZentIcon::drawable(const std::string& name) {
    // Must come before the lock below, since shapes takes the same mutex and would deadlock.
    if (auto own = shapes(name)) return own;
    std::lock_guard guard(cacheLock());
    auto cached = standInCache().find(name);
    if (cached != standInCache().end()) return cached->second;
    auto markup = symbolStandInTable().find(name);
    if (markup == symbolStandInTable().end()) return nullptr;
    auto parsed = std::make_shared<const std::vector<IconShape>>(parseIconMarkup(markup->second));
    standInCache().emplace(name, parsed);
    return parsed;
}

void ZentIcon::paint(QPainter& painter, const QRectF& box, const std::string& name, double stroke, bool filled,
                     const QColor& color) {
    if (auto found = drawable(name)) {
        drawShapes(painter, box, *found, stroke, filled, color);
        return;
    }
    // A symbol we have no drawing for: the desktop theme may still have one of that name.
    QIcon themed = QIcon::fromTheme(QString::fromStdString(name));
    if (!themed.isNull()) {
        // A theme icon is drawn at 72% of the box, centred: a box of 100 leaves 14 on each side.
        // Stroke, fill and colour do not apply to it.
        double edge = box.width() * 0.72;
        QRectF inner(box.center().x() - edge / 2, box.center().y() - edge / 2, edge, edge);
        themed.paint(&painter, inner.toRect());
    }
}

QImage ZentIcon::image(const std::string& name, int size, double stroke, double devicePixelRatio) {
    auto found = drawable(name);
    if (!found) return {};
    // Rounded up so that the last partial pixel is kept: size 15 at ratio 1.5 needs 22.5 and gets
    // 23.
    int pixels = static_cast<int>(std::ceil(size * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be cleared before painting.
    image.fill(Qt::transparent);
    // Set before the painter is opened, which then works in logical units; the box below is
    // therefore size, not pixels.
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    drawShapes(painter, QRectF(0, 0, size, size), *found, stroke, false, Qt::black);
    return image;
}

QIcon ZentIcon::icon(const std::string& name, int size, double stroke, bool templateImage) {
    // Rendered at twice the size for dense screens: 16 points give 32 pixels.
    QImage picture = image(name, size, stroke, 2.0);
    if (picture.isNull()) return {};
    QIcon out(QPixmap::fromImage(picture));
    out.setIsMask(templateImage);
    return out;
}

ZentIconView::ZentIconView(std::string name, double size, double stroke, bool filled, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), size_(size), stroke_(stroke), filled_(filled) {
    // Relies on size_ being initialised already, as sizeHint reads it.
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
}

void ZentIconView::setName(std::string name) {
    if (name == name_) return;
    name_ = std::move(name);
    update();
}

void ZentIconView::setColor(std::optional<QColor> color) {
    color_ = color;
    update();
}

QSize ZentIconView::sizeHint() const {
    // A fractional size is rounded up for the widget, while painting keeps the exact size from the
    // top left corner.
    int edge = static_cast<int>(std::ceil(size_));
    return QSize(edge, edge);
}

void ZentIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Looked up at each paint, so a palette change shows without calling setColor.
    QColor color = color_.value_or(palette().color(foregroundRole()));
    ZentIcon::paint(painter, QRectF(0, 0, size_, size_), name_, stroke_, filled_, color);
}

}  // namespace zent
