/*
 * Turns counts and project data into finished English texts for the status strip and the
 * project-information dialog. The functions keep no state and only read the project; Counted()
 * supplies number and plural to the status lines. What an assembly did is worked out by comparing
 * the project with sizes taken earlier, so `contigsBefore` and `commentsBefore` must be measured
 * before the run starts.
 */
#include "app/NB_StatusTexts.h"

#include "core/NB_ClearRange.h"
#include "core/NB_Project.h"
#include "core/NB_Quality.h"

#include <QLocale>

#include <algorithm>

using namespace ampliko;

// The locale is fixed to English, so 3135 reads "3,135" on every system. Zero takes the plural,
// and `what` must be a noun that forms it with a plain s.
QString ampliko::Counted(size_t n, const QString& what) {
    return QLocale(QLocale::English).toString(static_cast<qulonglong>(n)) + " " + what + (n == 1 ? "" : "s");
}

QString ampliko::LoadedText(size_t reads, qsizetype files, qsizetype again) {
    const QString text =
        "Loaded " + Counted(reads, "read") + " from " + Counted(static_cast<size_t>(std::max<qsizetype>(files, 0)), "file");
    if (again == 0) return text;
    return text +
           QString(" (%1 already in the project, loaded again)").arg(again == 1 ? "one was" : QString::number(again) + " were");
}

QString ampliko::AssemblyStatusText(const TAssemblyProject& p, size_t reads, size_t contigsBefore, size_t commentsBefore,
                                    double seconds) {
    // Capping the old count keeps the unsigned subtraction from wrapping: 5 before and 3 now gives
    // 0.
    const size_t contigs = p.Contig.size() - std::min(contigsBefore, p.Contig.size());
    // The search starts where the old comments ended, so the note of an earlier cancelled run is
    // not taken for this one.
    const bool cancelled =
        p.ProjectComments.find("aborted by user!", std::min(commentsBefore, p.ProjectComments.size())) != std::string::npos;
    if (!cancelled)
        return QString("Assembled %1 into %2 in %3 s")
            .arg(Counted(reads, "read"), Counted(contigs, "contig"))
            .arg(seconds, 0, 'f', 1);
    size_t joined = 0;
    // With 4 contigs before, samples with ID 5 or 6 count and those with 0 to 4 do not.
    for (const TSample& s : p.Sample) joined += s.ContigID > contigsBefore;
    return QString("Assembly cancelled after %1 s: %2 of %3 joined into %4 were kept, the rest stay unassembled")
        .arg(seconds, 0, 'f', 1)
        .arg(joined)
        .arg(Counted(reads, "read"), Counted(contigs, "contig"));
}

QString ampliko::ProjectStatistics(const TAssemblyProject& p) {
    const double n = static_cast<double>(p.Sample.size());
    double length = 0, trimmed = 0, phredSum = 0, phredCount = 0;
    for (const auto& s : p.Sample) {
        length += static_cast<double>(s.SSSeq.size());
        const TClearRange r = ClearRange(s);
        // Both ends belong to the range: 11 to 510 gives 500 bases, and an empty range gives 0.
        trimmed += static_cast<double>(std::max<int64_t>(r.Last - r.First + 1, 0));
        // Positions count from 1, so a LeftTrim of 0 is raised to 1 before k - 1 serves as an
        // index.
        for (uint32_t k = std::max(s.LeftTrim, 1u); k <= s.RightTrim && k <= s.QualityScores.size(); ++k) {
            if (s.SSSeq[k - 1] == 0) continue; // gap columns carry no quality
            phredSum += PhredAt(s, k - 1);
            ++phredCount;
        }
    }
    const uint32_t assembled = p.GetNumberOfAssembledSequences();
    QString text = QString("* Number of samples: \t%1\r\n* Number of contigs: \t%2\r\n* Number of assembled samples: \t%3\r\n"
                           "* Number of unassembled samples: \t%4\r\n\r\n* Mean sequence length: \t%5 bp\r\n"
                           "* Mean sequence length (trimmed): \t%6 bp")
                       .arg(p.Sample.size())
                       .arg(p.Contig.size())
                       .arg(assembled)
                       .arg(p.Sample.size() - assembled)
                       .arg(QString::asprintf("%3.1f", n > 0 ? length / n : 0.0))
                       .arg(QString::asprintf("%3.1f", n > 0 ? trimmed / n : 0.0));
    // The mean is taken over bases, not samples, so long reads weigh more. Without any quality the
    // line is left out.
    if (phredCount > 0) text += QString::asprintf("\r\n* Mean Phred quality (trimmed): \t%3.1f", phredSum / phredCount);
    return text;
}
