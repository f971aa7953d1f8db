// Draws the 24 kind-button glyphs and writes them as bitmap resources:
// a 40-byte BITMAPINFOHEADER, 256 RGBQUADs and 32 x 32 bytes of 8-bit pixels,
// rows bottom-up, no BITMAPFILEHEADER (2088 bytes, the form a module keeps).
//
//   make_glyphs OUTDIR [--preview FILE.png]
//
// Output must be the same byte for byte on every run and machine, so nothing here
// leans on Qt's blending or gradients, whose rounding may follow the CPU: shapes are
// rasterised without antialiasing at 8x as masks, coloured by our own arithmetic,
// averaged down in integers and mapped to a palette chosen by a fixed procedure.
#include "platform/vcl/Resources.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <numbers>
#include <vector>

namespace {

// kSize is the output glyph's edge and kScale the supersampling factor, so the drawing canvas is
// kHi = 256 pixels square.
constexpr int kSize = 32;
constexpr int kScale = 8;
constexpr int kHi = kSize * kScale;
// All 256 palette entries are always written, even when a picture uses fewer colours.
constexpr int kPaletteSize = 256;

// Pure white is the background (and the colour the button treats as see-through), so
// white inside a picture is drawn a shade off it.
constexpr QRgb kBackground = 0xFFFFFFu;
// kPaper is used for sheets and labels and kInk for white marks on coloured ground. Both stay
// distinct from kBackground after averaging and palette mapping.
constexpr QRgb kPaper = 0xFEFEFEu;
constexpr QRgb kInk = 0xFDFDFDu;

// Packs channels as 0xRRGGBB with a zero alpha byte. Arguments are not clamped, so callers pass 0
// to 255.
QRgb rgb(int r, int g, int b) { return (QRgb(r) << 16) | (QRgb(g) << 8) | QRgb(b); }

// t is clamped, so shades asked for beyond either end keep the end colour. Each channel is rounded
// with lround: mix(0x000000, 0xFFFFFF, 0.5) gives 127.5, rounded to 128, so 0x808080.
QRgb mix(QRgb a, QRgb b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    auto channel = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return rgb(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b)));
}

using Shade = std::function<QRgb(QPointF)>;

Shade solid(QRgb c)
{
    return [c](QPointF) { return c; };
}

// Colour changes from ca at a to cb at b, constant beyond the ends.
Shade linear(QPointF a, QRgb ca, QPointF b, QRgb cb)
{
    // Projects p onto the segment: t = dot(p - a, b - a) / |b - a|². For a = (0, 15) and b = (0,
    // 26), a point at y = 20.5 gets t = 0.5, the midpoint colour.
    return [=](QPointF p) {
        const QPointF d = b - a;
        const double len2 = d.x() * d.x() + d.y() * d.y();
        const double t = ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / len2;
        return mix(ca, cb, t);
    };
}

Shade radial(QPointF c, double r, QRgb inner, QRgb outer)
{
    // t is the distance from c divided by r, so inner is at the centre and outer at distance r and
    // beyond.
    return [=](QPointF p) { return mix(inner, outer, std::hypot(p.x() - c.x(), p.y() - c.y()) / r); };
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath p;
    p.addPolygon(QPolygonF(QList<QPointF>(points)));
    p.closeSubpath();
    return p;
}

QPainterPath rect(double x0, double y0, double x1, double y1)
{
    QPainterPath p;
    p.addRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)));
    return p;
}

QPainterPath roundRect(double x0, double y0, double x1, double y1, double r)
{
    QPainterPath p;
    p.addRoundedRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)), r, r);
    return p;
}

QPainterPath circle(QPointF c, double r)
{
    QPainterPath p;
    p.addEllipse(c, r, r);
    return p;
}

// An open polyline for stroking: the first point starts it and every later point adds a segment.
QPainterPath line(std::initializer_list<QPointF> points)
{
    QPainterPath p;
    bool first = true;
    for (const QPointF& pt : points) {
        if (first)
            p.moveTo(pt);
        else
            p.lineTo(pt);
        first = false;
    }
    return p;
}

// Turns a line into an area that Canvas::fill can paint. simplified() merges overlapping pieces of
// the stroke into one outline without self-intersections, which later unions, intersections and
// edge strokes rely on.
QPainterPath outlineOf(const QPainterPath& path, double width, Qt::PenCapStyle cap = Qt::RoundCap,
                       Qt::PenJoinStyle join = Qt::RoundJoin)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(join);
    return stroker.createStroke(path).simplified();
}

// An arc of the circle (c, r) from angle a0 to a1, degrees counter-clockwise from 3 o'clock.
QPainterPath arc(QPointF c, double r, double a0, double a1)
{
    // arcMoveTo starts the path on the circle, so no line is drawn from the centre. arcTo then
    // sweeps a1 - a0 degrees.
    QPainterPath p;
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    p.arcMoveTo(box, a0);
    p.arcTo(box, a0, a1 - a0);
    return p;
}

QPointF onCircle(QPointF c, double r, double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    // y is subtracted because screen y grows downward, so 90 degrees points up. For example,
    // onCircle((16, 16), 14, -45) is about (25.9, 25.9), towards the lower right.
    return {c.x() + r * std::cos(a), c.y() - r * std::sin(a)};
}

// The 8x canvas one glyph is drawn on, in 32-unit coordinates through a placement
// transform so a shape drawn for the full square can be placed smaller.
class Canvas {
public:
    // Every canvas pixel starts as kBackground, so anything not drawn stays pure white.
    Canvas() : m_pixels(size_t(kHi) * kHi, kBackground) {}

    // The placement stays in force until it is set again, which is why each picture that moves a
    // part resets it with place(QTransform()) afterwards.
    void place(const QTransform& t) { m_place = t; }

    // Draws the path into a mask without antialiasing, then sets every covered canvas pixel to the
    // shade at its centre. Each fill overwrites what is already there, so the order of calls
    // inside a picture is its stacking order.
    void fill(const QPainterPath& path, const Shade& shade)
    {
        QImage mask(kHi, kHi, QImage::Format_Grayscale8);
        mask.fill(0);
        {
            QPainter p(&mask);
            p.setRenderHint(QPainter::Antialiasing, false);
            // QTransform multiplies left to right, so the placement acts first, in 32-unit space,
            // and the 8x scale after it.
            p.setTransform(m_place * QTransform::fromScale(kScale, kScale));
            p.fillPath(path, QColor(255, 255, 255));
        }
        // Canvas pixel centres (x + 0.5) are mapped back into the shape's own, unplaced
        // coordinates. A shade written for the full picture, such as the diskette's 0 to 26
        // gradient, therefore follows the picture when it is moved or scaled.
        const QTransform toLocal = (m_place * QTransform::fromScale(kScale, kScale)).inverted();
        for (int y = 0; y < kHi; ++y) {
            const uchar* row = mask.constScanLine(y);
            for (int x = 0; x < kHi; ++x)
                if (row[x])
                    m_pixels[size_t(y) * kHi + x] = shade(toLocal.map(QPointF(x + 0.5, y + 0.5))) & 0xFFFFFFu;
        }
    }

    void fill(const QPainterPath& path, QRgb c) { fill(path, solid(c)); }

