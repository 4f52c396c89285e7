#pragma once

#include "core/NB_Colors.h"
#include "core/NB_Types.h"

#include <QFont>
#include <QPainter>
#include <QRect>
#include <QString>

#include <map>

// What the contig editor's rows share: the cursor column, how many columns are shown and how
// wide each is, the editor font, the base palette, the motif searched for and the annotation
// switch. Column c holds position c − Offset of a sample.
struct TRowView {
    TRowView() = default;
    TRowView(int basePos, unsigned inView, int xtick, const QFont& font, const TBaseColorTable& palette)
        : ActualBasePos(basePos), BasesInView(inView), Xtick(xtick), Font(font), Palette(palette) {}
    int ActualBasePos = 1;
    unsigned BasesInView = 1;
    int Xtick = 10;
    QFont Font;
    TBaseColorTable Palette = ampliko::DefaultBaseColors();
    QString SearchText;
    bool ShowAnnotations = true;
};

namespace ampliko {
// The two codes of a sequence byte: the current base (edit nibble) and the base as read.
inline uint8_t CurrentCode(char byte) {
    return static_cast<uint8_t>(static_cast<uint8_t>(byte) >> 4);
}
inline uint8_t OriginalCode(char byte) {
    return static_cast<uint8_t>(static_cast<uint8_t>(byte) & 0x0F);
}

// The letter of a Bit4 code ("-" for a gap).
QChar CodeLetter(int code);

// Each routine draws one row across the full width of `row` on the target, composed off-screen
// and copied in one go. Drawing never changes the project.
void DrawScale(QPainter& target, const QRect& row, const TContig& contig, const TRowView& v);
// The consensus row; positions outside `kept` (the part exports write) are veiled.
void DrawConsensus(QPainter& target, const QRect& row, const TContig& contig, const TRowView& v, const TSpan& kept = {});
void DrawSampleRow(QPainter& target, const QRect& row, const TSample& sample, const TContig& contig, const TRowView& v);
void DrawQualityRow(QPainter& target, const QRect& row, const TSample& sample, const TRowView& v);
// One decomposed allele of a read past its heterozygous indel: its letter at each contig column
// of `letters` (N: the stretch past what was decomposed, drawn grey).
void DrawAlleleRow(QPainter& target, const QRect& row, const TSample& sample, const std::map<int64_t, char>& letters,
                   const TRowView& v);
} // namespace ampliko
// The consensus positions a row considers (first > last when none is in view).
struct TConsensusSpan {
    long long First = 1, Last = 0;
};
namespace ampliko {
TConsensusSpan ConsensusSpanInView(const TContig& contig, const TRowView& v);
// Bars of the consensus quality: `quality` holds the Phred values of the consensus positions
// from `firstPosition` on.
void DrawConsensusQualityRow(QPainter& target, const QRect& row, const TContig& contig, const std::string& quality,
                             long long firstPosition, const TRowView& v);
void DrawTraceRow(QPainter& target, const QRect& row, const TSample& sample, const TRowView& v);
// The amino-acid rows of the shown frames (bits 0–2 of `framesToShow`), one text line each.
void DrawTranslation(QPainter& target, const QRect& area, const TContig& contig, const TRowView& v, int framesToShow,
                     const std::string& aminoAcid);
// The sequence viewer's row: edited bases underlined with the original letter in a small circle,
// slanted trim marks, annotations always shown, no motif marks or mismatch bars.
void DrawViewerSequenceRow(QPainter& target, const QRect& row, const TSample& sample, const TRowView& v);

// The sample's annotations in view, with Pos and Length turned into pixel start and width in a
// sequence area `width` pixels wide.
TAnnotationArray VisibleAnnotations(const TSample& sample, const TRowView& v, int width);
} // namespace ampliko

// Sample positions covered by the matches of a motif (IUPAC letters) in the positions
// startIdx..endIdx: each match as its first and last position, gap columns inside included.
struct TRowMotifMatch {
    int First = 0, Last = 0;
};
namespace ampliko {
std::vector<TRowMotifMatch> FindMotifMatches(const std::string& sequence, const QString& motif, int startIdx, int endIdx);
} // namespace ampliko
