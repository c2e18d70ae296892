/*
 * Converts SVG path data into QPainterPath calls in two passes. tokenizePathData splits the text
 * into command letters and number strings, then addSVGPath walks the tokens with one index,
 * tracking the current point, the subpath start and the last control point. Arcs go to addArc,
 * which turns them into cubic curves. Each turn of the main loop consumes at least one token, so
 * any input comes to an end.
 */
#include "ZentKit/Icons/SVGPathReader.h"

#include <QTransform>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace zent::svg {

double readNumber(std::string_view text, bool* ok) {
    if (ok) *ok = false;
    // std::from_chars rejects a leading plus sign, so it is taken off first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return 0;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "4px" gives 0 with ok false, and so does a value outside
    // the range of double.
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    if (ok) *ok = true;
    return value;
}

// Numbers may touch when a sign or a second decimal point divides them: "M1.5.5-2" becomes M, 1.5,
// .5 and -2.
std::vector<std::string> tokenizePathData(std::string_view data) {
    std::vector<std::string> tokens;
    std::string number;
    char previous = ' ';
    auto endNumber = [&] {
        if (!number.empty()) tokens.push_back(number);
        number.clear();
    };
    for (char c : data) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // A lower-case e is kept inside the number as its exponent mark, and a minus right after
        // it does not start a new number, so "1e-5" stays one token.
        if (letter && c != 'e') {
            endNumber();
            tokens.emplace_back(1, c);
        } else if (c == '-' && previous != 'e') {
            endNumber();
            number = "-";
        } else if (c == '.' && number.find('.') != std::string::npos) {
            endNumber();
            number = ".";
        } else if (c == ' ' || c == ',') {
            endNumber();
        } else {
            number += c;
        }
        previous = c;
    }
    endNumber();
    return tokens;
}

namespace {

// Signed angle from a to b in radians, from -pi to pi; the cross product gives the sign. From
// (1,0) to (0,1) it is +pi/2, and the other way round -pi/2.
double angleBetween(QPointF a, QPointF b) {
    double lengths = std::hypot(a.x(), a.y()) * std::hypot(b.x(), b.y());
    // Rounding can push the quotient slightly past 1, where acos would return NaN.
    double cosine = std::clamp((a.x() * b.x() + a.y() * b.y()) / lengths, -1.0, 1.0);
    double angle = std::acos(cosine);
    return a.x() * b.y() < a.y() * b.x() ? -angle : angle;
}

// Endpoint-to-centre conversion with radius correction, then the arc as cubic pieces of at
// most a quarter turn each, which keeps the approximation error far below a pixel.
void addArc(QPainterPath& path, QPointF from, double rx, double ry, double angleDegrees, bool large, bool sweep,
            QPointF to) {
    if (std::isnan(rx)) rx = 0;
    if (std::isnan(ry)) ry = 0;
    // An ellipse with a zero radius has no curve, and equal end points would divide by zero below.
    if (rx == 0 || ry == 0 || from == to) {
        path.lineTo(to);
        return;
    }
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    double phi = angleDegrees * std::numbers::pi / 180.0;
    double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    double dx = (from.x() - to.x()) / 2, dy = (from.y() - to.y()) / 2;
    // Half the chord, turned into the ellipse's own axes, so that the following formulas can
    // ignore the rotation.
    double x1 = cosPhi * dx + sinPhi * dy;
    double y1 = -sinPhi * dx + cosPhi * dy;
    double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    // Above 1 the radii are too short to span the chord, so both grow by the same factor until
    // they just do. From (0,0) to (10,0) with radii 3, lambda is 25/9 and the radii become 5.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    double q = numerator / (rx * rx * y1 * y1 + ry * ry * x1 * x1);
    // When the radii only just fit, rounding can leave q slightly negative. The negated test also
    // catches NaN, which a plain q < 0 would let through.
    if (!(q >= 0)) q = 0;
    double s = std::sqrt(q);
    // Two centres fit the same end points and radii; the sign of s picks the one that agrees with
    // both flags.
    if (large == sweep) s = -s;
    double cxp = s * rx * y1 / ry;
    double cyp = -s * ry * x1 / rx;
    QPointF centre(cosPhi * cxp - sinPhi * cyp + (from.x() + to.x()) / 2,
                   sinPhi * cxp + cosPhi * cyp + (from.y() + to.y()) / 2);
    QPointF u((x1 - cxp) / rx, (y1 - cyp) / ry);
    QPointF w((-x1 - cxp) / rx, (-y1 - cyp) / ry);
    double theta = angleBetween(QPointF(1, 0), u);
    double delta = angleBetween(u, w);
    // angleBetween gives the shorter way round, so a full turn is added or taken off when the
    // direction disagrees with sweep: +pi/2 without sweep becomes -3pi/2.
    if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
    if (sweep && delta < 0) delta += 2 * std::numbers::pi;
    // Coordinates near the double range overflow the centre; such an arc is drawn as its chord.
    if (!std::isfinite(delta) || !std::isfinite(theta) || !std::isfinite(centre.x()) || !std::isfinite(centre.y()) ||
        !std::isfinite(rx) || !std::isfinite(ry)) {
        path.lineTo(to);
        return;
    }

    QTransform toPath;
    // QTransform applies the last call first: unit circle points are scaled to the radii, then
    // rotated, then moved to the centre.
    toPath.translate(centre.x(), centre.y());
    toPath.rotateRadians(phi);
    toPath.scale(rx, ry);
    // The small subtraction keeps rounding from splitting an exact quarter turn in two. A half
    // circle gives 2 pieces; the minimum of 1 keeps the division below valid.
    int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (std::numbers::pi / 2) - 1e-9)));
    double step = delta / pieces;
    // Length of the control handles on the unit circle for one step, about 0.5523 for a quarter
    // turn. It takes the sign of step, so the handles also point the right way for negative arcs.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        double a0 = theta + i * step, a1 = a0 + step;
        QPointF p0(std::cos(a0), std::sin(a0)), p3(std::cos(a1), std::sin(a1));
        QPointF c1 = p0 + k * QPointF(-p0.y(), p0.x());
        QPointF c2 = p3 - k * QPointF(-p3.y(), p3.x());
        // The last piece ends exactly on the requested point, whatever the rounding.
        path.cubicTo(toPath.map(c1), toPath.map(c2), i == pieces - 1 ? to : toPath.map(p3));
    }
}

