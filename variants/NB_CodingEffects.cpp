/*
 * Works out what a sequence change does to the protein of a coding region and says so in a short
 * phrase. A region's location text is parsed into spans on one strand, the spans are laid out as a
 * list of record positions in reading order, and codon arithmetic is done on indexes into that
 * list, so introns and the reverse strand need no special cases later. CodingEffects splits the
 * alternative alleles and asks for each region in turn; an empty text means there is nothing to
 * report, which includes a location that could not be read.
 */
#include "variants/NB_CodingEffects.h"

#include "core/NB_GeneticCodes.h"
#include "core/NB_SeqUtils.h"

#include <algorithm>
#include <array>
#include <cctype>

using namespace ampliko;

namespace {
// --- locations ---------------------------------------------------------------------------------

struct TLocationReader {
    std::string_view Text;
    size_t At = 0;
    bool Failed = false;

    // Moves on only when the word matches, so the callers can try one form after another at the
    // same place. At never passes the end of Text, which substr requires.
    bool Take(std::string_view word) {
        if (Text.substr(At, word.size()) != word) return false;
        At += word.size();
        return true;
    }
    // Reads at most 12 digits, which fit easily in 64 bits; a number that reaches 12 is refused,
    // as are a missing number and 0, because positions count from 1.
    int64_t Number() {
        size_t digits = 0;
        int64_t value = 0;
        while (At < Text.size() && std::isdigit(static_cast<unsigned char>(Text[At])) && digits < 12) {
            value = value * 10 + (Text[At++] - '0');
            ++digits;
        }
        if (digits == 0 || digits == 12 || value < 1) Failed = true;
        return value;
    }
    // Spans in reading order, each with whether it is read complemented.
    std::vector<std::pair<TSpan, bool>> Location(int depth) {
        std::vector<std::pair<TSpan, bool>> spans;
        // The depth limit keeps a text of endlessly nested brackets from exhausting the stack.
        if (Failed || depth > 20) {
            Failed = true;
            return spans;
        }
        if (Take("complement(")) {
            spans = Location(depth + 1);
            // The reverse strand is read from its far end, so the parts change order as well:
            // complement(join(1..3,7..9)) gives 7..9, then 1..3, both complemented. A complement
            // inside another turns the flag back.
            std::reverse(spans.begin(), spans.end());
            for (auto& [span, complement] : spans) complement = !complement;
            if (!Take(")")) Failed = true;
        } else if (Take("join(") || Take("order(")) {
            do {
                for (const auto& part : Location(depth + 1)) spans.push_back(part);
            } while (!Failed && Take(","));
            if (!Take(")")) Failed = true;
        } else {
            // The marks of a partial end are accepted and dropped; the numbers are used as they
            // stand.
            Take("<");
            const int64_t first = Number();
            if (!Take("..")) Failed = true; // a single base or a place between two bases codes nothing
            Take(">");
            const int64_t last = Failed ? 0 : Number();
            if (last < first) Failed = true;
            spans.push_back({{first, last}, false});
        }
        return spans;
    }
};

// The record positions of a location in reading order.
std::vector<int64_t> PositionsOf(const TFeatureLocation& loc) {
    // The spans are already in reading order, so a complemented one only has to be counted
    // downwards: 7..9 then 1..3 becomes 9, 8, 7, 3, 2, 1.
    std::vector<int64_t> out;
    for (const TSpan& span : loc.Spans)
        if (loc.Complement)
            for (int64_t p = span.Last; p >= span.First; --p) out.push_back(p);
        else
            for (int64_t p = span.First; p <= span.Last; ++p) out.push_back(p);
    return out;
}

// --- codons --------------------------------------------------------------------------------------

int BaseIndex(char c) {
    switch (c) {
    case 'T':
        return 0;
    case 'C':
        return 1;
    case 'A':
        return 2;
    case 'G':
        return 3;
    default:
        return -1;
    }
}

// '?' for a codon with a base other than A, C, G or T.
char Translate(const std::string& code, const std::string& codon) {
    // The codon is a base-4 number with T, C, A, G as 0 to 3: ATG is 2*16 + 0*4 + 3 = 35. The code
    // must hold 64 letters, which GeneticCode checks.
    int index = 0;
    for (char c : codon) {
        const int b = BaseIndex(c);
        if (b < 0) return '?';
        index = index * 4 + b;
    }
    return code[static_cast<size_t>(index)];
}

std::string ThreeLetters(char aminoAcid) {
    // The two tables run in parallel: the same index must name the same amino acid in both.
    static constexpr std::string_view kOne = "ARNDCQEGHILKMFPSTWYV*";
    static constexpr std::array<const char*, 21> kThree = {"Ala", "Arg", "Asn", "Asp", "Cys", "Gln", "Glu",
                                                           "Gly", "His", "Ile", "Leu", "Lys", "Met", "Phe",
                                                           "Pro", "Ser", "Thr", "Trp", "Tyr", "Val", "Ter"};
    const size_t at = kOne.find(aminoAcid);
    return at == std::string_view::npos ? "Xaa" : kThree[at];
}

std::string KindOf(char before, char after, int64_t codon) {
    // The order decides between overlapping cases: a first codon that changes from M to a stop is
    // "stop gained", not "start lost".
    if (before == after) return "synonymous";
    if (after == '*') return "stop gained";
    if (before == '*') return "stop lost";
    if (codon == 1 && before == 'M') return "start lost";
    return "missense";
}

std::string Plural(int64_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// One region, one alternative allele.
class TRegionEffect {
public:
    TRegionEffect(std::string_view reference, const TCodingRegion& region) : Reference(reference), Region(region) {}

    // Fills Loc and Positions, which Base and IndexOf read, so neither may be called before that.
    std::string Of(int64_t position, const std::string& ref, const std::string& alt) {
        const auto loc = ParseFeatureLocation(Region.Location);
        if (!loc || loc->Spans.empty() || ref.empty() || alt.empty()) return "";
        // A location past the record's end, or spans that cover it more than twice over (a
        // hand-edited file), is not read: the positions are laid out one by one.
        int64_t covered = 0;
        for (const TSpan& span : loc->Spans) {
            if (span.Last > static_cast<int64_t>(Reference.size())) return "";
            covered += span.Last - span.First + 1;
        }
        if (covered > 2 * static_cast<int64_t>(Reference.size())) return "";
        Loc = *loc;
        Positions = PositionsOf(Loc);
        const std::string label = Region.Label.empty() ? "CDS" : Region.Label;
        // The reference positions the change touches (an indel's first base is the one before it).
        const bool indel = ref.size() != alt.size();
        // A deletion ACG to A at 10 touches 11 to 12. An insertion A to ACG at 10 removes nothing
        // and is placed by the base after it, 11.
        const int64_t first = indel ? position + 1 : position;
        const int64_t last = indel ? std::max<int64_t>(first, position + static_cast<int64_t>(ref.size()) - 1)
                                   : position + static_cast<int64_t>(ref.size()) - 1;
        // Safe to dereference: a parsed span holds at least one base, so Positions is not empty
        // here.
        const auto [low, high] = std::minmax_element(Positions.begin(), Positions.end());
        if (last < *low || first > *high) return "";
        std::vector<int64_t> inside;
        for (int64_t p = first; p <= last; ++p)
            if (const int64_t i = IndexOf(p); i >= 0) inside.push_back(i);
        if (inside.empty()) return label + " intron";
        const auto code = GeneticCode(Region.Table);
        if (!code) return label + " translation table " + std::to_string(Region.Table) + " not known";
        const int64_t shift = std::clamp(Region.CodonStart, 1, 3) - 1;
        // The smallest index is the first touched base in reading order, on the reverse strand the
        // one with the highest record position. Bases before the first full codon give a negative
        // lead.
        const int64_t lead = *std::min_element(inside.begin(), inside.end()) - shift;
        if (lead < 0) return label + " partial first codon";
        const int64_t codon = lead / 3 + 1;
        if (indel) {
            const int64_t change = static_cast<int64_t>(alt.size()) - static_cast<int64_t>(ref.size());
            // With ACG to A two bases go; if only one of them is in Positions, the deletion runs
            // over the edge of an exon and its coding length can't be read from the alleles.
            if (change < 0 && static_cast<int64_t>(inside.size()) != -change)
                return label + " codon " + std::to_string(codon) + " exon boundary";
            if (change % 3 != 0) return label + " codon " + std::to_string(codon) + " frameshift";
            return label + " codon " + std::to_string(codon) + " in-frame " + (change < 0 ? "deletion" : "insertion") + " of " +
                   Plural(std::abs(change) / 3, "codon");
        }
        if (ref.size() != 1) return label + " codon " + std::to_string(codon) + " changed";
        // Back to an index into Positions: with shift 1 and lead 7 the codon is 3 and starts at 1
        // + 6 = 7.
        const int64_t start = shift + 3 * (codon - 1);
        if (start + 2 >= static_cast<int64_t>(Positions.size())) return label + " partial last codon";
        std::string before, after;
        for (int64_t k = start; k < start + 3; ++k) {
            // Going through Positions lets a codon span a join: in join(1..4,10..14) the second
            // codon is made of 4, 10 and 11.
            const int64_t p = Positions[static_cast<size_t>(k)];
            const char r = Base(Reference[static_cast<size_t>(p - 1)]);
            before += r;
            after += p == position ? Base(alt[0]) : r;
        }
        const char refBase = Base(ref[0]), altBase = Base(alt[0]);
        // Counted from the first full codon, with the bases of the coding strand. T to C at
        // position 2 of an ATG that opens a forward region reads "c.2T>C p.(Met1Thr) start lost"
        // in the standard code.
        const std::string c = " c." + std::to_string(lead + 1) + refBase + ">" + altBase;
        const char was = Translate(*code, before), now = Translate(*code, after);
        if (was == '?' || now == '?') return label + c + " codon with an unknown base";
        return label + c + " p.(" + ThreeLetters(was) + std::to_string(codon) + (was == now ? "=" : ThreeLetters(now)) + ") " +
               KindOf(was, now, codon);
    }

private:
    // A base as the coding strand reads it.
    char Base(char c) const {
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return Loc.Complement ? ComplementLetter(upper) : upper;
    }
    int64_t IndexOf(int64_t position) const {
        // A base that two spans share is found at its first place in reading order.
        const auto at = std::find(Positions.begin(), Positions.end(), position);
        return at == Positions.end() ? -1 : at - Positions.begin();
    }

    std::string_view Reference;
    const TCodingRegion& Region;
    TFeatureLocation Loc;
    std::vector<int64_t> Positions;
};
} // namespace

std::optional<TFeatureLocation> ampliko::ParseFeatureLocation(std::string_view text) {
    // Blanks go first, so a location wrapped over several lines reads as one. The reader only
    // views this string, which has to outlive it.
    std::string plain;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) plain += c;
    TLocationReader reader{plain};
    const auto spans = reader.Location(0);
    // Text left over after a complete location refuses the whole of it.
    if (reader.Failed || reader.At != plain.size() || spans.empty()) return std::nullopt;
    TFeatureLocation loc;
    loc.Complement = spans.front().second;
    for (const auto& [span, complement] : spans) {
        if (complement != loc.Complement) return std::nullopt; // a region on both strands is not read
        loc.Spans.push_back(span);
    }
    return loc;
}

