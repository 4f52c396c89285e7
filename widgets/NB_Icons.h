#pragma once

#include <QIcon>
#include <QPixmap>

#include <vector>

namespace ampliko {
// The navigator's image list, drawn (resources/icons) in the program's dark green and amber: 0 contig,
// 1 unassembled, 2–5 samples (forward / forward trimmed / reverse / reverse trimmed), 6 project
// information, 7–10 the samples as reference sequences.
std::vector<QPixmap> NavigatorImages();
// The contig editor's row images: the samples as above, 6 quality scores, 11 trace data.
std::vector<QPixmap> EditorImages();
} // namespace ampliko

enum class TGlyph {
    New,
    Open,
    Save,
    Trim,
    Assemble,
    Search,
    Help,
    FindFirst,
    FindPrev,
    FindNext,
    FindLast,
    Collapse,
    Expand,
    Dissolve,
    Delete,
    // The contig editor's commands.
    ReverseComplement,
    AcceptAll,
    ResetAll,
    InsertColumn,
    DeleteColumn,
    ResetBase,
    ResetColumn,
    SetColumn,
    AcceptBase,
    // The sequence viewer's.
    Copy,
    Undo
};
constexpr int kGlyphCount = static_cast<int>(TGlyph::Undo) + 1;
namespace ampliko {
QIcon Glyph(TGlyph glyph, int size);
// The program's icon, as installed for the desktop.
QIcon ApplicationIcon();
} // namespace ampliko