bool isCommandToken(const std::string& token) {
    return token.size() == 1 && ((token[0] >= 'a' && token[0] <= 'z') || (token[0] >= 'A' && token[0] <= 'Z'));
}

}  // namespace

void addSVGPath(std::string_view data, QPainterPath& path) {
    std::vector<std::string> tokens = tokenizePathData(data);
    std::size_t index = 0;
    // Data that starts with numbers is read as a moveto.
    char command = 'M';
    QPointF current(0, 0), start(0, 0), lastControl;
    enum class ControlKind { none, cubic, quadratic } lastKind = ControlKind::none;

    auto number = [&] {
        double value = index < tokens.size() ? readNumber(tokens[index]) : 0;
        // The index advances even past the end, so a truncated command is completed with zeros and
        // the main loop still stops.
        ++index;
        return value;
    };

    while (index < tokens.size()) {
        // Without a new letter the previous command repeats with the next numbers.
        if (isCommandToken(tokens[index])) {
            command = tokens[index][0];
            ++index;
        }
        bool relative = command >= 'a' && command <= 'z';
        // Taken once per segment, so all points of a relative curve are measured from where the
        // segment began.
        QPointF base = relative ? current : QPointF(0, 0);
        auto point = [&] {
            // Read into locals one after the other, because the evaluation order of function
            // arguments is not fixed and x and y could swap.
            double x = number();
            double y = number();
            return base + QPointF(x, y);
        };
        switch (std::toupper(static_cast<unsigned char>(command))) {
        case 'M':
            current = start = point();
            path.moveTo(current);
            // Further pairs after a moveto are lines: "M1 1 2 2" moves to (1,1) and draws to
            // (2,2).
            command = relative ? 'l' : 'L';
            lastKind = ControlKind::none;
            break;
        case 'L':
            current = point();
            path.lineTo(current);
            lastKind = ControlKind::none;
            break;
        case 'H':
            current = QPointF(base.x() + number(), current.y());
            path.lineTo(current);
            lastKind = ControlKind::none;
            break;
        case 'V':
            current = QPointF(current.x(), base.y() + number());
            path.lineTo(current);
            lastKind = ControlKind::none;
            break;
        case 'C': {
            QPointF c1 = point(), c2 = point(), end = point();
            path.cubicTo(c1, c2, end);
            lastControl = c2;
            lastKind = ControlKind::cubic;
            current = end;
            break;
        }
        case 'S': {
            // Mirrors the previous second control point through the current point for a smooth
            // join: current (10,10) and control (8,6) give (12,14). After anything but a cubic
            // there is nothing to mirror.
            QPointF c1 = lastKind == ControlKind::cubic ? 2 * current - lastControl : current;
            QPointF c2 = point(), end = point();
            path.cubicTo(c1, c2, end);
            lastControl = c2;
            lastKind = ControlKind::cubic;
            current = end;
            break;
        }
        case 'Q': {
            QPointF c = point(), end = point();
            path.quadTo(c, end);
            lastControl = c;
            lastKind = ControlKind::quadratic;
            current = end;
            break;
        }
        case 'T': {
            QPointF c = lastKind == ControlKind::quadratic ? 2 * current - lastControl : current;
            QPointF end = point();
            path.quadTo(c, end);
            // The mirrored point is stored too, so a chain of T commands keeps reflecting its own
            // computed controls.
            lastControl = c;
            lastKind = ControlKind::quadratic;
            current = end;
            break;
        }
        case 'A': {
            double rx = number(), ry = number(), angle = number();
            bool large = number() != 0;
            bool sweep = number() != 0;
            QPointF end = point();
            addArc(path, current, rx, ry, angle, large, sweep, end);
            lastKind = ControlKind::none;
            current = end;
            break;
        }
        case 'Z':
            path.closeSubpath();
            // A relative command after the close is measured from the start of the subpath, not
            // from the last point drawn.
            current = start;
            lastKind = ControlKind::none;
            // Numbers after a close would repeat it forever; step over them.
            if (index < tokens.size() && !isCommandToken(tokens[index])) ++index;
            break;
        default:
            ++index;  // an unknown command swallows the token after it, whatever it is
            break;
        }
    }
}

}  // namespace zent::svg
