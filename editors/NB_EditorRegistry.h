#pragma once

#include "core/NB_Project.h"

#include <QPointer>

#include <vector>

class QWidget;
class TContigEditForm;
class TSingleSequenceEditForm;

// The open editor windows of one project: opens them, brings an open one to the front, closes
// them, and keeps each in step with the project's changes (following its contig or sample to a
// new index, or closing when it is gone). Their undo steps are the document's (TProjectHistory):
// a window closed and opened again shows them again.
class TEditorRegistry {
public:
    // The editors open at the sizes `preferences` keep, and keep there what the user changes.
    TEditorRegistry(TAssemblyProject& project, TProgramPreferences& preferences, QWidget* parent);
    ~TEditorRegistry();
    TEditorRegistry(const TEditorRegistry&) = delete;
    TEditorRegistry& operator=(const TEditorRegistry&) = delete;

    TContigEditForm* OpenContig(int contig);
    TSingleSequenceEditForm* OpenSample(int sample);
    // Closes every window (a new project).
    void CloseAll();

private:
    void Follow(const ampliko::TProjectChange& change);

    TAssemblyProject& Project;
    TProgramPreferences& Preferences;
    QWidget* Parent;
    int Subscription;
    std::vector<QPointer<TContigEditForm>> ContigEditors;
    std::vector<QPointer<TSingleSequenceEditForm>> SampleViewers;
};
