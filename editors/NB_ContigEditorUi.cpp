/*
 * Builds the widget tree of the contig editor and leaves pointers to its parts in the fields of
 * TContigEditorUi; apart from the painting of the row labels, no behaviour is attached here. Build
 * is the entry: it lays out the form from top to bottom as menu bar, tool panel and a splitter
 * with the read list on the left and the alignment on the right. The steps share the fields, so
 * their order matters: the tool panel dresses actions that the menus created, and the naming at
 * the end needs each named field filled. The pointers do not own anything: layouts and menus hand
 * the objects to Qt's parent tree, which deletes them with the form.
 */
#include "editors/NB_ContigEditorUi.h"

#include "core/NB_Project.h"
#include "editors/NB_ACGTSelector.h"
#include "widgets/NB_Graphics.h"
#include "widgets/NB_Icons.h"
#include "widgets/NB_PaintArea.h"
#include "widgets/NB_Palette.h"
#include "widgets/NB_TreeView.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ampliko;
using namespace ampliko::contigeditor;

namespace colours = ampliko::colours;

namespace {

// A row's name on the header's gradient, right-aligned against the row it names.
TPaintArea* RowLabel(const QString& text, int height, const QString& hint) {
    // The label is created without a parent and belongs to the caller until a layout takes it. The
    // paint function keeps the bare pointer, which holds because the function is stored in the
    // label it points to. The text is drawn rather than set, so the accessible name carries it in
    // full even where the drawing shortens it: at a width of 120 the margins of 4 and 6 leave 110
    // pixels, and a longer name loses its middle.
    auto* label = new TPaintArea;
    label->setFixedHeight(height);
    label->setToolTip(hint);
    label->setAccessibleName(text);
    label->OnPaint = [label, text](QPainter& p) {
        DrawHeaderGradient(p, label->rect());
        p.setPen(colours::DimText);
        const QRect room = label->rect().adjusted(4, 0, -6, 0);
        p.drawText(room, Qt::AlignRight | Qt::AlignVCenter, p.fontMetrics().elidedText(text, Qt::ElideMiddle, room.width()));
    };
    return label;
}

// A null icon gives a button that shows its text; with an icon the text is still set but not
// shown, so callers with a glyph may pass an empty one.
QToolButton* ToolButton(const QIcon& icon, const QString& text, const QString& hint) {
    auto* b = new QToolButton;
    if (!icon.isNull()) b->setIcon(icon);
    b->setText(text);
    b->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    // A click on the button leaves the keyboard focus where it was, so using a tool does not by
    // itself count as leaving the control being edited.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel* GroupCaption(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet("color: " + colours::Css(colours::DarkGreen) + "; font-weight: bold;");
    return l;
}

// A layout whose widgets touch each other and the edges of their host (none: a nested layout).
template <typename Layout> Layout* Flush(QWidget* host = nullptr) {
    // With a host, the constructor also installs the layout on it, so host->layout() returns it
    // from here on. Without one, the layout has no owner until the caller passes it to addLayout.
    auto* layout = new Layout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// The menu owns the action. The mark is set before the action is returned, so nothing the caller
// connects later hears of the starting state; code that depends on it has to read isChecked().
QAction* Switch(QMenu* menu, const QString& caption, bool on) {
    QAction* a = menu->addAction(caption);
    a->setCheckable(true);
    a->setChecked(on);
    return a;
}

} // namespace

// Call it once, on a form that has no layout yet: a widget takes one layout, and
// GeneticCodeActions is appended to, never cleared. The root layout comes first because BuildMenus
// fetches it from the form, and BuildMenus comes before BuildToolPanel because the insert and
// delete buttons there are built around actions from the Column menu. NameObjects must stay last,
// as it follows pointers that all the other steps fill.
void TContigEditorUi::Build(QWidget* form, const TAssemblyProject& settings, const TProgramPreferences& preferences,
                            int traceRowHeight, const std::vector<std::string>& geneticCodes) {
    auto* root = Flush<QVBoxLayout>(form);
    BuildMenus(form, preferences, geneticCodes);
    root->addWidget(BuildToolPanel(settings));
    Splitter = new QSplitter(Qt::Horizontal);
    Splitter->setHandleWidth(4);
    Splitter->setStyleSheet("QSplitter::handle { background: " + colours::Css(colours::Amber) + "; }");
    Splitter->addWidget(BuildLeftPanel(form->font(), traceRowHeight));
    Splitter->addWidget(BuildRightPanel());
    // Pane 1, the alignment, takes up the width when the window is resized, while the read list in
    // pane 0, with a stretch of 0, keeps its own as far as it can.
    Splitter->setStretchFactor(1, 1);
    // The read list keeps the width the user last gave it, across editors and runs.
    Splitter->setSizes({preferences.ContigEditorListWidth, 895});
    root->addWidget(Splitter, 1);
    NameObjects();
}

// Pairs a field with its own name as text: MnuUndo becomes the object name "MnuUndo". Renaming a
// field therefore also renames the object for whoever looks it up by name. The pair type is
// spelled out because the braced list in the loop needs one element type, while the fields are
// actions, buttons, labels and more.
#define AMPLIKO_FIELD(f) std::pair<QObject*, const char*>(f, #f)

// Each pointer is used without a null check, so a field listed here must have been created by one
// of the build steps. The frame switches are missing from the list because the macro would name
// them by the text "MnuFrame[f]"; BuildMenus names them itself.
void TContigEditorUi::NameObjects() {
    for (auto [object, name] : {AMPLIKO_FIELD(MnuUndo),
                                AMPLIKO_FIELD(MnuRedo),
                                AMPLIKO_FIELD(MnuBasePosition),
                                AMPLIKO_FIELD(InsertColumnAction),
                                AMPLIKO_FIELD(DeleteColumnAction),
                                AMPLIKO_FIELD(MnuReAssemble),
                                AMPLIKO_FIELD(MnuRemoveSamples),
                                AMPLIKO_FIELD(MnuAutoLocate),
                                AMPLIKO_FIELD(MnuShowAnnotations),
                                AMPLIKO_FIELD(MnuShowQualityScores),
                                AMPLIKO_FIELD(MnuMajorityRule),
                                AMPLIKO_FIELD(MnuStrict),
                                AMPLIKO_FIELD(MnuQuality),
                                AMPLIKO_FIELD(MnuMixedBases),
                                AMPLIKO_FIELD(MnuAllFrames),
                                AMPLIKO_FIELD(EditorPanel),
                                AMPLIKO_FIELD(EditorPosLabel),
                                AMPLIKO_FIELD(EditorResetBaseSpeedButton),
                                AMPLIKO_FIELD(EditorResetAllSpeedButton),
                                AMPLIKO_FIELD(EditorSetAllSpeedButton),
                                AMPLIKO_FIELD(EditorAcceptAsInConsensusSpeedButton),
                                AMPLIKO_FIELD(ACGTSelector),
                                AMPLIKO_FIELD(ComboBox1),
                                AMPLIKO_FIELD(ReAssembleSpeedButton),
                                AMPLIKO_FIELD(SearchEdit),
                                AMPLIKO_FIELD(PositionLabel),
                                AMPLIKO_FIELD(LeftTopPanel),
                                AMPLIKO_FIELD(Image1),
                                AMPLIKO_FIELD(SequenceNBTreeView),
                                AMPLIKO_FIELD(TraceHeightSlider),
                                AMPLIKO_FIELD(ConsensusPanel),
                                AMPLIKO_FIELD(ASImage),
                                AMPLIKO_FIELD(ScaleImage),
                                AMPLIKO_FIELD(ConsensusImage),
                                AMPLIKO_FIELD(ConsensusQualityImage),
                                AMPLIKO_FIELD(SequenceImage),
                                AMPLIKO_FIELD(EditorShape),
                                AMPLIKO_FIELD(VScrollBar),
                                AMPLIKO_FIELD(PositionScrollBar)})
        object->setObjectName(name);
}

#undef AMPLIKO_FIELD

void TContigEditorUi::BuildMenus(QWidget* form, const TProgramPreferences& preferences,
                                 const std::vector<std::string>& geneticCodes) {
    auto* bar = new QMenuBar(form);
    // The cast is unchecked and relies on Build having installed a QVBoxLayout on the form. As the
    // layout's menu bar, the bar sits above the contents and takes no place among the layout's
    // items, so the tool panel is still item 0.
    static_cast<QVBoxLayout*>(form->layout())->setMenuBar(bar);
    QMenu* edit = bar->addMenu("&Edit");
    // The keys in the captions are plain text. No shortcut is set on these actions here, so
    // changing a caption does not change a key.
    MnuUndo = edit->addAction("Undo (CTRL + Z)");
    MnuUndo->setEnabled(false);
    MnuRedo = edit->addAction("Redo (CTRL + Y)");
    MnuRedo->setEnabled(false);
    QMenu* base = edit->addMenu("Base position");
    // The action that stands for the submenu is kept, not the menu: disabling this one action
    // closes off the three commands below it, which need no switching of their own.
    MnuBasePosition = base->menuAction();
    MnuBasePosition->setEnabled(false);
    ResetBaseAction = base->addAction("Reset to original base");
    AcceptBaseAction = base->addAction("Set as in consensus");
    SetBaseForColumnAction = base->addAction("Set for whole column");
    QMenu* column = edit->addMenu("Column");
    SetColumnAction = column->addAction("Set as in consensus");
    ResetColumnAction = column->addAction("Reset to original bases");
    InsertColumnAction = column->addAction("Insert");
    DeleteColumnAction = column->addAction("Delete");
    QMenu* contig = edit->addMenu("Contig");
    AcceptContigAction = contig->addAction("Set all as in consensus");
    ResetContigAction = contig->addAction("Reset to original bases");
    TurnContigAction = contig->addAction("Translate reverse complementary");
    MnuReAssemble = contig->addAction("Re-assemble");
    MnuReAssemble->setEnabled(false);
    MnuRemoveSamples = edit->addAction("Remove selected sample(s) from contig");
    MnuRemoveSamples->setEnabled(false);
    QMenu* copy = edit->addMenu("Copy");
    CopyConsensusAction = copy->addAction("Copy consensus sequence");
    CopyAlignmentAction = copy->addAction("Copy aligned sequences (no trimm ends)");
    CopyAllAction = copy->addAction("Copy all");

    QMenu* configure = bar->addMenu("&Configure");
    MnuAutoLocate = Switch(configure, "Auto locate next ambiguity (CTRL + L)", true);

    QMenu* view = bar->addMenu("&View");
    // The same switch, so its state is in sight where the other view options are.
    view->addAction(MnuAutoLocate);
    view->addSeparator();
    MnuShowAnnotations = Switch(view, "Show annotations", true);
    MnuShowQualityScores = Switch(view, "Show quality scores", preferences.ContigEditorShowsQuality);
    ConsensusTypeMenu = view->addMenu("Consensus Type");
    // No action group joins the four consensus types, so Qt does not uncheck one when another is
    // checked. They all start unchecked; whoever sets the type has to bring all four marks in
    // line.
    MnuMajorityRule = Switch(ConsensusTypeMenu, "Majority Rule Consensus", false);
    MnuStrict = Switch(ConsensusTypeMenu, "Strict Consensus", false);
    MnuQuality = Switch(ConsensusTypeMenu, "Quality Consensus", false);
    MnuQuality->setToolTip("The base with the largest sum of Phred qualities in each column.");
    MnuMixedBases = Switch(ConsensusTypeMenu, "Mixed Bases Consensus", false);
    MnuMixedBases->setToolTip("The quality consensus, with a two-base code where the traces show a heterozygous base.");
    StatisticsAction = bar->addAction("Statistics");
    view->addSeparator();
    QMenu* aminoAcids = view->addMenu("Amino acids");
    MnuAllFrames = aminoAcids->addAction("&Show all frames");
    // The array counts from 0, captions and object names from 1: MnuFrame[0] reads "Show frame 1"
    // and is named "MnuFrame1". The ampersand makes the digit the menu's access key.
    for (int f = 0; f < 3; ++f) {
        MnuFrame[f] = Switch(aminoAcids, QString("Show frame &%1").arg(f + 1), false);
        MnuFrame[f]->setObjectName(QString("MnuFrame%1").arg(f + 1));
    }
    QMenu* codes = aminoAcids->addMenu("Genetic Code");
    // Actions are kept in the order of the names, so the action at index i stands for
    // geneticCodes[i]. The position is the link between the two, and sorting the menu would break
    // it.
    for (const std::string& name : geneticCodes) GeneticCodeActions.push_back(codes->addAction(QString::fromStdString(name)));
}

QWidget* TContigEditorUi::BuildToolPanel(const TAssemblyProject& settings) {
    auto* panel = new QWidget;
    panel->setFixedHeight(40);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    // Opening the editor panel widens the bar; it must not widen the window (which would move
    // the view and close the panel again).
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    EditorPanel = new QWidget;
    auto* editor = new QHBoxLayout(EditorPanel);
    editor->setContentsMargins(0, 0, 8, 0);
    editor->setSpacing(2);
    EditorPosLabel = new QLabel;
    QFont small = EditorPosLabel->font();
    small.setPixelSize(11);
    EditorPosLabel->setFont(small);
    // On a narrow bar the text breaks after its comma instead of running under the buttons.
    EditorPosLabel->setWordWrap(true);
    // Both limits are measured with the font the label was just given, so they follow a change of
    // its size. The lower one holds the longer half of the text with a five-digit position, the
    // upper one the whole text on one line.
    EditorPosLabel->setMinimumWidth(QFontMetrics(small).horizontalAdvance("TrimPos: 00000"));
    EditorPosLabel->setMaximumWidth(QFontMetrics(small).horizontalAdvance("Pos: 00000, TrimPos: 00000"));
    editor->addWidget(EditorPosLabel);
    EditorResetBaseSpeedButton =
        ToolButton(Glyph(TGlyph::ResetBase, 20), "Reset",
                   "<b>Reset original base</b><br>Sets the original base at the actual position of the sequence.");
    EditorResetAllSpeedButton = ToolButton(Glyph(TGlyph::ResetColumn, 20), "Reset all",
                                           "<b>Reset all</b><br>Reset original base in alignment column (for each sample).");
    EditorSetAllSpeedButton = ToolButton(Glyph(TGlyph::SetColumn, 20), "Set all",
                                         "<b>Set to all</b><br>Set this base in alignment column (for each sample).");
    EditorAcceptAsInConsensusSpeedButton = ToolButton(Glyph(TGlyph::AcceptBase, 20), "Accept",
                                                      "<b>Accept as in consensus</b><br>Accepts the base shown in the consensus "
                                                      "sequence at the actual position of the sequence.");
    for (QToolButton* b :
         {EditorResetBaseSpeedButton, EditorResetAllSpeedButton, EditorSetAllSpeedButton, EditorAcceptAsInConsensusSpeedButton})
        editor->addWidget(b);
    ACGTSelector = new TACGTSelectorControl(settings.BaseColors);
    // Five cells of 14 pixels: the letters are sized by the height.
    ACGTSelector->setFixedSize(72, 18);
    // A plain widget does not paint its palette's window colour unless this is on, so the white
    // set below would have no effect without it.
    ACGTSelector->setAutoFillBackground(true);
    QPalette white = ACGTSelector->palette();
    white.setColor(QPalette::Window, Qt::white);
    ACGTSelector->setPalette(white);
    ACGTSelector->setToolTip(
        "<b>ACGT Selector</b><br>Edit the actual base.<br><b>+ CTRL</b> wobble editing: add/remove base from possible states.");
    editor->addWidget(ACGTSelector);
    // A child that was hidden explicitly stays hidden when its window is shown, so the editor
    // opens without this panel. While hidden it takes no room; since it is the first item of the
    // row, showing it pushes the groups after it to the right.
    EditorPanel->hide();
    row->addWidget(EditorPanel);

    row->addWidget(GroupCaption("  Size"));
    ComboBox1 = new QComboBox;
    // The sizes have a gap, so read the text and not the index: up to 16 the size is the index
    // plus 1, but "18" is at index 16 and "20" at 17. The list cannot be typed into, so
    // setCurrentText selects a size that is in it and would change nothing for one that is not.
    for (int size = 1; size <= 16; ++size) ComboBox1->addItem(QString::number(size));
    ComboBox1->addItems({"18", "20"});
    ComboBox1->setCurrentText("11");
    ComboBox1->setFocusPolicy(Qt::ClickFocus);
    row->addWidget(ComboBox1);

    row->addWidget(GroupCaption("  Edit"));
    TurnButton = ToolButton(Glyph(TGlyph::ReverseComplement, 24), "Rev-Comp",
                            "<b>Reverse-Complement</b><br>Translates the entire contig into reverse-complementary.");
    AcceptAllButton =
        ToolButton(Glyph(TGlyph::AcceptAll, 24), "As consensus",
                   "<b>As in consensus</b><br>Sets all base positions of all samples as shown in the consensus sequence.");
    ResetAllButton = ToolButton(Glyph(TGlyph::ResetAll, 24), "Reset all",
                                "<b>Reset all</b><br>Resets all edited base positions to their original base.");
    auto* insert =
        ToolButton(Glyph(TGlyph::InsertColumn, 24), "Insert col.", "<b>Insert column</b> at actual alignment position");
    auto* remove =
        ToolButton(Glyph(TGlyph::DeleteColumn, 24), "Delete col.", "<b>Delete column</b> at actual alignment position");
    // setDefaultAction replaces the button's text, icon and hint with those of the action, so the
    // glyph has to be on the action or the button would lose it. The Column menu gets the same
    // icon this way. The button's text becomes the menu's "Insert" or "Delete", which stays unseen
    // because the style shows the icon alone.
    InsertColumnAction->setIcon(insert->icon());
    DeleteColumnAction->setIcon(remove->icon());
    // The hints first: a button takes its action's hint (so far only the action's one word).
    InsertColumnAction->setToolTip(insert->toolTip());
    DeleteColumnAction->setToolTip(remove->toolTip());
    insert->setDefaultAction(InsertColumnAction);
    remove->setDefaultAction(DeleteColumnAction);
    // The two buttons follow the enabled state of their actions, so switching the action is enough
    // for menu and tool bar; that is why the buttons need no fields.
    InsertColumnAction->setEnabled(false);
    DeleteColumnAction->setEnabled(false);
    ReAssembleSpeedButton = ToolButton(
        Glyph(TGlyph::Assemble, 24), "Re-assemble",
        "<b>Reassemble</b><br>Assemles the entire contig again.<br>Useful if the sequences were edited or manually re-trimmed.");
    // Unlike the column buttons, this one is not tied to its menu entry. MnuReAssemble starts
    // disabled too, and the two have to be switched together.
    ReAssembleSpeedButton->setEnabled(false);
    for (QToolButton* b : {TurnButton, AcceptAllButton, ResetAllButton, ReAssembleSpeedButton, insert, remove}) row->addWidget(b);

    row->addWidget(GroupCaption("  Jump"));
    const QString hint = "<b>Find %1</b><br>Finds sequence motif<br>+ SHIFT: find motif also in trim ends<br>+ ALT: find "
                         "edited/ambiguous site<br>+ CTRL: find ambiguities";
    // This is the order on the screen, not that of the search modes: FindButtons[1] is previous
    // and FindButtons[2] is next, while the modes listed for FindMotif have next as 1 and previous
    // as 2. An index into FindButtons must be translated before it is used as a mode.
    const std::array<std::pair<TGlyph, const char*>, 4> finds{
        {{TGlyph::FindFirst, "first"}, {TGlyph::FindPrev, "previous"}, {TGlyph::FindNext, "next"}, {TGlyph::FindLast, "last"}}};
    for (size_t i = 0; i < finds.size(); ++i)
        FindButtons[i] = ToolButton(Glyph(finds[i].first, 16), QString(), hint.arg(finds[i].second));
    SearchEdit = new QLineEdit;
    SearchEdit->setFixedWidth(100);
    SearchEdit->setToolTip("<b>Search motif</b><br>Enter sequence and press ENTER or use the search buttons. ");
    // The search field goes in the middle, with first and previous on its left and next and last
    // on its right. The casts give the braced list the single element type it needs.
    for (QWidget* w :
         {static_cast<QWidget*>(FindButtons[0]), static_cast<QWidget*>(FindButtons[1]), static_cast<QWidget*>(SearchEdit),
          static_cast<QWidget*>(FindButtons[2]), static_cast<QWidget*>(FindButtons[3])})
        row->addWidget(w);
    PositionLabel = new QLabel;
    PositionLabel->hide();
    row->addWidget(PositionLabel);
    // The stretch takes the width that is left over, which keeps the groups packed to the left at
    // their own sizes.
    row->addStretch(1);
    return panel;
}

QWidget* TContigEditorUi::BuildLeftPanel(const QFont& font, int traceRowHeight) {
    auto* left = new QWidget;
    left->setMinimumWidth(120);
    auto* column = Flush<QVBoxLayout>(left);
    LeftTopPanel = new QWidget;
    auto* top = new QVBoxLayout(LeftTopPanel);
    top->setContentsMargins(0, 0, 0, 0);
    Image1 = new TPaintArea;
    Image1->setCursor(Qt::CrossCursor);
    Image1->setToolTip("<b>Overview</b><br>Gives an overview of all sequences within this contig.<br>Select the region to show "
                       "with a mouse click.");
    top->addWidget(Image1, 1);
    // The consensus rows are named beside them, as the reads are in the navigator below.
    top->addWidget(RowLabel("Consensus", kConsensusHeight, "<b>Consensus sequence</b><br>The row to the right."));
    top->addWidget(RowLabel("Consensus quality", kConsensusQualityHeight,
                            "<b>Consensus quality</b><br>The Phred value of each consensus base, in the row to the right."));
    column->addWidget(LeftTopPanel);

    SequenceNBTreeView = new TNBTreeView;
    SequenceNBTreeView->setToolTip("<b>Sample navigator</b><br>Show or hide the traces.");
    // The mask clears the check box bit among the six lowest option bits that 63 sets, and the
    // eliding bit is then added. An option defined later in one of those six bits would be on here
    // as well.
    SequenceNBTreeView->Options = (63 & ~TShowCheckBoxes) | TElideCaptionsInTheMiddle;
    SequenceNBTreeView->ImageList = EditorImages();
    SequenceNBTreeView->LeaveNoRoomForScrollBar();
    // The list shows no scroll bar of its own; the vertical bar the user sees is VScrollBar, built
    // in BuildRightPanel.
    SequenceNBTreeView->VerticalScrollBar()->hide();
    SequenceNBTreeView->UseSystemPalette();
    SequenceNBTreeView->setFont(font);
    SequenceNBTreeView->setFocusPolicy(Qt::NoFocus);
    column->addWidget(SequenceNBTreeView, 1);

    auto* tools = new QWidget;
    tools->setFixedHeight(22);
    auto* toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(2, 0, 2, 0);
    CollapseButton =
        ToolButton(Glyph(TGlyph::Collapse, 16), QString(), "<b>Collapse all</b><br>Collapse all sample nodes (hide all traces).");
    ExpandButton =
        ToolButton(Glyph(TGlyph::Expand, 16), QString(), "<b>Expand all</b><br>Expand all sample nodes (show all traces).");
    toolRow->addWidget(CollapseButton);
    toolRow->addWidget(ExpandButton);
    TraceHeightSlider = new QSlider(Qt::Horizontal);
    // The range has to come before the value. A new slider runs from 0 to 99, so a height of 120
    // set first would be cut to 99. Once the range is set, a height outside it is moved to the
    // nearer end.
    TraceHeightSlider->setRange(kLowestTraceRow, kTallestTraceRow);
    TraceHeightSlider->setValue(traceRowHeight);
    TraceHeightSlider->setAccessibleName("Trace height");
    TraceHeightSlider->setToolTip("<b>Trace height</b><br>How tall the trace and quality rows are (also Alt + mouse wheel).");
    toolRow->addWidget(TraceHeightSlider, 1);
    column->addWidget(tools);
    return left;
}

QWidget* TContigEditorUi::BuildRightPanel() {
    auto* right = new QWidget;
    auto* column = Flush<QVBoxLayout>(right);

    ConsensusPanel = new QWidget;
    auto* header = Flush<QHBoxLayout>(ConsensusPanel);
    auto* images = Flush<QVBoxLayout>();
    ASImage = new TPaintArea;
    // With a height of 0 the translation takes no room, which matches the frame switches all
    // starting unchecked. It stays invisible until its height is raised.
    ASImage->setFixedHeight(0);
    ASImage->setToolTip("<b>Aminoacid Translation</b><br>Change the reading frames to show using the 'View' menu.");
    ScaleImage = new TPaintArea;
    ScaleImage->setFixedHeight(kScaleHeight);
    ScaleImage->setToolTip("<b>Scale bar</b><br>Shows base position relative to the consensus sequence.");
    ConsensusImage = new TPaintArea;
    ConsensusImage->setFixedHeight(kConsensusHeight);
    ConsensusImage->setToolTip("<b>Consensus sequence</b><br>Shows the consensus sequence.");
    ConsensusQualityImage = new TPaintArea;
    ConsensusQualityImage->setFixedHeight(kConsensusQualityHeight);
    ConsensusQualityImage->setToolTip("<b>Consensus quality</b><br>Phred quality of each consensus base: the qualities of "
                                      "the reads that agree with it minus those that disagree (at most 93).");
    for (QWidget* w : {ASImage, ScaleImage, ConsensusImage, ConsensusQualityImage}) images->addWidget(w);
    header->addLayout(images, 1);
    // The gap is as wide as the vertical scroll bar next to the reads. With no margins or spacing
    // in either row, the header images and SequenceImage both get the panel's width less
    // kSpacerWidth, so a column has the same x in each. Hiding VScrollBar or changing its width
    // alone would break this.
    header->addSpacing(kSpacerWidth);
    column->addWidget(ConsensusPanel);

    auto* sequences = Flush<QHBoxLayout>();
    SequenceImage = new TPaintArea;
    // The frame is a child of SequenceImage but in no layout, so it lies over the drawing and has
    // to be placed by hand, in that image's coordinates. It lets mouse events through, so a click
    // on the framed base still reaches the image below.
    EditorShape = new QFrame(SequenceImage);
    EditorShape->setStyleSheet("QFrame { border: 2px solid red; background: transparent; }");
    EditorShape->setAttribute(Qt::WA_TransparentForMouseEvents);
    EditorShape->hide();
    VScrollBar = new QScrollBar(Qt::Vertical);
    VScrollBar->setFixedWidth(kSpacerWidth);
    VScrollBar->setFocusPolicy(Qt::NoFocus);
    sequences->addWidget(SequenceImage, 1);
    sequences->addWidget(VScrollBar);
    column->addLayout(sequences, 1);

    auto* bottom = Flush<QHBoxLayout>();
    PositionScrollBar = new QScrollBar(Qt::Horizontal);
    PositionScrollBar->setFixedHeight(22);
    // Columns count from 1, as the cursor's starting column does. Raising the minimum also moves
    // the bar's value from 0 to 1, so it needs no separate start value.
    PositionScrollBar->setMinimum(1);
    PositionScrollBar->setFocusPolicy(Qt::NoFocus);
    // Fills the square where the two scroll bars meet. It has the width of the vertical bar and
    // the height of the horizontal one, so the horizontal bar ends exactly where SequenceImage
    // does.
    auto* corner = new QWidget;
    corner->setFixedSize(kSpacerWidth, 22);
    corner->setAutoFillBackground(true);
    QPalette green = corner->palette();
    green.setColor(QPalette::Window, colours::DarkGreen);
    corner->setPalette(green);
    bottom->addWidget(PositionScrollBar, 1);
    bottom->addWidget(corner);
    column->addLayout(bottom);
    return right;
}
