#pragma once

#include "core/NB_Project.h"
#include "editors/NB_ContigEditorUi.h"
#include "editors/NB_ContigRows.h"
#include "editors/NB_EditorParts.h"
#include "editors/NB_TrimMarks.h"
#include "widgets/NB_TreeModel.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class TUndoManager;

// One contig as a gapped alignment: ruler, consensus, a row per sample with its quality scores
// and trace below, an overview of the whole contig, and the base editing panel. Works directly
// on the project's records.
class TContigEditForm : public QWidget {
    Q_OBJECT
public:
    // The window opens at the size `preferences` keep and keeps there what the user changes of it.
    TContigEditForm(TAssemblyProject& AMyAssemblyProject, int AcID, TProgramPreferences& preferences, QWidget* parent = nullptr);
    ~TContigEditForm() override;

    void RedrawSequences();
    void DrawAllSequences();
    void SetViewPostionInContig();
    void ShowEditorPanel(int AEditSeqID);
    void HideEditorPanel();
    void BuildSampleTree();
    void ComputeContigExtent();
    // The sample whose drawn rows contain y, or -1.
    int SampleAtY(int y) const;
    int SamplePositionAtX(int sample, int x) const;
    // Geometry after a resize or a font change.
    void ComputeGeometry();
    // Moves the cursor to column c (the view follows).
    void MoveCursorTo(int column);
    void SetFontSize(int size);
    void ShowQualityScores(bool on);
    // Height of the trace and quality rows, zoomed with Alt + wheel or the slider.
    void SetTraceRowHeight(int height);
    void CheckConsensusType();
    // Chooses the genetic code of the translation rows (index into GeneticCode).
    void ChooseGeneticCode(int index);
    // Starts afresh after samples moved in the project (the rows are rebuilt, the panel closed).
    void Refresh();
    // Follows the contig to another index (contigs were dissolved or re-sorted).
    void ShowContig(int contig);
    // A motif hit of the search window: the motif in the search field, the cursor on the column
    // in the sample's row.
    void ShowMotifAt(int sample, int column, const QString& motif);

    // Editing: each command is one RunEdit of an engine rule.
    void SetBaseAtPosition(int sample, int column, uint8_t code);
    void SetConsensusType(int type);
    void RebuildConsensus();
    void ResetBase();
    void AcceptAsInConsensus();
    void SetToAll();
    void ResetAllColumn();
    void ResetAllContig();
    void AcceptAllContig();
    void InsertColumn();
    void DeleteColumn();
    void ReverseComplement();
    void RemoveSelectedSamples();
    void ReAssemble();
    void Undo();
    void Redo();
    // The undo steps of the window's contig, kept by the document.
    TUndoManager& History();
    // Ctrl + click on the sequence area, ruler or consensus: a trim end at the pointer.
    void TrimAtPointer(int x, bool leftEnd);

    // Search and jump: modes 0 first, 1 next, 2 previous, 3 last.
    void FindMotif(const QString& motif, int mode, bool inTrimOnly);
    bool JumpToBaseState(int mode, int mask);
    void JumpToColumn(int column);

    // What the editor shows and where, for the registry, the tests and the benchmarks. Placing
    // the cursor or pointer leaves the view where it is, as a click would.
    int ShownContig() const { return contigID; }
    int CursorColumn() const { return ActualBasePos; }
    void PlaceCursor(int column) { ActualBasePos = column; }
    int CursorRow() const { return ActualSample; }
    int PointedSample() const { return MouseHoverOverID; }
    void PointAt(int sample) { MouseHoverOverID = sample; }
    int EditedSample() const { return EditSeqID; }
    int ColumnWidth() const { return Xtick; }
    unsigned ColumnsInView() const { return BasesInView; }
    unsigned ContigWidth() const { return ContigCompleteLenght; }
    int TraceHeight() const { return TraceRowHeight; }
    bool Reassembling() const { return IsCurrentlyReassembling; }

