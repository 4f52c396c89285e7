/*
 * Turns the SVG drawings in the program's resources into pixmaps and icons. Callers ask by image
 * number or by TGlyph, and the tables here translate that position into a drawing's name, so the
 * order of the tables is what ties a number to its picture. Pictures are rendered anew on each
 * call.
 */
#include "widgets/NB_Icons.h"

#include <QPainter>
#include <QSvgRenderer>

#include <array>

using namespace ampliko;

namespace {
// Renders one of the drawings compiled into the program; a missing one shows as an empty square
// rather than stopping the window from coming up.
QPixmap RenderDrawing(const char* name, int size) {
    // A new pixmap has undefined content, so it is filled before drawing; the transparent fill is
    // also what remains when the drawing is not valid.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QString(":/icons/%1.svg").arg(name));
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        // Scales the drawing to the whole pixmap, whatever its own size.
        renderer.render(&painter);
    }
    return pixmap;
}

// In the order of the navigator's image numbers.
constexpr std::array<const char*, 11> kNavigatorDrawings = {"nav-contig",
                                                            "nav-unassembled",
                                                            "nav-forward",
                                                            "nav-forward-trimmed",
                                                            "nav-reverse",
                                                            "nav-reverse-trimmed",
                                                            "nav-project-info",
                                                            "nav-reference-forward",
                                                            "nav-reference-forward-trimmed",
                                                            "nav-reference-reverse",
                                                            "nav-reference-reverse-trimmed"};

// In the order of TGlyph.
constexpr std::array<const char*, kGlyphCount> kGlyphDrawings = {
    "new",           "open",         "save",          "trim",
    "assemble",      "search",       "help",          "find-first",
    "find-previous", "find-next",    "find-last",     "collapse",
    "expand",        "dissolve",     "delete",        "reverse-complement",
    "accept-all",    "reset-all",    "insert-column", "delete-column",
    "reset-base",    "reset-column", "set-column",    "accept-base",
    "copy",          "undo"};
} // namespace

std::vector<QPixmap> ampliko::NavigatorImages() {
    std::vector<QPixmap> images;
    for (const char* name : kNavigatorDrawings) images.push_back(RenderDrawing(name, 16));
    return images;
}

// Starts from the navigator's list so that the sample images keep their numbers. Entry 6 is
// exchanged, and the trace image becomes 11 because the list ends at 10; an addition to the
// navigator's table would shift it.
std::vector<QPixmap> ampliko::EditorImages() {
    std::vector<QPixmap> images = NavigatorImages();
    images[6] = RenderDrawing("nav-quality", 16);
    images.push_back(RenderDrawing("nav-trace", 16));
    return images;
}

// The enum value is the index into the table, so a new glyph needs its name at the same position.
QIcon ampliko::Glyph(TGlyph glyph, int size) {
    return QIcon(RenderDrawing(kGlyphDrawings[static_cast<size_t>(glyph)], size));
}

QIcon ampliko::ApplicationIcon() {
    QIcon icon;
    // Several sizes let QIcon pick a near match instead of scaling one picture.
    for (int size : {16, 32, 64, 128}) icon.addPixmap(RenderDrawing("ampliko", size));
    return icon;
}
