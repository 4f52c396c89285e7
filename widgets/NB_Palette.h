#pragma once

#include <QColor>
#include <QString>

// The program's fixed colours, in one place. The base colours are the user's own and come from
// the configuration (see BaseColor in NB_Graphics.h).
namespace ampliko::colours {

inline const QColor White{0xFF, 0xFF, 0xFF};
inline const QColor Cream{0xFF, 0xFB, 0xF0};             // empty cells and places without data
inline const QColor Amber{0xFF, 0xBE, 0x00};             // the cursor's outline, contig icons
inline const QColor Yellow{0xFF, 0xFF, 0x00};            // the cursor on a kept base
inline const QColor TrimmedFill{0xEE, 0xEE, 0xEE};       // the cursor on a trimmed base
inline const QColor TrimmedVeil{0xFF, 0xFF, 0xFF, 0xA0}; // laid over the trace of trimmed bases
inline const QColor DarkGreen{0x00, 0x50, 0x00};         // the shell's frames, headings and text
inline const QColor DeepGreen{0x00, 0x28, 0x00};         // where the about box's gradient ends
inline const QColor PaleAmber{0xFF, 0xEF, 0xBF};         // selected text on dark green, hovered rows
inline const QColor HintYellow{0xFF, 0xF7, 0xC6};        // hint boxes
inline const QColor HintShadow{0x00, 0x00, 0x80};
inline const QColor HintHeading{0x00, 0x00, 0x50};
inline const QColor Link{0x00, 0x00, 0xFF};         // hovered tree items
inline const QColor ExpandedMark{0xBE, 0x00, 0x00}; // the tree's open-node sign and drop line
inline const QColor CollapsedMark{0x00, 0x78, 0x00};
inline const QColor ButtonFace{0xDC, 0xDC, 0xDC};
inline const QColor ButtonFrame{0x78, 0x78, 0xFF};
inline const QColor FaintRule{0x96, 0x96, 0x96};
inline const QColor Green{0x00, 0xBE, 0x00};
inline const QColor LightGrey{0xBE, 0xBE, 0xBE};
inline const QColor Shade{0x80, 0x80, 0x80};
inline const QColor TrimGrey{0x78, 0x78, 0x78}; // trim marks and trimmed current bases
inline const QColor PaleGrey{0xC8, 0xC8, 0xC8}; // trimmed letters, original bases of trimmed ends
inline const QColor RuleGrey{0xDC, 0xDC, 0xDC};
inline const QColor DimText{0x5A, 0x5A, 0x5A};
inline const QColor Mismatch{0xFF, 0xCD, 0x17}; // a base that differs from the consensus
inline const QColor ArrowFill{0xE8, 0xE8, 0xE8};
inline const QColor ArrowLine{0xAA, 0xAA, 0xAA};
inline const QColor ReadOnlyCell{0xF0, 0xF0, 0xF0};
inline const QColor TranslationBackground{0xFF, 0xF7, 0xE5};

// Row headers: a gradient from top to bottom.
inline const QColor HeaderTop{0xFF, 0xFF, 0xFF};
inline const QColor HeaderBottom{0xE3, 0xE0, 0xD9};

// Strands: forward blue, reverse red; motif hits as pale bands of the same hue.
inline const QColor ForwardStrand{0x4D, 0x4D, 0xFF};
inline const QColor ReverseStrand{0xFF, 0x4D, 0x4D};
inline const QColor ForwardBand{0xE6, 0xE6, 0xFF};
inline const QColor ReverseBand{0xFF, 0xE6, 0xE6};

// Edited bases in the contig editor's rows.
inline const QColor EditTag{0xEE, 0xF5, 0xFF};
inline const QColor EditTagFrame{0x89, 0xC9, 0xFF};
inline const QColor TrimmedEditTag = RuleGrey;
inline const QColor TrimmedEditTagFrame = PaleGrey;

// A colour as style sheets write it: "rgb(0, 80, 0)".
inline QString Css(const QColor& c) {
    return QString("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace ampliko::colours