    // A stroke is turned into an outline and filled, so lines go through the same mask and shading
    // as areas.
    void stroke(const QPainterPath& path, double width, const Shade& shade, Qt::PenCapStyle cap = Qt::RoundCap,
                Qt::PenJoinStyle join = Qt::RoundJoin)
    {
        fill(outlineOf(path, width, cap, join), shade);
    }

    void stroke(const QPainterPath& path, double width, QRgb c, Qt::PenCapStyle cap = Qt::RoundCap,
                Qt::PenJoinStyle join = Qt::RoundJoin)
    {
        stroke(path, width, solid(c), cap, join);
    }

    // Filled, then edged by a line of the given width centred on the path.
    void shape(const QPainterPath& path, const Shade& shade, QRgb edge, double width = 1.0)
    {
        // The edge is centred on the path with flat caps and mitre joins, so corners stay sharp.
        // Shapes are given on .5 coordinates so that a 1-unit edge at x.5 covers exactly output
        // column x.
        fill(path, shade);
        stroke(path, width, edge, Qt::FlatCap, Qt::MiterJoin);
    }

    void shape(const QPainterPath& path, QRgb c, QRgb edge, double width = 1.0) { shape(path, solid(c), edge, width); }

    // Box average of each 8 x 8 block, rounded, in integers.
    std::vector<QRgb> reduced() const
    {
        // 64 samples go into each output pixel, and adding n / 2 = 32 before dividing rounds to
        // nearest. Example: 3 samples at red 0 and 61 at 255 sum to 15555, and (15555 + 32) / 64 =
        // 243.
        std::vector<QRgb> out(size_t(kSize) * kSize);
        constexpr int n = kScale * kScale;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                int r = 0, g = 0, b = 0;
                for (int dy = 0; dy < kScale; ++dy)
                    for (int dx = 0; dx < kScale; ++dx) {
                        const QRgb c = m_pixels[size_t(y * kScale + dy) * kHi + x * kScale + dx];
                        r += qRed(c);
                        g += qGreen(c);
                        b += qBlue(c);
                    }
                out[size_t(y) * kSize + x] = rgb((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n);
            }
        return out;
    }

private:
    // Row-major kHi by kHi pixels, each 0xRRGGBB.
    std::vector<QRgb> m_pixels;
    QTransform m_place;
};

// ---------------------------------------------------------------- shared pieces

// Lines of text on a sheet, as short grey strokes.
void textLines(Canvas& c, double x0, double x1, double y0, double y1, double step)
{
    // Every third line (i % 3 == 2) stops at 60% of the width, like the end of a paragraph. The
    // 1e-9 keeps y1 itself when the summed steps land just above it. For example, (5, 18, 9, 24,
    // 3) gives lines at 9, 12, 15, 18, 21 and 24; those at 15 and 24 end at 12.8.
    int i = 0;
    for (double y = y0; y <= y1 + 1e-9; y += step, ++i) {
        const double end = (i % 3 == 2) ? x0 + (x1 - x0) * 0.6 : x1;
        c.fill(rect(x0, y, end, y + 1), rgb(0x9C, 0xA6, 0xB4));
    }
}

// A sheet with its top right corner folded over.
void sheet(Canvas& c, double x0, double y0, double x1, double y1, double fold)
{
    // The page polygon has its top right corner cut off, and the flap triangle drawn after it
    // fills the cut. The page shades from kPaper at the top left to grey at the bottom right.
    const QPainterPath page = polygon({{x0, y0}, {x1 - fold, y0}, {x1, y0 + fold}, {x1, y1}, {x0, y1}});
    c.shape(page, linear({x0, y0}, kPaper, {x1, y1}, rgb(0xE4, 0xE8, 0xEE)), rgb(0x60, 0x66, 0x70));
    const QPainterPath flap = polygon({{x1 - fold, y0}, {x1 - fold, y0 + fold}, {x1, y0 + fold}});
    c.shape(flap, rgb(0xC8, 0xCE, 0xD6), rgb(0x60, 0x66, 0x70));
}

// The 3.5" diskette drawn in a 26-unit square whose top left is the origin.
void diskette(Canvas& c, QRgb body, QRgb bodyDark)
{
    // The diskette uses coordinates 0 to 26, so callers place it with a transform: drawGravar
    // moves it by 3 to span 3 to 29, and others scale it down.
    const QRgb edge = rgb(0x26, 0x28, 0x2E);
    const QPainterPath shell = polygon({{0.5, 0.5}, {22.5, 0.5}, {25.5, 3.5}, {25.5, 25.5}, {0.5, 25.5}});
    c.shape(shell, linear({0, 0}, body, {26, 26}, bodyDark), edge);
    // metal shutter with its window
    c.shape(rect(6.5, 0.5, 19.5, 9.5), linear({6, 0}, rgb(0xF0, 0xF2, 0xF6), {20, 10}, rgb(0xA8, 0xAE, 0xB8)),
            edge);
    c.fill(rect(14, 2, 17, 8), rgb(0x3A, 0x3E, 0x46));
    // label
    c.shape(rect(3.5, 13.5, 22.5, 25.5), kPaper, edge);
    c.fill(rect(6, 16, 20, 17), rgb(0x8C, 0x9C, 0xC8));
    c.fill(rect(6, 19, 20, 20), rgb(0x8C, 0x9C, 0xC8));
    c.fill(rect(6, 22, 15, 23), rgb(0x8C, 0x9C, 0xC8));
}

void greyDiskette(Canvas& c) { diskette(c, rgb(0x9A, 0x9E, 0xA8), rgb(0x5C, 0x60, 0x6A)); }

// A printer with a sheet going in at the back and one coming out in front, in the full square.
void printer(Canvas& c)
{
    // The back sheet is drawn first so the body covers its lower part. The outgoing sheet is drawn
    // after the slot so it appears to come out of it.
    const QRgb edge = rgb(0x2E, 0x32, 0x3A);
    // sheet at the back
    c.shape(rect(8.5, 1.5, 23.5, 13), kPaper, edge);
    textLines(c, 11, 21, 4, 10, 3);
    // body: top face, then front
    c.shape(polygon({{5.5, 11.5}, {26.5, 11.5}, {29.5, 15.5}, {2.5, 15.5}}), rgb(0xD8, 0xDC, 0xE2), edge);
    c.shape(roundRect(2.5, 15.5, 29.5, 25.5, 1.5),
            linear({0, 15}, rgb(0xC4, 0xC8, 0xD0), {0, 26}, rgb(0x7C, 0x82, 0x8C)), edge);
    // paper slot and the sheet coming out of it
    c.fill(rect(6, 19, 26, 21), rgb(0x30, 0x34, 0x3A));
    c.shape(rect(8.5, 20.5, 23.5, 30.5), linear({0, 20}, rgb(0xE8, 0xEA, 0xEE), {0, 30}, kPaper), edge);
    textLines(c, 11, 21, 23, 28, 2.5);
    // power light
    c.fill(rect(25, 17, 28, 18.5), rgb(0x2C, 0xC8, 0x3C));
}

