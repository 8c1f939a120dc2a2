/*
 * Draws the editor's toolbar, tree and command icons in code. Each picture is a lambda that paints
 * on a 16-unit grid, and MakeIcons turns the list into icons in the same order, so an image index
 * is the lambda's position in DrawToolBarImages, DrawTreeImages or DrawCommandImages. Shared
 * helpers paint recurring shapes such as a sheet with a folded corner, rows of text lines, books,
 * layers and corner marks, and the lambdas stack them, later shapes over earlier ones. Helpers set
 * the pen, and often the brush, on the shared painter and leave them set for whatever is drawn
 * next in the same lambda.
 */
#include "editor/Images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <cmath>
#include <functional>
#include <initializer_list>

namespace editor {

namespace {

using TDraw = std::function<void(QPainter&)>;

// Every picture is drawn on a 16 x 16 grid and rendered at two sizes.
QIcon MakeIcon(const TDraw& draw) {
    QIcon icon;
    // Both sizes go into one icon, and Qt picks the pixmap nearest the size asked for.
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        // A new QPixmap holds undefined contents, so it is cleared to transparent first.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scaling maps the grid onto the pixmap: at 32 pixels the factor is 2, so a point at (8,
        // 8) lands on (16, 16).
        painter.scale(size / 16.0, size / 16.0);
        draw(painter);
        // The painter is ended before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

std::vector<QIcon> MakeIcons(const std::vector<TDraw>& pictures) {
    std::vector<QIcon> icons;
    icons.reserve(pictures.size());
    for (const TDraw& draw : pictures) icons.push_back(MakeIcon(draw));
    return icons;
}

// The closed outline through the points, in order.
QPainterPath Outline(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    path.closeSubpath();
    return path;
}

const QColor kInk(40, 40, 40);
const QColor kPaper(255, 255, 255);
const QColor kGreen(30, 150, 50);
const QColor kRed(200, 40, 40);
const QColor kBlue(40, 90, 190);
const QColor kYellow(240, 200, 70);

// Round joins and caps give stroke ends and corners a rounded finish; the width is in grid units,
// so it doubles at 32 pixels.
QPen Pen(const QColor& colour, double width = 1.0) {
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

void Sheet(QPainter& p, const QRectF& r) {
    // The top-right corner is cut off diagonally by fold units: for QRectF(2.5, 1.5, 11, 13) the
    // cut runs from (10, 1.5) to (13.5, 5), and the two lines below draw the crease.
    const double fold = 3.5;
    p.setPen(Pen(kInk));
    p.setBrush(kPaper);
    p.drawPath(Outline({r.topLeft(), {r.right() - fold, r.top()}, {r.right(), r.top() + fold}, r.bottomRight(),
                        r.bottomLeft()}));
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

// Lines sit 2.5 units apart, counting down from top: four lines starting at top 5 fall at 5, 7.5,
// 10 and 12.5.
void TextLines(QPainter& p, double left, double top, int count, double width = 7) {
    p.setPen(Pen(QColor(120, 120, 140)));
    for (int i = 0; i < count; ++i) p.drawLine(QPointF(left, top + i * 2.5), QPointF(left + width, top + i * 2.5));
}

// Each arm reaches 2.5 units from the centre, so the mark is 5 units across.
void Plus(QPainter& p, const QPointF& c, const QColor& colour = kGreen) {
    p.setPen(Pen(colour, 2.0));
    p.drawLine(c + QPointF(-2.5, 0), c + QPointF(2.5, 0));
    p.drawLine(c + QPointF(0, -2.5), c + QPointF(0, 2.5));
}

void Cross(QPainter& p, const QPointF& c) {
    p.setPen(Pen(kRed, 2.0));
    p.drawLine(c + QPointF(-2.5, -2.5), c + QPointF(2.5, 2.5));
    p.drawLine(c + QPointF(-2.5, 2.5), c + QPointF(2.5, -2.5));
}

void Book(QPainter& p, const QRectF& r, const QColor& cover) {
    p.setPen(Pen(kInk));
    p.setBrush(cover);
    p.drawRoundedRect(r, 1, 1);
    p.setBrush(kPaper);
    p.drawRect(QRectF(r.left() + 2, r.bottom() - 2, r.width() - 2, 2));
    p.setPen(Pen(kPaper));
    p.drawLine(QPointF(r.left() + 4, r.top() + 3), QPointF(r.right() - 2, r.top() + 3));
}

void Folder(QPainter& p) {
    p.setPen(Pen(QColor(150, 110, 20)));
    p.setBrush(kYellow);
    p.drawPath(Outline({{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {14.5, 5}, {14.5, 13.5}, {1.5, 13.5}}));
    // A lighter front panel is drawn over the back, with its top edge shifted right so that it
    // slants.
    p.setBrush(QColor(250, 225, 120));
    p.drawPath(Outline({{1.5, 13.5}, {3.5, 7.5}, {15.5, 7.5}, {14.5, 13.5}}));
}

void Disk(QPainter& p) {
    p.setPen(Pen(QColor(20, 40, 110)));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
    p.setBrush(kPaper);
    p.drawRect(QRectF(4, 1.5, 8, 5));
    p.setBrush(QColor(200, 200, 210));
    p.drawRect(QRectF(4, 9, 8, 5.5));
}

void Play(QPainter& p) {
    p.setPen(Pen(QColor(10, 90, 30)));
    p.setBrush(kGreen);
    p.drawPath(Outline({{4, 2}, {14, 8}, {4, 14}}));
}

void Scissors(QPainter& p) {
    p.setPen(Pen(kInk, 1.3));
    p.drawLine(QPointF(5, 1.5), QPointF(10, 10));
    p.drawLine(QPointF(11, 1.5), QPointF(6, 10));
    p.setPen(Pen(kRed, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(4.5, 12), 2.5, 2.5);
    p.drawEllipse(QPointF(11.5, 12), 2.5, 2.5);
}

void Copy(QPainter& p) {
    Sheet(p, QRectF(1.5, 1.5, 8, 10));
    Sheet(p, QRectF(6.5, 4.5, 8, 10));
    TextLines(p, 8, 8, 3, 5);
}

void Paste(QPainter& p) {
    p.setPen(Pen(QColor(100, 60, 20)));
    p.setBrush(QColor(190, 140, 80));
    p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12), 1, 1);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(4, 1.5, 5, 2.5));
    Sheet(p, QRectF(6.5, 6.5, 8, 8));
}

void Pencil(QPainter& p) {
    Sheet(p, QRectF(1.5, 1.5, 10, 13));
    TextLines(p, 3.5, 5, 4, 5);
    p.setPen(Pen(QColor(120, 70, 10)));
    p.setBrush(kYellow);
    p.drawPath(Outline({{7, 13}, {8, 10}, {14, 4}, {15, 5}, {9, 11}}));
}

void CommandList(QPainter& p) {
    Sheet(p, QRectF(1.5, 1.5, 10, 13));
    TextLines(p, 3.5, 4.5, 4, 6);
}

void Gear(QPainter& p) {
    p.setPen(Pen(QColor(60, 60, 70)));
    p.setBrush(QColor(150, 150, 165));
    QPainterPath path;
    // Sixteen corners, a sixteenth of a turn apart, alternate between radius 7 and radius 5,
    // giving eight teeth: i = 0 is (15, 8), and i = 1 is about (12.6, 9.9).
    for (int i = 0; i < 16; ++i) {
        const double angle = i * 3.14159265 / 8;
        const double radius = (i % 2 == 0) ? 7 : 5;
        const QPointF point(8 + radius * std::cos(angle), 8 + radius * std::sin(angle));
        if (i == 0) path.moveTo(point); else path.lineTo(point);
    }
    path.closeSubpath();
    p.drawPath(path);
    p.setBrush(kPaper);
    // The white disc drawn last forms the hub hole.
    p.drawEllipse(QPointF(8, 8), 2, 2);
}

void Variable(QPainter& p) {
    p.setPen(Pen(kBlue));
    p.setBrush(QColor(220, 230, 250));
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
    p.setPen(Pen(kBlue, 1.4));
    p.drawLine(QPointF(5, 11), QPointF(11, 5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(5, 6), 1.3, 1.3);
    p.drawEllipse(QPointF(11, 10), 1.3, 1.3);
}

void Layers(QPainter& p) {
    const QColor colours[] = {QColor(90, 140, 220), QColor(120, 190, 120), QColor(240, 190, 90)};
    // The bottom layer is drawn first, then the others at y = 11, 7.5 and 4, so each higher layer
    // covers part of the one below.
    for (int i = 0; i < 3; ++i) {
        const double y = 11 - i * 3.5;
        p.setPen(Pen(kInk));
        p.setBrush(colours[i]);
        p.drawPath(Outline({{1.5, y}, {8, y - 3}, {14.5, y}, {8, y + 3}}));
    }
}

void Palette(QPainter& p) {
    p.setPen(Pen(kInk));
    p.setBrush(QColor(230, 210, 170));
    p.drawEllipse(QRectF(1.5, 2.5, 13, 11));
    const QColor dots[] = {kRed, kGreen, kBlue, kYellow};
    const QPointF at[] = {{5, 6}, {8.5, 5}, {11.5, 7}, {10.5, 10.5}};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(dots[i]);
        p.drawEllipse(at[i], 1.4, 1.4);
    }
}

void Help(QPainter& p) {
    p.setPen(Pen(QColor(20, 50, 130)));
    p.setBrush(kBlue);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Pen(kPaper, 1.8));
    p.setBrush(Qt::NoBrush);
    QPainterPath hook;
    hook.moveTo(5.5, 6);
    // Two curves draw the hook of the question mark, and the point below is its dot.
    hook.cubicTo(5.5, 3, 10.5, 3, 10.5, 6);
    hook.cubicTo(10.5, 8, 8, 8, 8, 10);
    p.drawPath(hook);
    p.drawPoint(QPointF(8, 12.5));
}

}  // namespace

std::vector<QIcon> DrawToolBarImages() {
    // Each entry's position is its image index, so inserting an entry shifts every later icon.
    return MakeIcons({
        [](QPainter& p) { Sheet(p, QRectF(2.5, 1.5, 11, 13)); Plus(p, {12, 12}, QColor(230, 170, 20)); },
        [](QPainter& p) { Folder(p); },
        [](QPainter& p) { Disk(p); },
        [](QPainter& p) { Play(p); },
        [](QPainter& p) { Scissors(p); },
        [](QPainter& p) { Copy(p); },
        [](QPainter& p) { Paste(p); },
        [](QPainter& p) { Pencil(p); },
        [](QPainter& p) {
            // A command list with a green arrow pointing left: the shaft runs from x 15 to x 10,
            // and the head strokes go from (10, 9) to (12, 7) and (12, 11).
            CommandList(p);
            p.setPen(Pen(kGreen, 1.8));
            p.drawLine(QPointF(15, 9), QPointF(10, 9));
            p.drawLine(QPointF(10, 9), QPointF(12, 7));
            p.drawLine(QPointF(10, 9), QPointF(12, 11));
        },
        [](QPainter& p) { CommandList(p); Plus(p, {12, 12}); },
        [](QPainter& p) { CommandList(p); },
        [](QPainter& p) { Book(p, QRectF(2.5, 1.5, 9, 13), kRed); Plus(p, {12.5, 12.5}); },
        [](QPainter& p) { Sheet(p, QRectF(2.5, 1.5, 9, 12)); TextLines(p, 4, 5, 3, 5); Plus(p, {12.5, 12.5}); },
        [](QPainter& p) { Sheet(p, QRectF(2.5, 1.5, 9, 12)); TextLines(p, 4, 5, 3, 5); Cross(p, {12.5, 12.5}); },
        [](QPainter& p) { Gear(p); },
        [](QPainter& p) { Variable(p); },
        [](QPainter& p) { Layers(p); },
        [](QPainter& p) { Palette(p); },
        [](QPainter& p) { Help(p); },
    });
}

std::vector<QIcon> DrawTreeImages() {
    return MakeIcons({
        [](QPainter& p) { Sheet(p, QRectF(2.5, 1.5, 11, 13)); TextLines(p, 4.5, 5, 4, 6); },
        [](QPainter& p) {
            // Two narrow books stand side by side.
            Book(p, QRectF(1.5, 3.5, 6.5, 10), kBlue);
            Book(p, QRectF(8, 3.5, 6.5, 10), kBlue);
        },
        [](QPainter& p) { Book(p, QRectF(3.5, 1.5, 9, 13), kBlue); },
        [](QPainter& p) { Sheet(p, QRectF(3.5, 1.5, 9, 13)); TextLines(p, 5, 5, 4, 5); },
    });
}

namespace {

void Badge(QPainter& p, const QColor& colour) {
    // The outline is the colour darkened and the fill is the colour lightened, so one colour sets
    // a whole badge.
    p.setPen(Pen(colour.darker(150)));
    p.setBrush(colour.lighter(170));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2.5, 2.5);
}

void Diamond(QPainter& p, const QColor& colour) {
    p.setPen(Pen(colour.darker(150)));
    p.setBrush(colour);
    p.drawPath(Outline({{8, 1.5}, {14.5, 8}, {8, 14.5}, {1.5, 8}}));
}

void Arrow(QPainter& p, const QPointF& from, const QPointF& to, const QColor& colour) {
    p.setPen(Pen(colour, 1.8));
    p.drawLine(from, to);
    // The head is built from the unit direction u and its normal n: each stroke goes 3 units back
    // along u and 2.5 sideways. From (3.5, 8) to (12.5, 8), u is (1, 0) and n is (0, 1), so the
    // strokes end at (9.5, 10.5) and (9.5, 5.5).
    const QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    const QPointF u = d / length;
    const QPointF n(-u.y(), u.x());
    p.drawLine(to, to - u * 3 + n * 2.5);
    p.drawLine(to, to - u * 3 - n * 2.5);
}

void Note(QPainter& p) {
    // Two filled note heads with stems, joined by a beam from (7, 3) to (14, 2).
    p.setPen(Pen(kInk, 1.4));
    p.setBrush(kInk);
    p.drawEllipse(QPointF(5, 12), 2.2, 1.7);
    p.drawEllipse(QPointF(12, 10.5), 2.2, 1.7);
    p.drawLine(QPointF(7, 12), QPointF(7, 3));
    p.drawLine(QPointF(14, 10.5), QPointF(14, 2));
    p.drawLine(QPointF(7, 3), QPointF(14, 2));
}

void Picture(QPainter& p) {
    p.setPen(Pen(kInk));
    p.setBrush(QColor(200, 225, 250));
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setBrush(kGreen);
    p.drawPath(Outline({{1.5, 13.5}, {6, 7}, {9, 10.5}, {11, 8.5}, {14.5, 13.5}}));
    p.setBrush(kYellow);
    p.drawEllipse(QPointF(11.5, 5.5), 1.5, 1.5);
}

void Bubble(QPainter& p) {
    p.setPen(Pen(kInk));
    p.setBrush(kPaper);
    QPainterPath path;
    path.addRoundedRect(QRectF(1.5, 2.5, 13, 8.5), 2.5, 2.5);
    QPainterPath tail;
    tail.moveTo(4, 10.5);
    tail.lineTo(3.5, 14);
    tail.lineTo(7.5, 10.5);
    // Uniting the tail with the rounded body gives one outline, so no line is drawn where the tail
    // meets the bubble.
    p.drawPath(path.united(tail));
    TextLines(p, 4, 5, 2, 8);
}

void Speaker(QPainter& p) {
    p.setPen(Pen(kInk));
    p.setBrush(QColor(150, 150, 165));
    p.drawPath(Outline({{1.5, 6}, {4.5, 6}, {8.5, 2.5}, {8.5, 13.5}, {4.5, 10}, {1.5, 10}}));
    p.setBrush(Qt::NoBrush);
    // Arc angles are in sixteenths of a degree: a start of -60° and a span of 120° give two waves
    // facing right, from 60° below the horizontal to 60° above.
    p.drawArc(QRectF(8, 5, 4, 6), -60 * 16, 120 * 16);
    p.drawArc(QRectF(8, 3, 7, 10), -60 * 16, 120 * 16);
}

void Clock(QPainter& p) {
    p.setPen(Pen(kInk));
    p.setBrush(kPaper);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Pen(kInk, 1.5));
    // Hands from the centre: one points up to twelve o'clock, and the shorter one points toward
    // the lower right.
    p.drawLine(QPointF(8, 8), QPointF(8, 4));
    p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
}

void Window(QPainter& p) {
    p.setPen(Pen(kInk));
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setBrush(kBlue);
    p.drawRect(QRectF(1.5, 2.5, 13, 3));
}

void TextField(QPainter& p) {
    p.setPen(Pen(kInk));
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 4.5, 13, 7));
    p.setPen(Pen(kInk, 1.2));
    // A text cursor followed by one line of text.
    p.drawLine(QPointF(4, 6.5), QPointF(4, 9.5));
    TextLines(p, 6, 8, 1, 5);
}

}  // namespace

