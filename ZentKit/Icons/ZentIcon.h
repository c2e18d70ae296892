#pragma once
// The kit's icon set: lookup by kit name or symbol name, drawing in any colour, and a view.
#include "ZentKit/Icons/IconShape.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace zent {

class ZentIcon {
public:
    using Shapes = std::shared_ptr<const std::vector<IconShape>>;

    // A kit icon name or a symbol name the kit maps onto one.
    static bool has(const std::string& name);
    static std::optional<std::string> resolve(const std::string& name);
    // Cached under the name as asked; none (and nothing cached) for a name the kit lacks.
    static Shapes shapes(const std::string& name);
    static bool isCached(const std::string& name);
    // Forgets every parsed shape, and with them what drawing them kept (Qt keeps a converted copy
    // of each path it drew, as large as the path): the next drawing parses its icon again.
    static void dropCachedShapes();
    // The kit's shapes, else a stand-in drawing for a symbol name, else none.
    static Shapes drawable(const std::string& name);

    // Draws into the square box in the colour given: the painter is not otherwise changed.
    static void paint(QPainter& painter, const QRectF& box, const std::string& name, double stroke, bool filled,
                      const QColor& color);
    // Black on transparent, never filled; a null image when the name has no drawing.
    static QImage image(const std::string& name, int size, double stroke, double devicePixelRatio = 1.0);
    // The same as an icon; a template icon is a mask the platform may recolour.
    static QIcon icon(const std::string& name, int size, double stroke, bool templateImage);
};

// An icon as a view, in the widget's foreground colour unless one is set.
class ZentIconView : public QWidget {
public:
    explicit ZentIconView(std::string name, double size = 16, double stroke = 1.6, bool filled = false,
                          QWidget* parent = nullptr);
    void setName(std::string name);
    void setColor(std::optional<QColor> color);
    const std::string& name() const { return name_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    double size_;
    double stroke_;
    bool filled_;
    std::optional<QColor> color_;
};

}  // namespace zent