    // The window's widgets, for tests that drive it as a user would.
    const TContigEditorUi& Widgets() const { return Ui; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Keys of the editor's keyboard map are taken before the control with the focus sees them.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TAssemblyProject& MyAssemblyProject;
    TProgramPreferences& Preferences;
    int contigID;
    int ActualBasePos = 1;
    int ActualSample = 0;
    int EditSeqID = -1;
    int MouseHoverOverID = -1;
    int MouseBasePos = 1, MouseSeqID = 0;
    unsigned BasesInView = 1;
    int Xtick = 10;
    unsigned ContigCompleteLenght = 0;
    unsigned ContigSequenesCount = 0;
    bool AllowRedrawing = true;
    bool IsCurrentlyReassembling = false;
    int FramesToShow = 0;
    TGeneticCodeArray GeneticCode;
    TGeneticCode ActualGeneticCode;
    std::string AminoAcid;
    bool DoTrimMove = false, DoLeftTrimChange = false;
    uint32_t TrimChangeStartPos = 0;
    int TraceRowHeight = 60;
    // The samples of the read list's rows when it was last built, to keep open rows open.
    TNBLongWordArray ListedSamples;
    // The decomposed alleles of each listed read with a heterozygous indel, by contig column;
    // made when the list is built.
    std::map<uint32_t, std::map<int64_t, char>> LongerAllele, ShorterAllele;
    // The widgets' behaviour: commands, drawing and input.
    // The two allele rows of a read with a heterozygous indel (none for another), their letters
    // kept for drawing.
    void ListAlleles(uint32_t sample, const std::function<void(const QString&, TNBNodeType)>& addRow);
    void ConnectMenus();
    void ConnectToolBar();
    void ConnectReadList();
    void ConnectRowAreas();
    TContig& Contig() { return MyAssemblyProject.Contig[static_cast<size_t>(contigID)]; }
    const TContig& Contig() const { return MyAssemblyProject.Contig[static_cast<size_t>(contigID)]; }
    TSample& SampleOfRow(int row) { return MyAssemblyProject.Sample[Contig().SeqID[static_cast<size_t>(row)]]; }
    TRowView RowView() const;
    void DrawOverview(QPainter& p);
    void DrawSequenceRows(QPainter& p);
    void OverviewMouseMove(QMouseEvent* e);
    void OverviewMouseUp();
    void SequenceMouseMove(QMouseEvent* e);
    void SequenceMouseUp();
    void EnableReAssembly(bool on);
    enum class TImage { Sequence, Scale, Consensus };
    void AnyImageMouseDown(QMouseEvent* e, TImage image);
    // The editor's keyboard map; false for a key it leaves to the control.
    bool HandleMappedKey(QKeyEvent* event);
    static bool KeyBelongsToControl(QObject* control, const QKeyEvent* event);
    // After an undo or redo step: the view follows the restored project, and the sample rows
    // that were expanded stay so.
    void ShowRestoredState(const std::vector<uint32_t>& expanded);
    std::vector<uint32_t> ExpandedSamples() const;
    void ExpandSampleRows(const std::vector<uint32_t>& samples);
    // Focus went from the editing panel to another control of the window.
    void EditorPanelExit(QWidget* old, QWidget* now);
    void ShowFullNameHint(QEvent* event);
    // A sample row's place among the visible rows of the list, and back.
    int LookupOfRow(int row) const;
    int RowOfLookup(int lookup) const;
    void FindButton(int mode, Qt::KeyboardModifiers modifiers);
    void MoveEditRow(int step);
    void KeyToEditedEnd(int column);
    bool CoversKept(int sample, int column) const;
    uint8_t ConsensusCodeAt(int column) const;
    // What an edit changed: the project's change bits (0: nothing, the rule refused) and whether
    // reads were edited (re-assembly becomes available).
    struct TEditResult {
        unsigned Changed = 0;
        bool Edited = false;
    };
    // How much of the window an edit redraws: the rows as they are, the view (columns came or
    // went), or the rows too (reads turned, removed or re-assembled).
    enum class TEditView { Bases, Columns, Rows };
    // One edit: the undo step of its scope, the rule, then the contig's extent, the project's
    // followers and this window; a rule that changed nothing leaves no step.
    void RunEdit(const TEditScope& scope, const std::function<TEditResult()>& rule, TEditView view);
    // Tells the project's followers what this editor changed.
    void Changed(unsigned what);
    bool TrimSnapshotKept = false; // the undo step of a trim drag was kept
    // The edited read's position under the cursor; 0 where it has none.
    uint32_t EditedPosition() const;
    void SetBaseAs(const std::string& caption, int sample, int column, uint32_t position, uint8_t code);

    TContigEditorUi Ui;
    std::unique_ptr<TUndoMenuItem> UndoMenu, RedoMenu;
    QFont EditorFont;
    TTrimMark HoverMark = TTrimMark::None;
};
