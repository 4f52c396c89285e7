#pragma once

// Real sample files for the tests of the floors below the import dispatcher: a file is read with
// the reader of its kind, as the import reads it (trims held to the sequence, second peaks of
// every new chromatogram).

#include "core/NB_Project.h"

#include <string>

namespace testsupport {
// Reads the file into the project by its ending (.ab1 .abi .fsa .scf .sff .fasta .fa .fas .fastq .fq
// .gb .gbk .embl .sam .csfasta .gff .txt); the number of reads it added. Throws for another ending.
size_t LoadFile(TAssemblyProject& p, const std::string& path);
} // namespace testsupport
