/*
 * Loads both chromatograms into the caller's project before assembling it, and relies on the
 * shared data folder being there, which it doesn't check.
 */
#include "support/TestAssembly.h"

#include "assembly/NB_Specimens.h"
#include "support/TestAssembly.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

void testsupport::AssembleRealPair(TAssemblyProject& p) {
    for (const char* file : {"abif/overlap/Achl_ACHLO006-09_1_F.ab1", "abif/overlap/Achl_ACHLO006-09_2_R.ab1"})
        LoadFile(p, SharedFile(file));
    p.AssembleEachSpecimen = true;
    ampliko::AssembleBySpecimen(p, p);
}