// A magnifying glass: lens centred at c, handle down to the right at the given length.
void magnifier(Canvas& c, QPointF centre, double r, double handle)
{
    // The handle runs from the rim at -45 degrees (down and right). A dark full-length stroke is
    // drawn first, then a lighter flat-capped collar over its start. The glass is filled next so
    // it covers the handle's inner end. A highlight arc between 100 and 170 degrees sits at the
    // upper left, and the rim stroke comes last.
    const QPointF a = onCircle(centre, r + 0.5, -45);
    const QPointF b = onCircle(centre, r + 0.5 + handle, -45);
    c.stroke(line({a, b}), 4.0, rgb(0x3A, 0x26, 0x18));
    c.stroke(line({a, onCircle(centre, r + handle * 0.35, -45)}), 4.0, rgb(0x70, 0x74, 0x7C), Qt::FlatCap);
    const QPainterPath glass = circle(centre, r);
    c.fill(glass, radial(centre - QPointF(r * 0.4, r * 0.4), r * 1.6, rgb(0xF4, 0xFC, 0xFF), rgb(0x8C, 0xC4, 0xE8)));
    c.stroke(arc(centre, r * 0.62, 100, 170), 1.4, kInk);
    c.stroke(glass, 1.8, linear(centre - QPointF(r, r), rgb(0x9C, 0xA0, 0xA8), centre + QPointF(r, r),
                                 rgb(0x34, 0x38, 0x40)));
}

// ---------------------------------------------------------------- the pictures

void drawIncluir(Canvas& c)
{
    // The back of the box is drawn first, then the arrow, then the front faces and flaps, so the
    // arrow's tip disappears into the box.
    const QRgb edge = rgb(0x5A, 0x38, 0x14);
    // inside of the open box and its back flap
    c.shape(polygon({{10.5, 8.5}, {28.5, 8.5}, {30.5, 3.5}, {13.5, 3.5}}), rgb(0xD6, 0xA8, 0x6A), edge);
    c.shape(polygon({{3.5, 14.5}, {10.5, 8.5}, {28.5, 8.5}, {22.5, 14.5}}), rgb(0x6E, 0x46, 0x1E), edge);
    // arrow going in
    const QRgb arrowEdge = rgb(0x0E, 0x5A, 0x18);
    const QPainterPath arrow =
        polygon({{12.5, 0.5}, {19.5, 0.5}, {19.5, 8.5}, {24.5, 8.5}, {16, 17.5}, {7.5, 8.5}, {12.5, 8.5}});
    c.shape(arrow, linear({12, 0}, rgb(0x7C, 0xE0, 0x6C), {20, 16}, rgb(0x18, 0x9A, 0x26)), arrowEdge);
    // front and side faces
    c.shape(polygon({{22.5, 14.5}, {28.5, 8.5}, {28.5, 24.5}, {22.5, 30.5}}), rgb(0xA8, 0x74, 0x38), edge);
    c.shape(rect(3.5, 14.5, 22.5, 30.5), linear({3, 14}, rgb(0xE2, 0xB4, 0x74), {22, 30}, rgb(0xC0, 0x88, 0x46)),
            edge);
    c.fill(rect(4, 20, 22, 21), rgb(0xB0, 0x7C, 0x3E));
    // front flaps folded out
    c.shape(polygon({{3.5, 14.5}, {22.5, 14.5}, {19.5, 19.5}, {0.5, 19.5}}), rgb(0xEC, 0xC4, 0x88), edge);
    c.shape(polygon({{22.5, 14.5}, {28.5, 8.5}, {31.5, 13.5}, {25.5, 19.5}}), rgb(0xCC, 0x98, 0x58), edge);
}

void drawAlterar(Canvas& c)
{
    sheet(c, 2.5, 1.5, 21.5, 29.5, 5);
    textLines(c, 5, 18, 9, 24, 3);
    // what the pencil has written
    QPainterPath scribble;
    scribble.moveTo(5, 27);
    scribble.cubicTo(6.5, 24.5, 7.5, 24.5, 8.5, 27);
    scribble.cubicTo(9.5, 29, 10.5, 27, 11.5, 25.5);
    c.stroke(scribble, 1.2, rgb(0x28, 0x38, 0x78));
    // the pencil, along its axis from eraser (x = 0) to point, then turned into place
    QTransform t;
    t.translate(29.5, 2.5);
    t.rotate(128);
    c.place(t);
    const QRgb edge = rgb(0x30, 0x28, 0x20);
    c.shape(polygon({{0, -2.5}, {3, -2.5}, {3, 2.5}, {0, 2.5}}), rgb(0xF0, 0x8C, 0xA0), edge, 0.8);
    c.shape(polygon({{3, -2.5}, {5.5, -2.5}, {5.5, 2.5}, {3, 2.5}}),
            linear({0, -2.5}, rgb(0xF4, 0xF4, 0xF4), {0, 2.5}, rgb(0x90, 0x94, 0x9C)), edge, 0.8);
    c.shape(polygon({{5.5, -2.5}, {20, -2.5}, {20, 2.5}, {5.5, 2.5}}),
            linear({0, -2.5}, rgb(0xFF, 0xE2, 0x5A), {0, 2.5}, rgb(0xE0, 0x92, 0x10)), edge, 0.8);
    c.fill(rect(5.5, -0.3, 20, 0.3), rgb(0xD0, 0x88, 0x10));
    c.shape(polygon({{20, -2.5}, {25, -0.6}, {25, 0.6}, {20, 2.5}}), rgb(0xF2, 0xCC, 0x98), edge, 0.8);
    c.fill(polygon({{24, -1}, {26.5, 0}, {24, 1}}), rgb(0x30, 0x30, 0x34));
    c.place(QTransform());
}

void drawCancelar(Canvas& c)
{
    // The sign is a ring plus a diagonal bar clipped to the outer circle. They are united and
    // simplified so the fill and the dark edge follow a single contour instead of overlapping
    // outlines.
    const QPointF m(16, 16);
    const QPainterPath outer = circle(m, 14.5);
    const QPainterPath ring = outer.subtracted(circle(m, 10.5));
    const QPainterPath bar = outlineOf(line({onCircle(m, 14, 135), onCircle(m, 14, -45)}), 4.5, Qt::FlatCap)
                                 .intersected(outer);
    const QPainterPath sign = ring.united(bar).simplified();
    c.fill(sign, linear({4, 4}, rgb(0xFF, 0x5A, 0x4A), {28, 28}, rgb(0xC0, 0x06, 0x06)));
    c.stroke(sign, 0.9, rgb(0x7A, 0x00, 0x00));
}

void drawGravar(Canvas& c)
{
    // Moves the 26-unit diskette to the middle of the 32-unit square.
    c.place(QTransform::fromTranslate(3, 3));
    greyDiskette(c);
    c.place(QTransform());
}

