#include "assembly/NB_Consensus.h"
#include "core/NB_DataObjects.h"
#include "core/NB_SeqUtils.h"
#include "editors/NB_ContigEditForm.h"
#include "editors/NB_ContigRows.h"
#include "widgets/NB_TreeView.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace ampliko;

namespace {
// A read of `length` bases with a synthetic trace: twelve scans a base, one peak per base.
TSample TracedRead(uint32_t length, uint32_t offset, uint32_t seed) {
    std::string letters;
    for (uint32_t i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        letters += "ACGT"[(seed >> 16) & 3];
    }
    TSample s;
    s.Name = "read";
    s.SSSeq = EncodeSequence(letters);
    s.QualityScores = std::string(length, char(40));
    s.Offset = offset;
    s.LeftTrim = 1;
    s.RightTrim = length;
    s.ContigID = 1;
    auto trace = std::make_unique<TTraceDataObject>();
    for (auto& lane : trace->ProcTrace) lane.assign(length * 12, 0);
    for (uint32_t i = 0; i < length; ++i) {
        trace->PLOC.push_back(static_cast<uint16_t>(std::min<uint32_t>(i * 12 + 6, 65535)));
        trace->ProcTrace[i % 4][i * 12 + 6] = 1000;
    }
    s.SignalData = std::move(trace);
    return s;
}
} // namespace

// What one view of the contig editor paints: 20 sample rows, their traces and quality rows
// across a 1,200-pixel sequence area.
static void BM_EditorRowsRedraw(benchmark::State& state) {
    const TSample s = TracedRead(800, 0, 7);
    TContig c;
    c.Consensus = std::string(800, char(8));
    c.BaseState.assign(801, 0);
    TRowView v(400, 92, 13, QFont("Sans", 11), DefaultBaseColors());
    QImage image(1200, 20 * (18 + 60 + 60), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&image);
        for (int r = 0; r < 20; ++r) {
            const int y = r * 138;
            DrawSampleRow(p, QRect(0, y, 1200, 18), s, c, v);
            DrawTraceRow(p, QRect(0, y + 18, 1200, 60), s, v);
            DrawQualityRow(p, QRect(0, y + 78, 1200, 60), s, v);
        }
    }
}
BENCHMARK(BM_EditorRowsRedraw)->Unit(benchmark::kMillisecond);

namespace {
// A contig of 1,000 traced reads in a 1,280 x 800 editor, its rows expanded.
struct TLargeContig {
    QTemporaryDir Home;
    TAssemblyProject P{nullptr, Home.path().toStdString()};
    TProgramPreferences Preferences;
    std::unique_ptr<TContigEditForm> Form;
    TLargeContig() {
        TContig c;
        c.Name = "Contig 1";
        for (uint32_t i = 0; i < 1000; ++i) {
            P.Sample.push_back(TracedRead(800, i * 10, i + 1));
            c.SeqID.push_back(i);
        }
        P.Contig.push_back(c);
        P.Contig[0].Consensus = CreateGlobalConsensusSequence(P, 0);
        SetBaseStatesInConsensusSequence(P, 0);
        Form = std::make_unique<TContigEditForm>(P, 0, Preferences);
        Form->resize(1280, 800);
        Form->show();
        Form->Widgets().SequenceNBTreeView->FullExpand();
        Form->MoveCursorTo(400);
        QCoreApplication::processEvents();
    }
};

// Setting one base in a contig of 1,000 reads: the column's consensus is updated in place.
static void BM_EditorSetBase1000Reads(benchmark::State& state) {
    TLargeContig contig;
    uint8_t code = 1;
    for (auto _ : state) {
        contig.Form->SetBaseAtPosition(500, 5400, code);
        code = static_cast<uint8_t>(code == 8 ? 1 : code * 2);
    }
}
BENCHMARK(BM_EditorSetBase1000Reads)->Unit(benchmark::kMicrosecond);

// Scrolls the rows by one screen and paints what is then in view, at a device pixel ratio.
void ScrollByOneScreen(benchmark::State& state, qreal ratio) {
    TLargeContig contig;
    QWidget& rows = *contig.Form->Widgets().SequenceImage;
    QScrollBar& bar = *contig.Form->Widgets().SequenceNBTreeView->VerticalScrollBar();
    QImage image(rows.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    for (auto _ : state) {
        bar.setValue(bar.value() + bar.pageStep() > bar.maximum() ? 0 : bar.value() + bar.pageStep());
        rows.render(&image);
    }
    state.counters["rows"] = static_cast<double>(contig.Form->Widgets().SequenceNBTreeView->VisibleRows().size());
}
} // namespace

// One screen further down a contig of 1,000 reads: every row in view is new.
static void BM_EditorScroll1000Reads(benchmark::State& state) {
    ScrollByOneScreen(state, 1.0);
}
BENCHMARK(BM_EditorScroll1000Reads)->Unit(benchmark::kMillisecond);

// The same on a screen of device pixel ratio 2.
static void BM_EditorScroll1000ReadsRatio2(benchmark::State& state) {
    ScrollByOneScreen(state, 2.0);
}
BENCHMARK(BM_EditorScroll1000ReadsRatio2)->Unit(benchmark::kMillisecond);