std::vector<QIcon> DrawCommandImages() {
    // As with the toolbar, each entry's position in the list is its image index.
    return MakeIcons({
        [](QPainter& p) { Badge(p, QColor(150, 150, 150)); p.setPen(Pen(kInk, 1.6)); p.drawPoint(QPointF(8, 8)); },
        [](QPainter& p) { Pencil(p); },
        [](QPainter& p) { Diamond(p, QColor(250, 190, 80)); },
        [](QPainter& p) { Diamond(p, QColor(250, 190, 80)); p.setPen(Pen(kInk, 1.5)); p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8)); },
        [](QPainter& p) { Diamond(p, QColor(200, 150, 60)); Plus(p, {8, 8}, kInk); },
        [](QPainter& p) { Bubble(p); },
        [](QPainter& p) { Picture(p); },
        [](QPainter& p) { Picture(p); Plus(p, {12, 12}, kYellow); },
        [](QPainter& p) { Note(p); },
        [](QPainter& p) { Note(p); Cross(p, {11.5, 11.5}); },
        [](QPainter& p) { Speaker(p); },
        [](QPainter& p) { Variable(p); },
        [](QPainter& p) { Badge(p, kGreen); TextLines(p, 4, 5, 3, 8); },
        [](QPainter& p) { Layers(p); },
        [](QPainter& p) { Window(p); },
        [](QPainter& p) { Layers(p); Plus(p, {12.5, 12.5}); },
        [](QPainter& p) { Layers(p); Cross(p, {12.5, 12.5}); },
        [](QPainter& p) { Picture(p); Cross(p, {12, 12}); },
        [](QPainter& p) { Clock(p); },
        [](QPainter& p) { CommandList(p); Arrow(p, {8, 10}, {15, 10}, kBlue); },
        [](QPainter& p) { Badge(p, kBlue); Arrow(p, {3.5, 8}, {12.5, 8}, kBlue); },
        [](QPainter& p) { Badge(p, kGreen); Arrow(p, {3.5, 11}, {12.5, 5}, kGreen); },
        [](QPainter& p) { Badge(p, kGreen); Arrow(p, {12.5, 8}, {3.5, 8}, kGreen); },
        [](QPainter& p) { TextField(p); },
        [](QPainter& p) { Disk(p); },
        [](QPainter& p) { Gear(p); },
    });
}

}  // namespace editor
