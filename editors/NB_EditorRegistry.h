#pragma once

#include "core/NB_Project.h"

#include <QPointer>

#include <map>
#include <memory>
#include <vector>

class QWidget;
class TContigEditForm;
class TSingleSequenceEditForm;
class TUndoManager;

// The open editor windows of one project: opens them, brings an open one to the front, closes
// them, and keeps each in step with the project's changes (following its contig or sample to a
// new index, or closing when it is gone). It also keeps the undo history of every contig and
// sample whose window was closed, for the life of the project, numbered as the project is.
class TEditorRegistry {
public:
    TEditorRegistry(TAssemblyProject& project, QWidget* parent);
    ~TEditorRegistry();
    TEditorRegistry(const TEditorRegistry&) = delete;
    TEditorRegistry& operator=(const TEditorRegistry&) = delete;

    TContigEditForm* OpenContig(int contig);
    TSingleSequenceEditForm* OpenSample(int sample);
    // Closes every window and forgets every history (a new project).
    void CloseAll();

private:
    void Follow(const ampliko::TProjectChange& change);

    using THistories = std::map<int, std::unique_ptr<TUndoManager>>;

    TAssemblyProject& Project;
    QWidget* Parent;
    int Subscription;
    std::vector<QPointer<TContigEditForm>> ContigEditors;
    std::vector<QPointer<TSingleSequenceEditForm>> SampleViewers;
    THistories ContigHistories, SampleHistories;
};