// A ball of crumpled paper: a jagged outline whose facets catch the light from the top left.
void crumpledPaper(Canvas& c, QPointF centre, std::initializer_list<double> radii, QRgb light, QRgb dark, QRgb edge)
{
    // Rim points are spaced at equal angles starting from 10 degrees, and the varying radii make
    // the outline jagged.
    std::vector<QPointF> rim;
    const double step = 360.0 / double(radii.size());
    double angle = 10;
    for (double r : radii) {
        rim.push_back(onCircle(centre, r, angle));
        angle += step;
    }
    const QPointF inner = centre + QPointF(0.6, -0.4);
    QPainterPath outline;
    outline.addPolygon(QPolygonF(QList<QPointF>(rim.begin(), rim.end())));
    outline.closeSubpath();
    for (size_t i = 0; i < rim.size(); ++i) {
        const QPointF a = rim[i], b = rim[(i + 1) % rim.size()];
        const QPointF mid = (a + b) / 2 - inner;
        // facing is the cosine between the facet's outward midpoint and the up-left direction (-1,
        // -1) / √2. A facet pointing straight up-left gets facing 1, so shade 0.45 - 0.5 ± 0.2:
        // 0.15 or -0.05, which clamps to 0 (light). Alternating ±0.2 sets neighbouring facets
        // apart.
        const double facing = (-mid.x() - mid.y()) / (std::hypot(mid.x(), mid.y()) * std::numbers::sqrt2);
        const double shade = 0.45 - 0.5 * facing + ((i % 2) ? 0.2 : -0.2);
        c.fill(polygon({inner, a, b}), mix(light, dark, shade));
    }
    // A crease runs from the inner point two thirds of the way to every third rim point. The mix
    // factor 1.1 clamps to the dark colour.
    for (size_t i = 0; i < rim.size(); i += 3)
        c.stroke(line({inner, (inner + rim[i] * 2) / 3}), 0.6, mix(light, dark, 1.1));
    c.stroke(outline, 0.8, edge, Qt::FlatCap, Qt::MiterJoin);
}

void drawExcluir(Canvas& c)
{
    const QRgb edge = rgb(0x30, 0x38, 0x44);
    // crumpled paper sticking out of the basket
    crumpledPaper(c, {10, 8.5}, {6.6, 5.5, 7.0, 5.8, 6.8, 5.4, 7.1, 5.9, 6.7, 5.6}, kPaper, rgb(0xA8, 0xB0, 0xBC),
                  rgb(0x4A, 0x50, 0x5A));
    crumpledPaper(c, {21.5, 7.5}, {5.8, 6.8, 5.5, 6.7, 5.8, 7.0, 5.6, 6.5, 5.7}, rgb(0xFF, 0xF8, 0xDC), rgb(0xC8, 0xB4, 0x78),
                  rgb(0x5A, 0x50, 0x34));
    // basket body, wider at the top, with ribs
    const QPainterPath body = polygon({{4.5, 14.5}, {27.5, 14.5}, {24.5, 30.5}, {7.5, 30.5}});
    c.shape(body, linear({4, 0}, rgb(0xC8, 0xD4, 0xE4), {28, 0}, rgb(0x58, 0x6C, 0x88)), edge);
    for (double x : {10.0, 14.0, 18.0, 22.0}) {
        // The ribs lean towards x = 16 so they follow the body narrowing downwards. For example, x
        // = 10 ends at 16 - 6 * 0.82 = 11.08.
        const double bottom = 16 + (x - 16) * 0.82;
        c.stroke(line({{x, 17}, {bottom, 28.5}}), 1.0, rgb(0x44, 0x52, 0x66), Qt::FlatCap);
    }
    // rim
    c.shape(roundRect(3.5, 13.5, 28.5, 17.5, 1.5), linear({0, 13}, rgb(0xE4, 0xEA, 0xF2), {0, 14}, rgb(0x88, 0x96, 0xAA)),
            edge);
}

// White arrow pointing up on a blue disc, turned by the given angle (clockwise degrees).
void blueDiscArrow(Canvas& c, double turn)
{
    const QPointF m(16, 16);
    c.fill(circle(m, 15), radial({11, 9}, 22, rgb(0x8C, 0xC8, 0xFF), rgb(0x06, 0x2E, 0x9A)));
    c.stroke(circle(m, 14.6), 0.8, rgb(0x04, 0x1E, 0x68));
    // The disc is drawn unturned and the arrow is rotated about the centre. Qt's positive angles
    // turn clockwise on screen, so 90 points right, -90 left and 180 down. The shadow offset is
    // given before the rotation, so it turns with the arrow.
    QTransform t;
    t.translate(16, 16);
    t.rotate(turn);
    t.translate(-16, -16);
    c.place(t);
    const QPainterPath arrow =
        polygon({{16, 5}, {26, 15.5}, {20.5, 15.5}, {20.5, 26}, {11.5, 26}, {11.5, 15.5}, {6, 15.5}});
    c.fill(arrow.translated(0.8, 0.8), rgb(0x05, 0x24, 0x70));
    c.fill(arrow, kInk);
    c.place(QTransform());
}

void drawPrimeiro(Canvas& c) { blueDiscArrow(c, 0); }
void drawAnterior(Canvas& c) { blueDiscArrow(c, -90); }
void drawProximo(Canvas& c) { blueDiscArrow(c, 90); }
void drawUltimo(Canvas& c) { blueDiscArrow(c, 180); }

void drawPesquisar(Canvas& c)
{
    const QRgb edge = rgb(0x30, 0x34, 0x3C);
    // drive: top, side and front faces
    c.shape(polygon({{1.5, 21.5}, {6.5, 16.5}, {30.5, 16.5}, {25.5, 21.5}}), rgb(0xD6, 0xDA, 0xE0), edge);
    c.shape(polygon({{25.5, 21.5}, {30.5, 16.5}, {30.5, 25.5}, {25.5, 30.5}}), rgb(0x74, 0x7A, 0x84), edge);
    c.shape(rect(1.5, 21.5, 25.5, 30.5), linear({0, 21}, rgb(0xB8, 0xBE, 0xC6), {0, 31}, rgb(0x8A, 0x90, 0x9A)), edge);
    c.fill(rect(4, 25, 17, 26), rgb(0x40, 0x44, 0x4C));
    c.fill(rect(20, 24.5, 23, 26.5), rgb(0x30, 0xD0, 0x40));
    magnifier(c, {12.5, 10}, 7.5, 7);
}

// Two arrows chasing each other round a circle.
void drawAtualizar(Canvas& c)
{
    const QPointF m(16, 16);
    const double r = 10.5;
    const QRgb edge = rgb(0x06, 0x2A, 0x80);
    // Two bands of 125 degrees each, starting 180 degrees apart. Each head is a triangle across
    // the band at its end, with the tip 40 degrees further round, and each band's gradient runs
    // from its start to that tip.
    for (double start : {200.0, 20.0}) {
        const double end = start + 125;
        QPainterPath band = outlineOf(arc(m, r, start, end), 4.6, Qt::FlatCap);
        // the head: a triangle across the circle at the end, pointing along it
        const QPointF tip = onCircle(m, r, end + 40);
        const QPointF out = onCircle(m, r + 5.5, end);
        const QPointF in = onCircle(m, r - 5.5, end);
        band = band.united(polygon({out, tip, in})).simplified();
        c.fill(band, linear(onCircle(m, 16, start), rgb(0x30, 0x7C, 0xE8), onCircle(m, 16, end + 40),
                            rgb(0x7C, 0xC0, 0xFF)));
        c.stroke(band, 0.9, edge);
    }
}

