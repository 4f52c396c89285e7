/*
 * Creates the main window's actions, menus and navigator widgets and leaves pointers to them in
 * the struct's fields, without connecting any signal. Build makes the tool bar first, because the
 * Selection menu reuses two of its actions, then the menus, then the panel that becomes the
 * central widget. Qt's parent tree under the window owns what is made here, so the fields are
 * plain pointers that must not be deleted and are valid only while the window lives.
 */
#include "app/NB_MainWindowUi.h"

#include "assembly/NB_Consensus.h"
#include "commands/NB_ExportTable.h"
#include "widgets/NB_Icons.h"
#include "widgets/NB_Palette.h"
#include "widgets/NB_TreeView.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <string_view>

using namespace ampliko;
namespace colours = ampliko::colours;

namespace {

// The button is made without a parent; it gets one, and with it an owner, when the layout it is
// added to is installed on a widget.
QToolButton* SmallButton(TGlyph glyph, const QString& hint) {
    auto* b = new QToolButton;
    b->setIcon(Glyph(glyph, 16));
    b->setAutoRaise(true);
    b->setToolTip(hint);
    b->setFixedSize(22, 22);
    return b;
}

// A small button that triggers `action`, which takes the button's icon and hint.
QToolButton* ActionButton(QWidget* owner, QAction*& action, TGlyph glyph, const QString& hint) {
    // setDefaultAction makes the button mirror the action: a click triggers it, and disabling the
    // action disables the button. The action belongs to `owner` rather than to the button, and the
    // caller's pointer is set through the reference.
    QToolButton* b = SmallButton(glyph, hint);
    action = new QAction(Glyph(glyph, 16), QString(), owner);
    action->setToolTip(hint);
    b->setDefaultAction(action);
    return b;
}
} // namespace

void TMainWindowUi::Build(QMainWindow& window) {
    BuildToolBar(window);
    BuildMenus(window);
    window.setCentralWidget(BuildNavigatorPanel(&window));
}

void TMainWindowUi::BuildToolBar(QMainWindow& window) {
    auto* bar = new QToolBar(&window);
    bar->setMovable(false);
    bar->setIconSize(QSize(32, 32));
    bar->setFixedHeight(40);
    // The actions start with an empty text, so the tool tip has to be set explicitly. It also
    // stays as it is when BuildMenus later gives Trim and Assemble a text.
    auto button = [&](TGlyph glyph, const QString& hint) {
        QAction* a = bar->addAction(Glyph(glyph, 32), QString());
        a->setToolTip(hint);
        return a;
    };
    NewAction = button(TGlyph::New, "<b>New</b><br>New project.");
    OpenAction = button(TGlyph::Open, "<b>Load</b><br>Reads any supported file format.");
    SaveAction = button(TGlyph::Save, "<b>Save</b><br>Saves the entire project (XML format)");
    bar->addSeparator();
    TrimAction = button(TGlyph::Trim, "<b>Trim/Untrim</b><br>Click to trim or un-trim the selected sample sequences.");
    AssembleAction =
        button(TGlyph::Assemble, "<b>Assemble!</b><br>Assemble the selected samples. Obtain better results after trimming.");
    bar->addSeparator();
    SearchAction =
        button(TGlyph::Search, "<b>Search</b><br>Finds motifs in all samples and allows to navigate to their positions.");
    // Search starts disabled, so a click does nothing until the action is enabled through
    // SearchAction.
    SearchAction->setEnabled(false);
    bar->addSeparator();
    HelpAction = button(TGlyph::Help, "<b>Help</b>Show the help file.");
    window.addToolBar(bar);
}

void TMainWindowUi::BuildMenus(QMainWindow& window) {
    // Every menu and item has a mnemonic: Alt and a letter reach all of them.
    QMenu* project = window.menuBar()->addMenu("&Project");
    NewMenuAction = project->addAction(Glyph(TGlyph::New, 16), "&New");
    NewMenuAction->setShortcut(QKeySequence::New);
    OpenMenuAction = project->addAction(Glyph(TGlyph::Open, 16), "&Open");
    OpenMenuAction->setShortcut(QKeySequence::Open);
    SaveMenuAction = project->addAction(Glyph(TGlyph::Save, 16), "&Save");
    SaveMenuAction->setShortcut(QKeySequence::Save);
    RecentMenu = project->addMenu("&Recent projects");
    ConfigurationAction = project->addAction("&Configuration");
    ExitAction = project->addAction("E&xit");
    ExitAction->setShortcut(QKeySequence::Quit);
    EditMenu = window.menuBar()->addMenu("&Edit");
    PasteAction = EditMenu->addAction("&Paste as new sequence(s)");
    SelectionMenu = window.menuBar()->addMenu("&Selection");
    DefineReferenceAction = SelectionMenu->addAction("&Define reference sequence (guide)");
    UndefineReferenceAction = SelectionMenu->addAction("&Undefine reference sequence (guide)");
    LoadReferenceAction = SelectionMenu->addAction("&Load reference sequence ...");
    VariantsAction = SelectionMenu->addAction("&Variants against the reference ...");
    SpecimensAction = SelectionMenu->addAction("S&pecimens table and report ...");
    GenomeEditingAction = SelectionMenu->addAction("&Genome editing ...");
    // The same QAction objects sit in the tool bar and in this menu, so enabling, disabling or
    // connecting one counts for both places. They are null until BuildToolBar has run. The tool
    // bar owns them, so removing it for good would take these two menu items away as well.
    SelectionMenu->addAction(TrimAction);
    TrimAction->setText("&Trim");
    SelectionMenu->addAction(AssembleAction);
    AssembleAction->setText("&Assemble");
    ExportMenu = SelectionMenu->addMenu("E&xport (FASTA) ...");
    // Position i in ExportActions stands for entry i of the table, so nothing else may be pushed
    // into the vector. Running Build a second time would append the entries again and break that
    // match.
    for (const ampliko::TExport& e : ampliko::ExportTable())
        ExportActions.push_back(ExportMenu->addAction(QString::fromUtf8(e.Caption)));
    // This submenu follows the table's entries in the Export menu but is not part of
    // ExportActions.
    ConsensusEndsMenu = ExportMenu->addMenu("Consensus &ends");
    BuildConsensusEndsMenu();
    QMenu* help = window.menuBar()->addMenu("&Help");
    ManualAction = help->addAction("&Manual");
    MnuShowHelpHints = help->addAction("Show &hints");
    MnuShowHelpHints->setCheckable(true);
    MnuShowHelpHints->setChecked(true);
}

