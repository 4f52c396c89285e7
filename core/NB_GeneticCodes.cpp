/*
 * Holds the genetic codes and translates a consensus with them. GeneticCodes gives the list,
 * AminoAcidTable turns one entry into a string indexed by the three Bit4 codes of a codon, and
 * TranslateFrames looks each codon up in that string while it walks the consensus. The last two
 * share one key, first * 256 + second * 16 + third, so a change to it in one must be made in the
 * other. Building the table is a separate step, so one table can serve many calls.
 */
#include "core/NB_GeneticCodes.h"

#include "core/NB_SeqUtils.h"

using namespace ampliko;

namespace {
// The three strings are read as columns: index i of each gives the first, second and third base of
// codon i. Index 35 is A, T, G, and at index 35 the standard code has M in both its amino acids
// and its starts.
const char* kBase1 = "TTTTTTTTTTTTTTTTCCCCCCCCCCCCCCCCAAAAAAAAAAAAAAAAGGGGGGGGGGGGGGGG";
const char* kBase2 = "TTTTCCCCAAAAGGGGTTTTCCCCAAAAGGGGTTTTCCCCAAAAGGGGTTTTCCCCAAAAGGGG";
const char* kBase3 = "TCAGTCAGTCAGTCAGTCAGTCAGTCAGTCAGTCAGTCAGTCAGTCAGTCAGTCAGTCAGTCAG";
const char* kSource = "NCBI: The Genetic Codes, compiled by A. Elzanowski and J. Ostell";

// aas and starts must hold 64 characters in the codon order of the base strings, as nothing here
// checks them. In starts an M marks a start codon and a dash any other; in aas an asterisk is a
// stop.
TGeneticCode Code(int table, const char* name, const char* aas, const char* starts, const char* range, const char* altInit = "") {
    TGeneticCode c;
    c.Name = name;
    c.transl_table = table;
    c.AAs = aas;
    c.Starts = starts;
    c.Base1 = kBase1;
    c.Base2 = kBase2;
    c.Base3 = kBase3;
    c.SystematicRange = range;
    c.AltInitCodons = altInit;
    c.Source = kSource;
    return c;
}
} // namespace

const TGeneticCodeArray& ampliko::GeneticCodes() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. The place in the list is not the table number, since numbers are left out: index
    // 6 holds table 9. Look a code up by transl_table.
    static const TGeneticCodeArray codes = {
        Code(1, "Standard code", "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
             "---M---------------M---------------M----------------------------", "Most nuclear genes"),
        Code(2, "Vertebrate Mitochondrial Code", "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIMMTTTTNNKKSS**VVVVAAAADDEEGGGG",
             "--------------------------------MMMM---------------M------------", "Vertebrata", "ATT, ATC, ATA, GTG"),
        Code(3, "Yeast Mitochondrial Code ", "FFLLSSSSYY**CCWWTTTTPPPPHHQQRRRRIIMMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
             "----------------------------------MM----------------------------", "Yeasts"),
        Code(4, "Mold, Protozoan, and Coelenterate Mitochondrial Code and the Mycoplasma/Spiroplasma Code",
             "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
             "--MM---------------M------------MMMM---------------M------------",
             "Fungi, protozoa, Coelenterata, Mycoplasmatales"),
        Code(5, "Invertebrate Mitochondrial Code", "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIMMTTTTNNKKSSSSVVVVAAAADDEEGGGG",
             "---M----------------------------MMMM---------------M------------", "Invertebrates"),
        Code(6, "Ciliate, Dasycladacean and Hexamita Nuclear Code",
             "FFLLSSSSYYQQCC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
             "-----------------------------------M----------------------------", "Ciliata, Dasycladaceae, Diplomonadida"),
        Code(9, "Echinoderm and Flatworm Mitochondrial Code", "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIIMTTTTNNNKSSSSVVVVAAAADDEEGGGG",
             "-----------------------------------M---------------M------------", "Asterozoa, Echinozoa, Rhabditophora"),
        Code(10, "Euplotid Nuclear Code", "FFLLSSSSYY**CCCWLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
             "-----------------------------------M----------------------------", "Ciliata: Euplotidae"),
        Code(11, "Bacterial, Archaeal and Plant Plastid Code", "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
             "---M---------------M------------MMMM---------------M------------", "Eubacteria, Archaebacteria, plant plastids"),
        Code(12, "Alternative Yeast Nuclear Code", "FFLLSSSSYY**CC*WLLLSPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
             "-------------------M---------------M----------------------------", "Endomycetales"),
        Code(13, "Ascidian Mitochondrial Code", "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIMMTTTTNNKKSSGGVVVVAAAADDEEGGGG",
             "---M------------------------------MM---------------M------------", "Ascidiacea"),
        Code(14, "Alternative Flatworm Mitochondrial Code", "FFLLSSSSYYY*CCWWLLLLPPPPHHQQRRRRIIIMTTTTNNNKSSSSVVVVAAAADDEEGGGG",
             "-----------------------------------M----------------------------", "Rhabditophora"),
        Code(15, "Blepharisma Nuclear Code", "FFLLSSSSYY*QCC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
             "-----------------------------------M----------------------------", "Ciliata: Blepharisma"),
        Code(16, "Chlorophycean Mitochondrial Code", "FFLLSSSSYY*LCC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
             "-----------------------------------M----------------------------", "Chlorophyceae"),
        Code(21, "Trematode Mitochondrial Code", "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIMMTTTTNNNKSSSSVVVVAAAADDEEGGGG",
             "-----------------------------------M---------------M------------", "Trematoda"),
        Code(22, "Scenedesmus obliquus mitochondrial Code", "FFLLSS*SYY*LCC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
             "-----------------------------------M----------------------------", "Scenedesmus obliquus"),
        Code(23, "Thraustochytrium Mitochondrial Code", "FF*LSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
             "--------------------------------M--M---------------M------------", "Thraustochytrium aureum"),
    };
    return codes;
}

