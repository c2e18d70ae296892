// The tray's pictures: drawn without a painter once the letters are known, they must look as a
// painter draws them, and a push that changes nothing must not draw at all.
#include "TrayController.h"
#include "TrayIconSizes.h"
#include "TrayTextPicture.h"

#include "ZentBase/Base64.h"
#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Tests/TestApp.h"

#include <QPainter>
#include <QStringList>

#include <gtest/gtest.h>

using namespace zent;
using namespace zent::shell;

namespace {

// What a painter draws: the text laid out by Qt, as large as fits, centred.
QImage paintedTrayText(const QString& text) {
    QStringList layouts{text};
    int middle = -1;
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == ' ' && (middle < 0 || std::abs(i - text.size() / 2) < std::abs(middle - text.size() / 2))) middle = i;
    if (middle > 0) layouts << text.left(middle) + "\n" + text.mid(middle + 1);
    QFont font;
    font.setBold(true);
    QString best = text;
    int bestSize = 0;
    for (const QString& layout : layouts)
        for (int size = 44; size > bestSize && size >= 8; size -= 2) {
            font.setPixelSize(size);
            QRect box = QFontMetrics(font).boundingRect(QRect(0, 0, 4096, 4096), Qt::AlignCenter, layout);
            if (box.width() <= 54 && box.height() <= 54) {
                best = layout;
                bestSize = size;
                break;
            }
        }
    font.setPixelSize(std::max(bestSize, 8));
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, best);
    return image;
}

// The rim as a painter composes it: the shape in dark at every offset of a small disc, then
// the shape in white on top.
QImage paintedRim(const QImage& shape) {
    QImage source = shape.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto tinted = [&](const QColor& colour) {
        QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter painter(&out);
        painter.drawImage(0, 0, source);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(out.rect(), colour);
        return out;
    };
    QImage rim = tinted(QColor(24, 24, 24)), face = tinted(Qt::white);
    const int radius = std::max(1, source.height() / 28);
    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    for (int dx = -radius; dx <= radius; ++dx)
        for (int dy = -radius; dy <= radius; ++dy)
            if (dx * dx + dy * dy <= radius * radius) painter.drawImage(dx, dy, rim);
    painter.drawImage(0, 0, face);
    return out;
}

// The largest difference of any channel of any pixel, and how many pixels differ by more than
// `tolerance`.
std::pair<int, int> pictureDifference(const QImage& a, const QImage& b, int tolerance) {
    int largest = 0, beyond = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                              std::abs(qAlpha(p) - qAlpha(q))});
            largest = std::max(largest, d);
            if (d > tolerance) ++beyond;
        }
    return {largest, beyond};
}

// The mean difference of the pictures' grey and alpha, in levels of 255.
double meanDifference(const QImage& a, const QImage& b) {
    long total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    return double(total) / (2 * a.width() * a.height());
}

const QStringList trayTexts{"CPU 12%", "RAM 47%", "↓0B ↑0B", "↓1.2M ↑340K", "↓12K ↑3B", "25:00", "CPU 100%", "98%"};

}  // namespace

TEST(TrayPicture, TheRimIsThePaintersToTheLevel) {
    test::app();
    QImage square(16, 16, QImage::Format_RGBA8888);
    square.fill(Qt::transparent);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) square.setPixelColor(x, y, QColor(0, 0, 0, 40 + 18 * x));
    const QImage shapes[] = {square, ZentIcon::image("grid", 64, 2.4), paintedTrayText("↓1.2M ↑340K"), paintedTrayText("CPU 7%")};
    for (const QImage& shape : shapes) {
        auto [largest, beyond] = pictureDifference(TrayController::readableOnAnyBar(shape), paintedRim(shape), 1);
        EXPECT_LE(largest, 1) << shape.width();
        EXPECT_EQ(beyond, 0) << shape.width();
    }
}