// The exit sign over a door: green with a white running figure and arrow.
void exitSign(Canvas& c, double x0, double y0, double x1, double y1)
{
    c.shape(rect(x0, y0, x1, y1), rgb(0x16, 0xA0, 0x40), rgb(0x0A, 0x50, 0x1E));
    const double cy = (y0 + y1) / 2;
    // A running figure (head, legs) and an arrow in kInk, placed relative to the sign's corners so
    // the sign can be moved.
    c.fill(circle({x0 + 3, y0 + 1.7}, 0.9), kInk);
    c.stroke(line({{x0 + 2.2, y1 - 0.8}, {x0 + 3, cy}, {x0 + 4.2, y1 - 0.8}}), 0.9, kInk);
    c.stroke(line({{x0 + 6, cy}, {x1 - 2.3, cy}}), 1.0, kInk, Qt::FlatCap);
    c.fill(polygon({{x1 - 2.8, cy - 1.6}, {x1 - 1, cy}, {x1 - 2.8, cy + 1.6}}), kInk);
}

void greenArrowRight(Canvas& c, double x0, double x1, double y, double half)
{
    // The head's base (neck) is 1.3 × half before the tip, and the shaft is 0.45 × half on each
    // side of y. With x1 = 31.5 and half = 4.5, the neck is at 25.65 and the shaft spans y ±
    // 2.025.
    const double neck = x1 - half * 1.3;
    const QPainterPath arrow = polygon({{x0, y - half * 0.45},
                                        {neck, y - half * 0.45},
                                        {neck, y - half},
                                        {x1, y},
                                        {neck, y + half},
                                        {neck, y + half * 0.45},
                                        {x0, y + half * 0.45}});
    c.shape(arrow, linear({0, y - half}, rgb(0x8A, 0xE8, 0x78), {0, y + half}, rgb(0x16, 0x92, 0x24)),
            rgb(0x0C, 0x50, 0x14), 0.8);
}

QRgb woodAt(QPointF p, QRgb light, QRgb dark)
{
    // grain: soft vertical streaks that wander a little
    const double s = std::sin(p.x() * 2.1 + std::sin(p.y() * 0.45) * 1.3);
    // A sine of x, bent by a slower sine of y, makes wandering streaks, and (x - 4) / 40 darkens
    // the wood from left to right. mix clamps the sum to the two colours.
    return mix(light, dark, 0.35 + 0.3 * s + (p.x() - 4) / 40.0);
}

void drawFechar(Canvas& c)
{
    const QRgb frame = rgb(0x4A, 0x2C, 0x12);
    exitSign(c, 2.5, 0.5, 18.5, 6.5);
    c.shape(rect(2.5, 7.5, 18.5, 31.5), rgb(0x6A, 0x40, 0x1C), frame);
    c.shape(rect(4.5, 9.5, 16.5, 31.5), [](QPointF p) { return woodAt(p, rgb(0xE0, 0x9C, 0x52), rgb(0x9A, 0x5A, 0x22)); },
            frame);
    c.shape(rect(6.5, 11.5, 14.5, 18.5), rgb(0xB8, 0x76, 0x36), rgb(0x7A, 0x48, 0x1A), 0.8);
    c.shape(rect(6.5, 21.5, 14.5, 29.5), rgb(0xB8, 0x76, 0x36), rgb(0x7A, 0x48, 0x1A), 0.8);
    c.fill(circle({14.8, 20}, 1.2), rgb(0xF8, 0xD0, 0x30));
    c.stroke(circle({14.8, 20}, 1.2), 0.5, rgb(0x80, 0x60, 0x10));
    greenArrowRight(c, 20, 31.5, 13, 4.5);
    greenArrowRight(c, 20, 31.5, 24, 4.5);
}

void drawVoltar(Canvas& c)
{
    const QRgb frame = rgb(0x4A, 0x2C, 0x12);
    exitSign(c, 1.5, 0.5, 17.5, 6.5);
    // the doorway, dark, with the door swung open towards us
    c.shape(rect(1.5, 7.5, 17.5, 31.5), rgb(0x6A, 0x40, 0x1C), frame);
    c.fill(rect(3, 9, 16, 31.5), rgb(0x2A, 0x22, 0x1C));
    const QPainterPath leaf = polygon({{3.5, 9.5}, {10.5, 11.5}, {10.5, 31.5}, {3.5, 31.5}});
    c.shape(leaf, [](QPointF p) { return woodAt(p, rgb(0xEC, 0xAC, 0x60), rgb(0xA0, 0x60, 0x26)); }, frame);
    c.fill(circle({9, 21}, 1.0), rgb(0xF8, 0xD0, 0x30));
    greenArrowRight(c, 12, 24, 15, 4.2);
    greenArrowRight(c, 18, 31.5, 25, 4.2);
}

// A rounded square with a shade from a light corner, for the confirm and exit kinds.
void badge(Canvas& c, QRgb light, QRgb dark, QRgb edge)
{
    const QPainterPath square = roundRect(1.5, 1.5, 30.5, 30.5, 4.5);
    c.shape(square, linear({2, 2}, light, {30, 30}, dark), edge);
}

void drawConfirma(Canvas& c)
{
    badge(c, rgb(0x78, 0xDC, 0x6A), rgb(0x10, 0x86, 0x22), rgb(0x0A, 0x52, 0x14));
    // The same tick is stroked twice: first offset and dark as a shadow, then in kInk on top.
    const QPainterPath tick = line({{7.5, 16.5}, {13.5, 22.5}, {24.5, 9.5}});
    c.stroke(tick.translated(0.8, 0.9), 4.6, rgb(0x0A, 0x5A, 0x16), Qt::SquareCap, Qt::MiterJoin);
    c.stroke(tick, 4.6, kInk, Qt::SquareCap, Qt::MiterJoin);
}

void drawSair(Canvas& c)
{
    badge(c, rgb(0xFF, 0x70, 0x5C), rgb(0xBC, 0x10, 0x0C), rgb(0x70, 0x04, 0x04));
    const QPointF m(16, 17);
    // Shadow first, then the unshifted white stroke over it. The arc from 118 to 422 degrees
    // leaves a gap from 62 to 118, centred on the top, where the vertical bar stands.
    for (const QPointF& shift : {QPointF(0.8, 0.9), QPointF(0, 0)}) {
        const QRgb col = shift.isNull() ? kInk : rgb(0x7A, 0x08, 0x06);
        c.stroke(arc(m + shift, 8.5, 118, 422), 3.6, col);
        c.stroke(line({QPointF(16, 5.5) + shift, QPointF(16, 16) + shift}), 3.6, col);
    }
}

void drawImprimir(Canvas& c) { printer(c); }

void drawVisualiza(Canvas& c)
{
    sheet(c, 2.5, 1.5, 21.5, 28.5, 5);
    textLines(c, 5, 18, 9, 24, 3);
    magnifier(c, {18.5, 17.5}, 6.8, 6.5);
}

