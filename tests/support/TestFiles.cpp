/*
 * Picks a reader by the file's ending, lets it add to the project's samples, then brings trims and
 * secondary calls up to date. The sample count taken at the start marks where the new reads begin,
 * and both the last loop and the returned number depend on it.
 */
#include "support/TestFiles.h"

#include "core/NB_FileIO.h"
#include "core/NB_SecondaryPeaks.h"
#include "formats/NB_IOHandler_ABIF.h"
#include "formats/NB_IOHandler_FASTA.h"
#include "formats/NB_IOHandler_GenBank.h"
#include "formats/NB_IOHandler_NGS.h"
#include "formats/NB_IOHandler_SCF.h"
#include "formats/NB_IOHandler_SFF.h"

#include <stdexcept>

using namespace ampliko;

size_t testsupport::LoadFile(TAssemblyProject& p, const std::string& path) {
    const size_t before = p.Sample.size();
    // Lower-casing lets an ending such as .AB1 match, while the readers still get the path as
    // given, since file systems may tell case apart.
    const std::string name = LowerCaseASCII(path);
    const auto is = [&](std::initializer_list<const char*> endings) {
        for (const char* e : endings)
            if (name.ends_with(e)) return true;
        return false;
    };
    if (is({".ab1", ".abi", ".fsa"}))
        ReadABIFFile(path, p.Sample);
    else if (is({".scf"}))
        ReadSCFFile(path, p.Sample, p.Host());
    else if (is({".sff"}))
        ReadSFFFile(path, p.Sample, p.Host());
    else if (is({".fasta", ".fa", ".fas"}))
        ReadFASTAFile(path, p.Sample);
    else if (is({".fastq", ".fq"}))
        ReadFASTQFile(path, p.Sample);
    else if (is({".gb", ".gbk"}))
        ReadGenBankFile(path, p.Sample);
    else if (is({".embl"}))
        ReadEMBLFile(path, p.Sample);
    else if (is({".sam"}))
        ReadSAMFile(path, p.Sample);
    else if (is({".csfasta"}))
        ReadCSFastaFile(path, p.Sample);
    else if (is({".gff"}))
        ReadSolidGFFFile(path, p.Sample);
    else if (is({".txt"}))
        ReadPlainSequenceFile(path, p.Sample);
    else
        throw std::invalid_argument("no reader for " + path);
    p.ValidateTrimValues();
    // With 3 samples before and 5 now, indices 3 and 4 are visited and 2 is returned.
    for (size_t i = before; i < p.Sample.size(); ++i)
        if (p.Sample[i].SignalData) UpdateSecondaryCalls(p.Sample[i], p.SecondaryPeakRatio);
    return p.Sample.size() - before;
}
