/*
 * Times filling a tree widget and redrawing it once filled. FillNavigator does the filling for
 * both: the build benchmark makes a new tree on each pass, while the redraw benchmark fills one
 * before its timed loop.
 */
#include "widgets/NB_TreeView.h"

#include <QApplication>
#include <benchmark/benchmark.h>

// A navigator of 100,000 nodes (1,000 contigs of 99 samples), filled inside an update bracket.
static void FillNavigator(TNBTreeView& tree) {
    tree.resize(320, 600);
    tree.BeginUpdate();
    for (int c = 0; c < 1000; ++c) {
        const int contig = tree.AddNode(QString("Contig %1").arg(c + 1), -1);
        for (int s = 0; s < 99; ++s) tree.AddNode(QString("Sample %1").arg(s), contig);
    }
    tree.EndUpdate();
}

static void BM_TreeBuild100k(benchmark::State& state) {
    for (auto _ : state) {
        TNBTreeView tree;
        FillNavigator(tree);
        benchmark::DoNotOptimize(tree.Nodes().data());
    }
}
BENCHMARK(BM_TreeBuild100k)->Unit(benchmark::kMillisecond);

// One redraw: only the rows in view are painted.
static void BM_TreeRedraw100k(benchmark::State& state) {
    TNBTreeView tree;
    FillNavigator(tree);
    for (auto _ : state) tree.RePaint();
}
BENCHMARK(BM_TreeRedraw100k)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Qt picks its platform plugin when QApplication is constructed, so the variable must be set
    // before that; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