void drawGrafico(Canvas& c)
{
    const QPointF m(15, 16.5);
    const double r = 13;
    const QRgb edge = rgb(0x22, 0x22, 0x2A);
    struct Slice {
        double from, to;
        QRgb light, dark;
        double lift;
    };
    // Slices go counter-clockwise from their from angle. 310 to 380 sweeps 70 degrees across 0.
    // Only the last slice is lifted: 2.6 units out along its middle angle of 55 degrees, so a
    // shift of about (1.49, -2.13).
    const Slice slices[] = {
        {90, 215, rgb(0x6C, 0xA8, 0xFF), rgb(0x14, 0x4C, 0xC0), 0},
        {215, 310, rgb(0xFF, 0xEC, 0x60), rgb(0xE0, 0xA4, 0x00), 0},
        {310, 380, rgb(0x7C, 0xE6, 0x6A), rgb(0x18, 0x98, 0x26), 0},
        {20, 90, rgb(0xFF, 0x7A, 0x6A), rgb(0xC8, 0x14, 0x10), 2.6},
    };
    for (const Slice& s : slices) {
        const QPointF shift = onCircle({0, 0}, s.lift, (s.from + s.to) / 2);
        const QPointF centre = m + shift;
        QPainterPath wedge;
        wedge.moveTo(centre);
        wedge.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), s.from, s.to - s.from);
        wedge.closeSubpath();
        c.fill(wedge, radial(centre - QPointF(4, 4), 18, s.light, s.dark));
        c.stroke(wedge, 0.9, edge, Qt::FlatCap, Qt::MiterJoin);
    }
}

void drawConfigImpressora(Canvas& c)
{
    // The diskette is shrunk to 0.64, about 16.6 units, at the top left. The printer is then drawn
    // over it, scaled 0.78 by 0.7 and moved to (7, 9.5).
    QTransform disk;
    disk.translate(1, 1);
    disk.scale(0.64, 0.64);
    c.place(disk);
    greyDiskette(c);
    QTransform printerPlace;
    printerPlace.translate(7, 9.5);
    printerPlace.scale(0.78, 0.7);
    c.place(printerPlace);
    printer(c);
    c.place(QTransform());
}

// A digit as a display shows it, segments of 0.6 units in the box.
void sevenSegments(Canvas& c, const QRectF& box, int digit, QRgb colour)
{
    // segments a to g: top, top right, bottom right, bottom, bottom left, top left, middle
    static const char* const lit[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg",
                                        "abcdfg"};
    // digit indexes lit directly, so it must be 0 to 9. Each segment is a bar t = 0.6 thick along
    // one side or through the middle of the box.
    const double t = 0.6, l = box.left(), r = box.right(), top = box.top(), b = box.bottom();
    const double mid = (top + b) / 2;
    for (const char* s = lit[digit]; *s; ++s) {
        switch (*s) {
        case 'a': c.fill(rect(l, top, r, top + t), colour); break;
        case 'b': c.fill(rect(r - t, top, r, mid), colour); break;
        case 'c': c.fill(rect(r - t, mid, r, b), colour); break;
        case 'd': c.fill(rect(l, b - t, r, b), colour); break;
        case 'e': c.fill(rect(l, mid, l + t, b), colour); break;
        case 'f': c.fill(rect(l, top, l + t, mid), colour); break;
        case 'g': c.fill(rect(l, mid - t / 2, r, mid + t / 2), colour); break;
        }
    }
}

void drawCalculadora(Canvas& c)
{
    const QRgb edge = rgb(0x1E, 0x22, 0x2A);
    c.shape(roundRect(4.5, 0.5, 27.5, 31.5, 2.5), linear({4, 0}, rgb(0x7A, 0x84, 0x94), {28, 32}, rgb(0x34, 0x3A, 0x46)),
            edge);
    // display with a number on it
    c.shape(rect(7.5, 3.5, 24.5, 10.5), linear({0, 3}, rgb(0xC8, 0xE8, 0xB4), {0, 11}, rgb(0x96, 0xC0, 0x80)), edge);
    // Three digits 2.4 wide at a 3.8-unit pitch start at x = 12, 15.8 and 19.6.
    double x = 12;
    for (int digit : {1, 2, 8}) {
        sevenSegments(c, QRectF(x, 5, 2.4, 4), digit, rgb(0x20, 0x30, 0x20));
        x += 3.8;
    }
    // keys: 4 x 4, the right column for operations, the last one larger
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            // 3-unit keys at a 4.5-unit pitch; only column 3 is shaded orange.
            const double x = 7.5 + col * 4.5, y = 13.5 + row * 4.5;
            const bool op = col == 3;
            const QRgb light = op ? rgb(0xFF, 0xB0, 0x58) : rgb(0xF4, 0xF6, 0xFA);
            const QRgb dark = op ? rgb(0xD8, 0x6A, 0x10) : rgb(0xB4, 0xBA, 0xC4);
            c.shape(rect(x, y, x + 3, y + 3), linear({x, y}, light, {x + 3, y + 3}, dark), edge, 0.7);
        }
}

void drawCalcFita(Canvas& c)
{
    const QRgb edge = rgb(0x26, 0x2A, 0x32);
    // strip of paper rising from the machine, with a check mark on it
    c.shape(rect(5.5, 1.5, 13.5, 18), linear({5, 0}, kPaper, {14, 0}, rgb(0xE2, 0xE6, 0xEC)), edge);
    for (double y : {4.0, 7.0})
        c.fill(rect(7, y, 12, y + 0.9), rgb(0x9C, 0xA6, 0xB4));
    c.stroke(line({{7, 12.5}, {9, 14.8}, {12.5, 9.8}}), 1.8, rgb(0x10, 0x9A, 0x26), Qt::RoundCap, Qt::MiterJoin);
    // the adding machine, roller on top, keys in front
    c.shape(roundRect(2.5, 16.5, 16.5, 19.5, 1.5), rgb(0x50, 0x56, 0x60), edge);
    c.shape(polygon({{3.5, 19.5}, {15.5, 19.5}, {18.5, 30.5}, {1.5, 30.5}}),
            linear({0, 19}, rgb(0xE8, 0xDC, 0xC0), {0, 31}, rgb(0xA8, 0x98, 0x78)), edge);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
            // Each row is 2 units wider than the one above, following the machine's sloping sides,
            // and is centred on x = 10. For example, row 0 has w = 10.5, starts at 5.15 and has
            // keys 1.625 wide; the last column is red.
            const double w = 10.5 + row * 2;
            const double x = 10 - w / 2 + col * (w / 4) + 0.4, y = 21.2 + row * 3.1;
            c.fill(rect(x, y, x + w / 4 - 1.0, y + 2.0), col == 3 ? rgb(0xD8, 0x40, 0x30) : rgb(0x50, 0x56, 0x60));
        }
    // diskette
    QTransform disk;
    disk.translate(19.5, 18.5);
    // Fits the 26-unit diskette into an 11.5 by 12.5 box at (19.5, 18.5).
    disk.scale(11.5 / 26, 12.5 / 26);
    c.place(disk);
    greyDiskette(c);
    c.place(QTransform());
    // red turning arrow
    const QPointF m(24.5, 8);
    const double r = 5.2;
    // The band covers 270 degrees, from 160 to 430. The head sits at its 160-degree end, with the
    // tip at 118, so the arrow points clockwise.
    QPainterPath band = outlineOf(arc(m, r, 160, 430), 2.6, Qt::FlatCap);
    band = band.united(polygon({onCircle(m, r + 3.4, 160), onCircle(m, r - 3.4, 160), onCircle(m, r, 118)}))
               .simplified();
    c.fill(band, linear({19, 2}, rgb(0xFF, 0x6A, 0x50), {30, 14}, rgb(0xB8, 0x0C, 0x08)));
    c.stroke(band, 0.7, rgb(0x6A, 0x04, 0x02));
}

