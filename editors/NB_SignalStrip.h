#pragma once

#include <QPoint>

#include <vector>

#include "core/NB_Colors.h"
#include "core/NB_DataObjects.h"
#include "core/NB_Types.h"

#include <QPainter>
#include <QRect>

// What an editor tells the signal strip: the column under the base cursor and the sample's
// trims, length and offset, all counted without the sample's gap columns.
struct TStripView {
    int BasePos = 1;          // column under the base cursor
    unsigned BasesInView = 1; // columns the editor shows
    unsigned LeftTrimPos = 0, RightTrimPos = 0, SeqLen = 0, Offset = 0;
    bool IsRevComp = false;
    int Xtick = 10; // pixels per column
};

namespace ampliko {
// Removes the sample's gap columns in front of the cursor from the editor's position and the
// sample's trims (the signal has scans only for bases as sequenced).
TStripView PrepareStripView(const TSample& sample, int actualBasePos, unsigned basesInView, int xtick);

// Paints the sample's signal into `rect`: four trace curves or a row of flowgram bars, centred on
// the base under the cursor and spanning the editor's columns. Draws nothing outside `rect` and
// leaves the painter as it found it.
void DrawSignal(QPainter& canvas, const QRect& rect, const TDataObject& signal, const TStripView& view,
                const TBaseColorTable& palette);

// Fewer points for the same picture: a run of points in one pixel column keeps its first, its
// lowest, its highest and its last point, and a run along one pixel row keeps its ends.
void DropHiddenPoints(std::vector<QPoint>& line);
} // namespace ampliko
