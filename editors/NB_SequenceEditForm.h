#pragma once

#include "core/NB_Project.h"
#include "editors/NB_ContigRows.h"
#include "editors/NB_EditorParts.h"
#include "editors/NB_TrimMarks.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QScrollBar;
class QTableWidget;

// The sequence viewer: one sample with its ruler, bases, trace and quality scores, a grid of
// details and one of annotations. Both trim ends can be set with the mouse, with undo.
class TSingleSequenceEditForm : public QWidget {
    Q_OBJECT
public:
    // The window opens at the size `preferences` keep and keeps there the size the user gives it.
    TSingleSequenceEditForm(TAssemblyProject& AMyAssemblyProject, int AsID, TProgramPreferences& preferences,
                            QWidget* parent = nullptr);
    ~TSingleSequenceEditForm() override;

    void SetViewPosition();
    void RedrawSequenceTrace();
    void ShowDetails();
    // Shows the sample afresh, at its (possibly new) index.
    void ShowSample(int sample);
    int ShownSample() const { return sequenceID; }
    // Centres the view on a position of the sample.
    void ShowPosition(int position);
    int PositionAtX(int x) const;
    // The text "Copy sequence" puts on the clipboard.
    QString SequenceText() const;
    void CopySequence();
    void Undo();
    void Redo();
    // The undo steps of the window's read, kept by the document.
    TUndoManager& History();

    // Where the view is, for tests; placing the cursor leaves the view where it is.
    int CursorColumn() const { return ActualBasePos; }
    void PlaceCursor(int column) { ActualBasePos = column; }
    int ColumnWidth() const { return Xtick; }

    // The widgets tests drive as a user would.
    struct TWidgets {
        TPaintArea* SequenceImage = nullptr;
        QScrollBar* PositionScrollBar = nullptr;
        QTableWidget *StringGrid1 = nullptr, *AnnotationsStringGrid = nullptr;
        QAction *MnuUndo = nullptr, *MnuRedo = nullptr;
    };
    const TWidgets& Widgets() const { return Ui; }

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    TAssemblyProject& MyAssemblyProject;
    TProgramPreferences& Preferences;
    int sequenceID;
    int ActualBasePos = 1;
    unsigned BasesInView = 1;
    int Xtick = 10;
    TWidgets Ui;
    // After an undo or redo step: the view and the project's followers see the restored trims.
    void ShowRestoredState();
    TSample& Sample() { return MyAssemblyProject.Sample[static_cast<size_t>(sequenceID)]; }
    const TSample& Sample() const { return MyAssemblyProject.Sample[static_cast<size_t>(sequenceID)]; }
    TRowView RowView() const;
    void Paint(QPainter& p);
    void MouseDown(QMouseEvent* e);
    void MouseMove(QMouseEvent* e);
    void MouseUp();
    void ApplyTrimRule(TTrimMark end, int b);
    // One edit of the read: the undo step of its scope, the rule (false: it changed nothing, and
    // no step is kept), the project's followers told.
    void RunEdit(const TEditScope& scope, const std::function<bool()>& rule);
    // Tells the project's followers (the navigator shows the new clear range).
    void TrimsChanged();

    QFont WindowFont;
    bool DoTrimMove = false, Clicked = false;
    bool TrimSnapshotKept = false; // the undo step of a trim drag was kept
    TTrimMark DraggedMark = TTrimMark::None;
    uint32_t TrimChangeStartPos = 0;
    std::unique_ptr<TUndoMenuItem> UndoMenu, RedoMenu;
};