std::optional<std::string> ampliko::GeneticCode(int table) {
    for (const TGeneticCode& code : GeneticCodes())
        if (code.transl_table == table && code.AAs.size() == 64) return code.AAs; // codons in TCAG order
    return std::nullopt;
}

std::string ampliko::CodingEffect(std::string_view reference, const TCodingRegion& region, int64_t position,
                                  const std::string& ref, const std::string& alt) {
    return TRegionEffect(reference, region).Of(position, ref, alt);
}

std::string ampliko::CodingEffects(std::string_view reference, const std::vector<TCodingRegion>& regions, int64_t position,
                                   const std::string& ref, const std::string& alt) {
    std::vector<std::string> alternatives;
    // An empty piece, from an empty text or a doubled comma, is kept here and yields no effect
    // later. Without a further comma the piece runs to the end and the loop stops.
    for (size_t from = 0; from <= alt.size();) {
        const size_t comma = std::min(alt.find(',', from), alt.size());
        alternatives.push_back(alt.substr(from, comma - from));
        from = comma + 1;
    }
    std::string out;
    for (const TCodingRegion& region : regions) {
        std::string effects;
        for (const std::string& a : alternatives) {
            const std::string effect = CodingEffect(reference, region, position, ref, a);
            if (!effect.empty()) effects += (effects.empty() ? "" : ", ") + effect;
        }
        // Commas part the alleles of one region, semicolons the regions; a region without any
        // effect leaves no trace.
        if (!effects.empty()) out += (out.empty() ? "" : "; ") + effects;
    }
    return out;
}
