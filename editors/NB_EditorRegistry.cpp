#include "editors/NB_EditorRegistry.h"

#include "editors/NB_ContigEditForm.h"
#include "editors/NB_SequenceEditForm.h"
#include "undo/NB_ProjectHistory.h"

namespace {
// The open window that shows `id`, brought to the front, or a new one; null for an index outside
// `count`. Closed windows leave the list.
template <typename Form>
Form* OpenOrRaise(std::vector<QPointer<Form>>& open, int (Form::*shown)() const, int id, size_t count, TAssemblyProject& project,
                  TProgramPreferences& preferences, QWidget* parent) {
    if (id < 0 || static_cast<size_t>(id) >= count) return nullptr;
    std::erase_if(open, [](const QPointer<Form>& f) { return f.isNull(); });
    for (const auto& form : open)
        if ((form.data()->*shown)() == id) {
            form->raise();
            form->activateWindow();
            return form;
        }
    auto* form = new Form(project, id, preferences, parent);
    open.emplace_back(form);
    form->show();
    return form;
}

// Each window follows its item to the index the change moved it to; windows whose item is gone
// close. Windows other than the one that made the change start afresh where their item moved or
// `restart` says the change concerns them all.
template <typename Form, typename Show>
void FollowEach(std::vector<QPointer<Form>>& open, int (Form::*shown)() const, const ampliko::TIndexMap& map, size_t count,
                const void* origin, bool restart, Show show) {
    for (auto& form : open) {
        if (!form) continue;
        const int now = ampliko::MappedIndex(map, (form.data()->*shown)());
        if (now < 0 || static_cast<size_t>(now) >= count) {
            form->close();
            form.clear();
        } else if (form.data() != origin && (restart || now != (form.data()->*shown)())) {
            (form.data()->*show)(now);
        }
    }
    std::erase_if(open, [](const QPointer<Form>& f) { return f.isNull(); });
}
} // namespace

TEditorRegistry::TEditorRegistry(TAssemblyProject& project, TProgramPreferences& preferences, QWidget* parent)
    : Project(project), Preferences(preferences), Parent(parent) {
    // The undo lists follow a change before the windows that show them do.
    ampliko::HistoryOf(Project);
    Subscription = Project.Observers.Subscribe([this](const ampliko::TProjectChange& change) { Follow(change); });
}

TEditorRegistry::~TEditorRegistry() {
    Project.Observers.Unsubscribe(Subscription);
    // The windows use the project, which goes right after the registry: they go first.
    for (const auto& editor : ContigEditors) delete editor.data();
    for (const auto& viewer : SampleViewers) delete viewer.data();
}

TContigEditForm* TEditorRegistry::OpenContig(int contig) {
    return OpenOrRaise(ContigEditors, &TContigEditForm::ShownContig, contig, Project.Contig.size(), Project, Preferences, Parent);
}

TSingleSequenceEditForm* TEditorRegistry::OpenSample(int sample) {
    return OpenOrRaise(SampleViewers, &TSingleSequenceEditForm::ShownSample, sample, Project.Sample.size(), Project, Preferences,
                       Parent);
}

void TEditorRegistry::CloseAll() {
    for (const auto& editor : ContigEditors)
        if (editor) editor->close();
    for (const auto& viewer : SampleViewers)
        if (viewer) viewer->close();
    ContigEditors.clear();
    SampleViewers.clear();
}

void TEditorRegistry::Follow(const ampliko::TProjectChange& change) {
    // Bases and trims changed in one contig concern no other contig's editor; viewers are cheap to redraw.
    const bool contigsMoved = (change.What & (ampliko::chContigs | ampliko::chSamples | ampliko::chSettings)) != 0;
    FollowEach(ContigEditors, &TContigEditForm::ShownContig, change.ContigMap, Project.Contig.size(), change.Origin, contigsMoved,
               &TContigEditForm::ShowContig);
    FollowEach(SampleViewers, &TSingleSequenceEditForm::ShownSample, change.SampleMap, Project.Sample.size(), change.Origin, true,
               &TSingleSequenceEditForm::ShowSample);
    // New colours only need drawing: expanded rows and the editing panel stay as they are.
    if (change.What & ampliko::chDisplay)
        for (const auto& editor : ContigEditors)
            if (editor) editor->RedrawSequences();
}