void drawCD(Canvas& c)
{
    const QPointF m(16, 16);
    // silver with a rainbow sheen that turns with the angle
    const Shade sheen = [m](QPointF p) {
        const double a = std::atan2(p.y() - m.y(), p.x() - m.x());
        const double d = std::hypot(p.x() - m.x(), p.y() - m.y());
        const QRgb base = mix(rgb(0xEE, 0xF0, 0xF4), rgb(0xA8, 0xAE, 0xBA), d / 16);
        // |sin(2a + 0.6)|^6 peaks four times round the disc, giving four narrow coloured streaks.
        // Elsewhere the silver base, darkening with distance, shows through.
        const double band = std::pow(std::abs(std::sin(a * 2 + 0.6)), 6.0);
        // a + π is never negative, so the fmod result stays in [0, 1), as fromHsvF needs. The hue
        // goes twice round the colour wheel per turn and drifts with the radius.
        const double hue = std::fmod((a + std::numbers::pi) / (2 * std::numbers::pi) * 2 + d / 30, 1.0);
        const QColor tint = QColor::fromHsvF(float(hue), 0.55f, 1.0f);
        return mix(base, rgb(tint.red(), tint.green(), tint.blue()), band * 0.75);
    };
    // A ring from the hole (2.6) to the rim (14.8). The hub from 2.6 to 5.5 is then painted over
    // it in flat silver.
    const QPainterPath disc = circle(m, 14.8).subtracted(circle(m, 2.6));
    c.fill(disc, sheen);
    c.fill(circle(m, 5.5).subtracted(circle(m, 2.6)), rgb(0xDC, 0xE4, 0xEC));
    c.stroke(circle(m, 5.5), 0.6, rgb(0x8C, 0x94, 0xA0));
    c.stroke(circle(m, 2.6), 0.8, rgb(0x70, 0x78, 0x84));
    c.stroke(circle(m, 14.8), 0.9, rgb(0x5A, 0x62, 0x70));
}

void drawNovo(Canvas& c) { sheet(c, 5.5, 1.5, 26.5, 30.5, 7); }

// A null draw means the resource reuses the bytes of an earlier glyph instead of being drawn.
struct Glyph {
    const char* name;
    void (*draw)(Canvas&);
};

// In the order of the kinds; EPREVIEW2 is written from EIMPRIMIR2's bytes.
const Glyph kGlyphs[] = {
    {"EINCLUIR2", drawIncluir},       {"EALTERAR2", drawAlterar},
    {"ECANCELAR2", drawCancelar},     {"EGRAVAR2", drawGravar},
    {"EEXCLUIR2", drawExcluir},       {"EPRIMEIRO2", drawPrimeiro},
    {"EANTERIOR2", drawAnterior},     {"EPROXIMO2", drawProximo},
    {"EULTIMO2", drawUltimo},         {"EPESQUISAR2", drawPesquisar},
    {"EATUALIZAR2", drawAtualizar},   {"EFECHAR2", drawFechar},
    {"EVOLTAR2", drawVoltar},         {"ECONFIRMA2", drawConfirma},
    {"ESAIR2", drawSair},             {"EIMPRIMIR2", drawImprimir},
    {"EVISUALIZA2", drawVisualiza},   {"EPREVIEW2", nullptr},
    {"EGRAFICO2", drawGrafico},       {"ECONFIG_IMPRESSORA2", drawConfigImpressora},
    {"ECALCULADORA2", drawCalculadora}, {"ECALC_FITA2", drawCalcFita},
    {"ECD2", drawCD},                 {"ENOVO2", drawNovo},
};

// ---------------------------------------------------------------- palette

struct ColourCount {
    // A distinct colour and the number of pixels that have it.
    QRgb colour;
    int count;
};

// 0 is red, 1 is green, anything else is blue.
int channel(QRgb c, int i) { return i == 0 ? qRed(c) : i == 1 ? qGreen(c) : qBlue(c); }

// Median cut over the weighted colours, into at most `boxes` entries: split the box with
// the widest channel range at its weighted median until there are enough boxes.
std::vector<QRgb> medianCut(std::vector<ColourCount> colours, size_t boxes)
{
    // Starts from one box. widest returns the largest channel range and sets axis, with ties going
    // to the earlier channel. Each round splits the box with the largest range, ties going to the
    // earlier box. The loop stops early when no box of two or more colours remains, so fewer than
    // boxes entries can come back.
    std::vector<std::vector<ColourCount>> parts{std::move(colours)};
    auto widest = [](const std::vector<ColourCount>& part, int& axis) {
        int best = -1;
        for (int i = 0; i < 3; ++i) {
            int lo = 255, hi = 0;
            for (const ColourCount& cc : part) {
                lo = std::min(lo, channel(cc.colour, i));
                hi = std::max(hi, channel(cc.colour, i));
            }
            if (hi - lo > best) {
                best = hi - lo;
                axis = i;
            }
        }
        return best;
    };
    while (parts.size() < boxes) {
        size_t pick = parts.size();
        int pickAxis = 0, pickRange = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            int axis = 0;
            const int range = parts[i].size() > 1 ? widest(parts[i], axis) : 0;
            if (range > pickRange) {
                pick = i;
                pickRange = range;
                pickAxis = axis;
            }
        }
        if (pick == parts.size())
            break;
        std::vector<ColourCount>& part = parts[pick];
        // Sorting by the channel and then by the colour value gives one fixed order for equal
        // channel values, so the split, and with it the file, comes out the same every run.
        std::sort(part.begin(), part.end(), [pickAxis](const ColourCount& a, const ColourCount& b) {
            const int ca = channel(a.colour, pickAxis), cb = channel(b.colour, pickAxis);
            return ca != cb ? ca < cb : a.colour < b.colour;
        });
        long total = 0;
        for (const ColourCount& cc : part)
            total += cc.count;
        long run = 0;
        size_t cut = 1;
        // The cut falls after the first colour at which the running weight reaches half, but never
        // before index 1 or at the end, so both halves have a colour. Counts 5, 1, 1, 1 (total 8)
        // cut at 1: {5} and {1, 1, 1}.
        for (size_t i = 0; i + 1 < part.size(); ++i) {
            run += part[i].count;
            cut = i + 1;
            if (2 * run >= total)
                break;
        }
        std::vector<ColourCount> upper(part.begin() + long(cut), part.end());
        part.resize(cut);
        parts.push_back(std::move(upper));
    }
    std::vector<QRgb> out;
    for (const std::vector<ColourCount>& part : parts) {
        long n = 0, r = 0, g = 0, b = 0;
        for (const ColourCount& cc : part) {
            n += cc.count;
            r += long(qRed(cc.colour)) * cc.count;
            g += long(qGreen(cc.colour)) * cc.count;
            b += long(qBlue(cc.colour)) * cc.count;
        }
        // Each box becomes its count-weighted mean colour, rounded to nearest.
        out.push_back(rgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n)));
    }
    return out;
}

