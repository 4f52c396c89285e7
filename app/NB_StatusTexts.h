#pragma once

// The main window's texts about the project: its statistics and what a command did.

#include <QString>

class TAssemblyProject;

namespace ampliko {
// "1 read", "3,135 reads".
QString Counted(size_t n, const QString& what);
// The status line after loading: how many reads from how many files, and how many of those
// files were in the project already.
QString LoadedText(size_t reads, qsizetype files, qsizetype again);
// The statistics of the project-information dialog.
QString ProjectStatistics(const TAssemblyProject& p);
// The status line after an assembly of `reads` reads that began with `contigsBefore` contigs and
// `commentsBefore` characters of project comments: what it made, or that it was cancelled and
// what it kept.
QString AssemblyStatusText(const TAssemblyProject& p, size_t reads, size_t contigsBefore, size_t commentsBefore, double seconds);
} // namespace ampliko