// The group is exclusive, which is QActionGroup's default, so checking one item unchecks the one
// before. No item is checked here, so the initial choice has to be set from outside. Needs
// ConsensusEndsMenu to exist, as it is both the group's parent and the place the items go.
void TMainWindowUi::BuildConsensusEndsMenu() {
    ConsensusEndsGroup = new QActionGroup(ConsensusEndsMenu);
    auto add = [&](const QString& text, TConsensusEndsKind kind) {
        QAction* a = ConsensusEndsMenu->addAction(text);
        a->setCheckable(true);
        // The kind is stored as an int, so whoever reads the action's data has to cast it back to
        // TConsensusEndsKind.
        a->setData(static_cast<int>(kind));
        ConsensusEndsGroup->addAction(a);
        return a;
    };
    add("All columns", TConsensusEndsKind::All);
    add("Columns read at least twice", TConsensusEndsKind::Depth2);
    add("Columns read on both strands", TConsensusEndsKind::BothStrands);
    // Only this item also gets a field of its own; the other three are found through the group and
    // told apart by their data.
    ConsensusQualityAction = add("Columns of consensus quality at least ...", TConsensusEndsKind::Quality);
}

QWidget* TMainWindowUi::BuildNavigatorPanel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    // A plain child widget does not paint its own background by default, so without this the cream
    // Window colour set below would not show.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, colours::Cream);
    panel->setPalette(pal);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The row's widgets are created without a parent; they become children of the panel when
    // addLayout puts the row into the panel's layout.
    auto* find = new QHBoxLayout;
    find->setContentsMargins(4, 2, 4, 2);
    find->addWidget(new QLabel("Find"));
    FindFirstButton = SmallButton(TGlyph::FindFirst, "<b>Find first</b><br>node in navigator");
    FindPrevButton = SmallButton(TGlyph::FindPrev, "<b>Find previous</b><br>node in navigator");
    SearchEdit = new QLineEdit;
    SearchEdit->setToolTip("<b>Find a sample</b><br>Enter sample name or a part of it and press ENTER.");
    FindNextButton = SmallButton(TGlyph::FindNext, "<b>Find next</b><br>node in navigator");
    FindLastButton = SmallButton(TGlyph::FindLast, "<b>Find last</b><br>node in navigator");
    for (QWidget* w :
         std::initializer_list<QWidget*>{FindFirstButton, FindPrevButton, SearchEdit, FindNextButton, FindLastButton})
        find->addWidget(w);
    layout->addLayout(find);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 2, 4, 2);
    NavigatorHeader = new QLabel("  Project Navigator");
    QFont bold = NavigatorHeader->font();
    bold.setBold(true);
    NavigatorHeader->setFont(bold);
    NavigatorHeader->setStyleSheet("color: " + colours::Css(colours::DarkGreen) + ";");
    // The stretch of 1 gives the label all the spare width and so keeps the buttons at the right
    // edge.
    header->addWidget(NavigatorHeader, 1);
    CollapseButton = SmallButton(TGlyph::Collapse, "<b>Collapse all</b><br>Collapses all nodes.");
    ExpandButton = SmallButton(TGlyph::Expand, "<b>Expand all</b><br>Expands all nodes.");
    // Both actions are owned by `parent`, the window, and not by the panel. The local button
    // pointers are not kept, since the state of each button is controlled through its action.
    QToolButton* dissolve =
        ActionButton(parent, DissolveAction, TGlyph::Dissolve,
                     "<b>Dissolve contig</b><br>Dissolves the selected contigs in its/their individual un-assembled samples.");
    QToolButton* remove = ActionButton(parent, DeleteAction, TGlyph::Delete,
                                       "<b>Delete unassembled sample(s)</b><br>Removes the selected samples from the project.");
    for (QWidget* w : std::initializer_list<QWidget*>{CollapseButton, ExpandButton, dissolve, remove}) header->addWidget(w);
    layout->addLayout(header);

    NavigatorNBTreeView = new TNBTreeView(panel);
    // 63 sets the six lowest option bits, and the mask then clears the check box flag while
    // leaving the others on.
    NavigatorNBTreeView->Options = 63 & ~TShowCheckBoxes;
    NavigatorNBTreeView->ImageList = NavigatorImages();
    NavigatorNBTreeView->UseSystemPalette();
    NavigatorNBTreeView->setToolTip("<b>Sample navigator</b><br>Drag files from Windows Explorer to here.");
    // Only the tree has a stretch, so it takes the height that the find row and the header leave
    // over.
    layout->addWidget(NavigatorNBTreeView, 1);
    return panel;
}