// The palette: every colour of the picture when there are no more than 256; otherwise
// white and the colours of large areas exactly, the rest by median cut. Most used first.
std::vector<QRgb> paletteFor(const std::vector<QRgb>& pixels)
{
    // The std::map visits colours in ascending value, and the stable sort by count keeps that
    // order among equal counts, so the palette order is fixed for a given picture.
    std::map<QRgb, int> counts;
    for (QRgb p : pixels)
        ++counts[p];
    std::vector<ColourCount> all;
    for (const auto& [colour, count] : counts)
        all.push_back({colour, count});
    std::stable_sort(all.begin(), all.end(), [](const ColourCount& a, const ColourCount& b) {
        return a.count > b.count;
    });
    std::vector<QRgb> palette;
    if (all.size() <= size_t(kPaletteSize)) {
        for (const ColourCount& cc : all)
            palette.push_back(cc.colour);
        return palette;
    }
    std::vector<ColourCount> rest;
    for (const ColourCount& cc : all) {
        // Only the first 128 slots go to exact colours (white, or any colour on at least 6
        // pixels). What is left over is reduced by median cut into the remaining slots.
        if ((cc.colour == kBackground || cc.count >= 6) && palette.size() < size_t(kPaletteSize / 2))
            palette.push_back(cc.colour);
        else
            rest.push_back(cc);
    }
    for (QRgb c : medianCut(std::move(rest), kPaletteSize - palette.size()))
        palette.push_back(c);
    return palette;
}

// The squared distance is weighted 3 : 4 : 2 for red, green and blue, and on a tie the lower index
// wins. Example: c = (10, 10, 10) against (12, 10, 9) gives 3 * 4 + 0 + 2 * 1 = 14. An exact match
// gives 0.
int nearest(const std::vector<QRgb>& palette, QRgb c)
{
    int best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
        const long dr = qRed(c) - qRed(palette[i]), dg = qGreen(c) - qGreen(palette[i]),
                   db = qBlue(c) - qBlue(palette[i]);
        const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = int(i);
            bestDistance = d;
        }
    }
    return best;
}

// ---------------------------------------------------------------- bitmap

void put16(QByteArray& out, quint16 v)
{
    // Little-endian, as the bitmap header fields are stored.
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void put32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// 40 header bytes, then 256 × 4 palette bytes, then 32 × 32 one-byte indices.
QByteArray bitmapResource(const std::vector<QRgb>& pixels)
{
    const std::vector<QRgb> palette = paletteFor(pixels);
    QByteArray out;
    put32(out, 40);                   // biSize
    put32(out, kSize);                // biWidth
    put32(out, kSize);                // biHeight: positive, rows bottom-up
    put16(out, 1);                    // biPlanes
    put16(out, 8);                    // biBitCount
    put32(out, 0);                    // biCompression: BI_RGB
    put32(out, kSize * kSize);        // biSizeImage (rows of 32 bytes need no padding)
    put32(out, 0);                    // biXPelsPerMeter
    put32(out, 0);                    // biYPelsPerMeter
    put32(out, kPaletteSize);         // biClrUsed
    put32(out, 0);                    // biClrImportant: all
    for (int i = 0; i < kPaletteSize; ++i) {
        // Unused palette slots are written as black with a zero fourth byte. No pixel maps to
        // them, since nearest only searches the real entries.
        const QRgb c = size_t(i) < palette.size() ? palette[size_t(i)] : 0;
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
        out.append(char(0));
    }
    // Rows go from y = 31 down to 0, because a positive biHeight means the first stored row is the
    // bottom one.
    for (int y = kSize - 1; y >= 0; --y)
        for (int x = 0; x < kSize; ++x)
            out.append(char(nearest(palette, pixels[size_t(y) * kSize + x])));
    return out;
}

// The glyphs side by side at 8x, in table order, then a row of them at 1x, for looking at.
bool writePreview(const std::vector<QByteArray>& resources, const QString& path)
{
    // Each cell is 32 × 8 + 8 = 264 pixels. 24 glyphs make 4 rows, so the 1x strip starts at 4 ×
    // 264 + 8 = 1064, and the image is 1592 wide; the strip's 24 × 36 = 864 pixels fit in that.
    constexpr int zoom = 8, columns = 6, gap = 8;
    const int cell = kSize * zoom + gap;
    const int rows = int((resources.size() + columns - 1) / columns);
    const int stripTop = rows * cell + gap;
    QImage sheet(columns * cell + gap, stripTop + kSize + gap, QImage::Format_RGB32);
    sheet.fill(QColor(0xC0, 0xC4, 0xCC));
    QPainter p(&sheet);
    for (size_t i = 0; i < resources.size(); ++i) {
        // Each glyph is decoded from the bytes just written, not from the canvas. A resource the
        // decoder rejects makes the preview fail.
        const QImage glyph = BitmapFromDib(resources[i]);
        if (glyph.isNull())
            return false;
        const int x = gap + int(i % columns) * cell, y = gap + int(i / columns) * cell;
        p.drawImage(QRect(x, y, kSize * zoom, kSize * zoom), glyph);
        p.drawImage(gap + int(i) * (kSize + 4), stripTop, glyph);
    }
    p.end();
    return sheet.save(path, "PNG");
}

} // namespace

int main(int argc, char** argv)
{
    QString outDir, preview;
    // --preview takes the next argument, and the first argument not starting with -- is the output
    // folder. Anything else exits with 2, including a second folder, an unknown option or a
    // trailing --preview with no file.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == "--preview" && i + 1 < argc)
            preview = QString::fromLocal8Bit(argv[++i]);
        else if (outDir.isEmpty() && !arg.startsWith("--"))
            outDir = arg;
        else {
            std::fprintf(stderr, "make_glyphs: unexpected argument %s\n", argv[i]);
            return 2;
        }
    }
    if (outDir.isEmpty()) {
        std::fprintf(stderr, "usage: make_glyphs OUTDIR [--preview FILE.png]\n");
        return 2;
    }
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "make_glyphs: cannot create %s\n", qPrintable(outDir));
        return 1;
    }

    // Keyed by name so EPREVIEW2 can copy EIMPRIMIR2. at() throws if that name has not been made
    // yet, so EIMPRIMIR2 must come earlier in kGlyphs.
    std::map<QString, QByteArray> made;
    std::vector<QByteArray> inOrder;
    for (const Glyph& g : kGlyphs) {
        QByteArray data;
        if (g.draw) {
            // A new canvas for each glyph, so neither pixels nor a placement carry over from the
            // previous picture.
            Canvas canvas;
            g.draw(canvas);
            data = bitmapResource(canvas.reduced());
        } else {
            data = made.at("EIMPRIMIR2");
        }
        made[g.name] = data;
        inOrder.push_back(data);
        QFile f(QDir(outDir).filePath(QString::fromLatin1(g.name) + ".bmp"));
        // Stops at the first file that fails to open, write in full or flush, leaving the files
        // already written in place.
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.flush()) {
            std::fprintf(stderr, "make_glyphs: cannot write %s: %s\n", qPrintable(f.fileName()),
                         qPrintable(f.errorString()));
            return 1;
        }
    }
    if (!preview.isEmpty() && !writePreview(inOrder, preview)) {
        std::fprintf(stderr, "make_glyphs: cannot write the preview %s\n", qPrintable(preview));
        return 1;
    }
    return 0;
}
