#pragma once

#include "core/NB_MotifSearch.h"
#include "core/NB_Project.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class TNBTreeView;

// Finds a motif on both strands of the selected samples and lists the hits by motif, contig and
// sample; a double-click opens the editor at the hit.
class TSearchForm : public QDialog {
    Q_OBJECT
public:
    explicit TSearchForm(QWidget* parent = nullptr);

    void Search();
    void Clear();
    void OpenSelectedHit();
    void DeleteSelectedSearches();

    TAssemblyProject* MyAssemblyProject = nullptr;
    QString SearchMotif;
    QLineEdit* MotifEdit = nullptr;
    TNBTreeView* MotifTreeView = nullptr;
    // Supplied by the main window: the editor of a contig or sample, existing or new.
    std::function<void(int sample, int column, const QString& motif)> OpenContigEditorAt;
    std::function<void(int sample, int position)> OpenSequenceEditorAt;
    // How the window tells the user (a message box unless replaced).
};