std::string ampliko::AminoAcidTable(const TGeneticCode& code) {
    // The highest key from four-bit codes is 15 * 256 + 15 * 16 + 15 = 4095, so each one has a
    // place. Codons with an ambiguous base are not filled in below and keep the question mark.
    std::string table(4097, '?');
    for (size_t i = 0; i < 64 && i < code.AAs.size() && i < code.Base1.size() && i < code.Base2.size() && i < code.Base3.size();
         ++i) {
        // ATG has the codes 8, 1 and 2, so its key is 2048 + 16 + 2 = 2066, which holds M in the
        // standard code.
        const int key = LetterToCode(code.Base1[i]) * 256 + LetterToCode(code.Base2[i]) * 16 + LetterToCode(code.Base3[i]);
        table[static_cast<size_t>(key)] = code.AAs[i];
    }
    return table;
}

// Gives one letter per codon in all three forward frames, each with its frame and the column of
// the codon's first base. s0 and s1 are 1-based consensus positions; contigOffset is only added to
// the columns reported. aminoAcid must come from AminoAcidTable, since it is indexed by key
// without a check.
std::vector<TFrameLetter> ampliko::TranslateFrames(const std::string& consensus, int contigOffset, long long s0, long long s1,
                                                   const std::string& aminoAcid) {
    auto code = [&](long long p) {
        return static_cast<uint8_t>(static_cast<uint8_t>(consensus[static_cast<size_t>(p - 1)]) & 0x0F);
    };
    const long long n = static_cast<long long>(consensus.size());
    // Only the end needs clipping here; an empty consensus makes s1 at most 0, so no letters
    // result.
    s1 = std::min(s1, n);
    // Anchor the frames at the consensus' first base: start where the bases before are a multiple of three.
    long long start = 1, bases = 0;
    for (long long p = 1; p < s0 && p <= n; ++p) {
        // Without gaps, s0 = 6 gives start = 4: three bases lie before it, so the frame numbers
        // match those of a walk from position 1. The first letters can therefore stand before s0.
        if (bases % 3 == 0) start = p;
        bases += code(p) != 0;
    }
    std::vector<TFrameLetter> letters;
    std::vector<std::pair<uint8_t, long long>> met; // code and column of every base met
    for (long long p = start; p <= s1; ++p) {
        const uint8_t c = code(p);
        // Gaps are skipped, so a codon may span them: A-TG reads as ATG, reported at the column of
        // the A.
        if (c == 0) continue;
        met.emplace_back(c, p + contigOffset);
        const size_t m = met.size();
        if (m < 4) continue;
        // The codon is made of the three bases before the one just met. At m = 4 that is met[0] to
        // met[2] in frame 1, at m = 5 met[1] to met[3] in frame 2, and m = 7 is frame 1 again.
        const auto& [c1, column] = met[m - 4];
        const int key = c1 * 256 + met[m - 3].first * 16 + met[m - 2].first;
        letters.push_back({static_cast<int>((m - 4) % 3) + 1, column, aminoAcid[static_cast<size_t>(key)]});
    }
    return letters;
}
