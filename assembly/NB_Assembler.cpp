#include "core/NB_Project.h"

// The assembly run arrives with the k-mer assembler; until then the user is told plainly.
void TAssemblyProject::Bit4kmerAssemble() {
    Host().ShowMessage("Assembly is not available in this version yet.");
}
