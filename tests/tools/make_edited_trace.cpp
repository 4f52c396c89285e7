// Writes an in-silico edited trace of a real control as an SCF file and prints the guide whose
// cut it was edited at, for the end-to-end checks of the batch tool and the report.
//   make_edited_trace CONTROL OUT.scf NAME [CHANGE:SHARE ...]
// CHANGE is -N (N bases deleted at the cut) or +LETTERS (inserted there); SHARE from 0 to 1.

#include "commands/NB_ImportDispatcher.h"
#include "support/NB_EditedTraceMaker.h"
#include "support/NB_SCFWriter.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace ampliko::editedtraces;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_edited_trace CONTROL OUT.scf NAME [CHANGE:SHARE ...]\n");
        return 2;
    }
    TAssemblyProject p;
    if (ampliko::AddAnyReadableFile(p, argv[1]) != TImportOutcome::Read || p.Sample.empty()) {
        std::fprintf(stderr, "make_edited_trace: %s could not be read\n", argv[1]);
        return 1;
    }
    int64_t cut = 0;
    const std::string guide = GuideNear(p.Sample.front(), 180, 260, cut);
    if (guide.empty()) {
        std::fprintf(stderr, "make_edited_trace: %s has no guide site in the middle of its good stretch\n", argv[1]);
        return 1;
    }
    std::vector<TAlleleTruth> alleles;
    for (int i = 4; i < argc; ++i) {
        const std::string item = argv[i];
        const size_t colon = item.find(':');
        if (colon == std::string::npos || colon < 2) return 2;
        TAlleleTruth a;
        a.At = cut;
        a.Share = std::atof(item.c_str() + colon + 1);
        if (item[0] == '-')
            a.Deleted = std::atoi(item.c_str() + 1);
        else
            a.Inserted = item.substr(1, colon - 1);
        alleles.push_back(a);
    }
    ampliko::WriteSCF(MakeEditedTrace(p.Sample.front(), alleles, {}, 0.03, 1, argv[3]), argv[2]);
    std::printf("%s\n", guide.c_str());
    return 0;
}