TEST(TrayPicture, TextsLookAsThePainterDrawsThemAndEachLetterIsRenderedOnce) {
    test::app();
    TrayTextPicture pictures(64);
    for (const QString& text : trayTexts) {
        QImage drawn = pictures.draw(text), painted = paintedTrayText(text);
        // At the size a tray shows them, the letters shrunk from the largest size read as the
        // painter's: less than 10 levels apart on average, about what moving the painter's text by one
        // pixel of the large picture does.
        auto shown = [](const QImage& picture) {
            return TrayController::readableOnAnyBar(picture).scaled(22, 22, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        };
        EXPECT_LT(meanDifference(shown(drawn), shown(painted)), 10) << text.toStdString();
    }
    // Drawn again, every letter is known: nothing is rendered, the pictures are the same.
    const int rendered = pictures.fontUses();
    EXPECT_GT(rendered, 0);
    for (const QString& text : trayTexts) {
        TrayTextPicture fresh(64);
        EXPECT_EQ(pictures.draw(text), fresh.draw(text)) << text.toStdString();
    }
    EXPECT_EQ(pictures.fontUses(), rendered);
}

TEST(TrayPicture, APushThatShowsWhatTheItemShowsDrawsNothing) {
    test::app();
    TrayController tray({{}, {}, {}, [](const std::string&) { return QStringLiteral("系统监控"); }});
    QImage shape(8, 8, QImage::Format_RGBA8888);
    shape.fill(Qt::black);
    auto picture = [&](bool shapeOnly) {
        std::string rgba(reinterpret_cast<const char*>(shape.constBits()), 8 * 8 * 4);
        return JSONValue::object({{"icon", JSONValue::object({{"rgba", base64Encode(rgba)}, {"w", 8}, {"h", 8},
                                                              {"template", shapeOnly}})}});
    };
    const JSONValue text = JSONValue::parse(R"({"mode":"net","text":"↓0B ↑0B"})");
    const JSONValue other = JSONValue::parse(R"({"mode":"net","text":"↓0B ↑2B"})");
    // The same text in other code points ("é" as "e" and a combining accent) is other letters.
    const JSONValue composed = JSONValue::object({{"mode", "net"}, {"text", "Caf\u00e9"}});
    const JSONValue decomposed = JSONValue::object({{"mode", "net"}, {"text", "Cafe\u0301"}});
    // Each push after the first: whether the item's picture must be drawn anew.
    const std::pair<JSONValue, bool> pushes[] = {
        {text, true}, {text, false}, {other, true}, {text, true},
        {picture(true), true}, {picture(true), false}, {picture(false), true}, {text, true},
        {composed, true}, {decomposed, true}, {decomposed, false},
    };
    tray.push("sysmon", pushes[0].first);
    for (std::size_t i = 1; i < std::size(pushes); ++i) {
        const qint64 before = tray.moduleIcon("sysmon")->icon().cacheKey();
        tray.push("sysmon", pushes[i].first);
        EXPECT_EQ(tray.moduleIcon("sysmon")->icon().cacheKey() != before, pushes[i].second) << i;
    }
    EXPECT_EQ(tray.texts().at("sysmon"), QString::fromUtf8("Cafe\u0301"));
    EXPECT_EQ(tray.moduleIcon("sysmon")->toolTip(), QString::fromUtf8("系统监控:Cafe\u0301"));
}

TEST(TrayPicture, OnlyATextWithLettersNotDrawnBeforeUsesTheFonts) {
    test::app();
    int uses = 0;
    TrayController tray({{}, {}, {}, [](const std::string&) { return QStringLiteral("系统监控"); }, [&uses] { ++uses; }});
    // Each push, and whether it needs the fonts: plain ASCII comes all at once.
    const std::pair<const char*, bool> pushes[] = {
        {"CPU 12%", true},  {"CPU 12%", false},    {"CPU 90%", false},     {"RAM 34%", false},
        {"↓0B ↑2B", true},  {"↓1.2M ↑340K", false}, {"🍅 24:59", true}, {"🍅 24:58", false},
    };
    for (const auto& [text, usesFonts] : pushes) {
        const int before = uses;
        tray.push("sysmon", JSONValue::object({{"mode", "cpu"}, {"text", text}}));
        EXPECT_EQ(uses - before, usesFonts ? 1 : 0) << text;
        EXPECT_EQ(tray.texts().at("sysmon"), QString::fromUtf8(text));
    }
}

TEST(TrayPicture, TheSizesTraysAskForAreMadeOnceAndLookAsQtScalesThem) {
    test::app();
    TrayController tray({{}, {}, {}, [](const std::string&) { return QStringLiteral("系统监控"); }});
    tray.push("sysmon", JSONValue::object({{"mode", "net"}, {"text", "↓1.2M ↑340K"}}));
    const QImage battery = ZentIcon::image("grid", 64, 2.4).convertToFormat(QImage::Format_RGBA8888);
    const std::string rgba(reinterpret_cast<const char*>(battery.constBits()), 64 * 64 * 4);
    tray.push("battery", JSONValue::object({{"icon", JSONValue::object({{"rgba", base64Encode(rgba)}, {"w", 64}, {"h", 64}})}}));
    const QImage slotted = TrayController::readableOnAnyBar(TrayTextPicture(64).draw("CPU 7%"));
    const std::pair<const char*, QIcon> icons[] = {{"shell", tray.mainIcon()->icon()},
                                                   {"text", tray.moduleIcon("sysmon")->icon()},
                                                   {"picture", tray.moduleIcon("battery")->icon()},
                                                   {"slot of 26", trayIconAtSizes(slotted, 26)}};
    for (const auto& [name, icon] : icons) {
        // A tray on D-Bus is sent 22 and 64 pixels; an X11 tray's slot is mostly 22 or its own.
        QList<QSize> expected{{64, 64}, {22, 22}};
        if (std::string(name) == "slot of 26") expected << QSize(26, 26);
        EXPECT_EQ(icon.availableSizes(), expected) << name;
        const QImage large = icon.pixmap(QSize(64, 64)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (const QSize& size : expected) {
            // Straight alpha, the form a D-Bus tray is sent: nothing to convert on the way.
            const QImage handed = icon.pixmap(size).toImage();
            EXPECT_EQ(handed.format(), QImage::Format_ARGB32) << name << " " << size.width();
            const QImage made = handed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const QImage scaled = large.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            auto [largest, beyond] = pictureDifference(made, scaled, 2);
            EXPECT_LE(largest, 3) << name << " " << size.width();
            EXPECT_EQ(beyond, 0) << name << " " << size.width();
            // An X11 tray's slot of that size shows the picture made for it, as it is.
            QImage slot = clearPicture(size, QImage::Format_ARGB32_Premultiplied);
            {
                QPainter painter(&slot);
                icon.paint(&painter, slot.rect());
            }
            EXPECT_EQ(slot, made) << name << " " << size.width();
            // What Qt's own conversion of the painted picture would have sent, to its rounding.
            EXPECT_EQ(pictureDifference(handed, slot.convertToFormat(QImage::Format_ARGB32), 1).second, 0)
                << name << " " << size.width();
        }
    }
    // A picture that is not square is left to Qt, and shows in a square slot as a plain icon shows it.
    const QImage tall = ZentIcon::image("calendar", 64, 2).copy(8, 0, 44, 64);
    const std::string tallBytes(reinterpret_cast<const char*>(tall.convertToFormat(QImage::Format_RGBA8888).constBits()),
                                44 * 64 * 4);
    tray.push("calendar", JSONValue::object({{"icon", JSONValue::object({{"rgba", base64Encode(tallBytes)}, {"w", 44}, {"h", 64}})}}));
    auto inSlot = [](const QIcon& icon) {
        QImage slot = clearPicture(QSize(22, 22), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&slot);
        icon.paint(&painter, slot.rect());
        return slot;
    };
    const QImage plain = inSlot(QIcon(QPixmap::fromImage(tall.convertToFormat(QImage::Format_ARGB32_Premultiplied))));
    EXPECT_EQ(pictureDifference(inSlot(tray.moduleIcon("calendar")->icon()), plain, 1).second, 0);
}
