/*
 * Finds where each contig's consensus differs from the reference it matches best and reports the
 * differences as variants. CallVariants turns the consensus into plain letters, aligns them in
 * both directions to each reference that is not too long, and keeps the best score if enough of
 * the consensus aligns and matches. TVariantWalk then follows that alignment to report
 * substitutions, insertions and deletions, and adds the heterozygous indels found from the reads.
 * Three numberings meet here: contig columns, 0-based indexes into the letters, and 1-based
 * reference positions in the results.
 */
#include "variants/NB_ReferenceVariants.h"

#include "assembly/NB_Consensus.h"
#include "assembly/NB_Heterozygous.h"
#include "core/NB_ContigLayout.h"
#include "core/NB_Project.h"
#include "core/NB_SecondaryPeaks.h"
#include "core/NB_SeqUtils.h"
#include "variants/NB_CodingEffects.h"
#include "variants/NB_HetIndels.h"

#include <parasail.h>

#include <algorithm>
#include <bit>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

using namespace ampliko;

namespace {
// A gap costs kGapOpen for its first base and kGapExtend for each further one, so three missing
// bases cost 5 + 2 + 2 = 9.
constexpr int kMatch = 2, kMismatch = -3, kGapOpen = 5, kGapExtend = 2;
// Shares of the aligned consensus letters that must match, and of all consensus letters that must
// be aligned, for a reference to be accepted.
constexpr double kLeastIdentity = 0.8, kLeastCoverage = 0.5;

// A code with one bit set is a single base; an ambiguous one has several and becomes N.
char PlainLetter(uint8_t code) {
    return std::popcount(code) == 1 ? CodeToLetter(code) : 'N';
}

// A contig's consensus as plain letters (gap columns left out) with the column and the
// heterozygous call behind each.
struct TConsensusLetters {
    // The four lists run in step: one index gives a letter, its contig column, its heterozygous
    // call and its quality. Whatever drops or reorders an entry must do so in all four.
    std::string Letters;
    std::vector<int64_t> Columns;
    std::vector<std::optional<THetCall>> Het;
    std::vector<int> Quality;
};

TConsensusLetters LettersOf(const TAssemblyProject& p, int index) {
    const TContig& c = p.Contig[static_cast<size_t>(index)];
    const auto n = static_cast<int64_t>(c.Consensus.size());
    // The contig column of the first consensus letter. With an Offset of 10 it is 11, and a call
    // in column 13 goes to slot 2.
    const int64_t first = int64_t{c.Offset} + 1;
    const std::string& consensus = c.Consensus; // as the editor shows it, the user's edits included
    std::vector<std::optional<THetCall>> het(static_cast<size_t>(n));
    for (const THetCall& h : HeterozygousColumns(p.Sample, c.SeqID, first, n)) het[static_cast<size_t>(h.Column - first)] = h;
    const std::string quality = CreateConsensusQuality(p, index);
    const TSpan span = ConsensusClearSpan(p, index, p.ConsensusEnds);
    TConsensusLetters out;
    // The span counts consensus letters from 1 and is cut to those that exist.
    for (int64_t k = std::max<int64_t>(span.First, 1); k <= std::min(span.Last, n); ++k) {
        const auto slot = static_cast<size_t>(k - 1);
        // A heterozygous column is aligned by its major base, not by an ambiguity code that would
        // become N and score nothing.
        const auto code = het[slot] ? het[slot]->Major : static_cast<uint8_t>(consensus[slot]);
        if (code == 0) continue;
        out.Letters += PlainLetter(code);
        out.Columns.push_back(k + c.Offset);
        out.Het.push_back(het[slot]);
        out.Quality.push_back(slot < quality.size() ? static_cast<uint8_t>(quality[slot]) : 0);
    }
    return out;
}

// Afterwards the letters run the other way and are complemented, while Columns still holds the
// contig's own numbers, now falling. That keeps lookups by column valid in both directions.
void TurnAround(TConsensusLetters& c) {
    c.Letters = ReverseComplementLetters(c.Letters);
    std::reverse(c.Columns.begin(), c.Columns.end());
    std::reverse(c.Het.begin(), c.Het.end());
    std::reverse(c.Quality.begin(), c.Quality.end());
    for (auto& h : c.Het)
        if (h) {
            h->Major = ComplementCode(h->Major);
            h->Minor = ComplementCode(h->Minor);
        }
}

std::string ReferenceLetters(const TSample& s) {
    std::string out;
    // The base code sits in the upper four bits, and 0 is a gap. Leaving gaps out makes index i
    // stand for reference base i + 1, however the sample is spaced in its contig.
    for (char byte : s.SSSeq)
        if (const auto code = static_cast<uint8_t>(static_cast<uint8_t>(byte) >> 4); code != 0) out += PlainLetter(code);
    return out;
}

// Owns the parasail matrix and frees it once, which is why copying is forbidden.
struct TMatrix {
    TMatrix() : M(parasail_matrix_create("ACGTN", kMatch, kMismatch)) {
        for (int i = 0; i < 5; ++i) { // N scores nothing either way
            parasail_matrix_set_value(M, 4, i, 0);
            parasail_matrix_set_value(M, i, 4, 0);
        }
    }
    ~TMatrix() { parasail_matrix_free(M); }
    TMatrix(const TMatrix&) = delete;
    TMatrix& operator=(const TMatrix&) = delete;
    parasail_matrix_t* M;
};

// 'I' stands for consensus letters the reference lacks, 'D' for reference bases the consensus
// lacks; other operations pair the two letter by letter.
struct TCigarOp {
    char Op;
    int Length;
};

// Aligned counts paired and inserted consensus letters but not deleted reference bases, so an
// insertion lowers the share of Matches and a deletion does not.
struct TAlignment {
    int Score = 0;
    int64_t QueryStart = 0, RefStart = 0; // 0-based
    std::vector<TCigarOp> Ops;            // end gaps left out
    int64_t Matches = 0, Aligned = 0;
};

// The consensus aligned with free end gaps on both sides: amplicon and reference may each run
// past the other.
std::optional<TAlignment> Align(const std::string& query, const std::string& ref, const TMatrix& m) {
    if (query.empty() || ref.empty()) return std::nullopt;
    // Both parasail results are held with their own free functions, so they are released on the
    // early returns too.
    std::unique_ptr<parasail_result_t, void (*)(parasail_result_t*)> r(
        parasail_sg_trace_scan_sat(query.data(), static_cast<int>(query.size()), ref.data(), static_cast<int>(ref.size()),
                                   kGapOpen, kGapExtend, m.M),
        parasail_result_free);
    if (!r) return std::nullopt;
    std::unique_ptr<parasail_cigar_t, void (*)(parasail_cigar_t*)> cigar(
        parasail_result_get_cigar(r.get(), query.data(), static_cast<int>(query.size()), ref.data(), static_cast<int>(ref.size()),
                                  m.M),
        parasail_cigar_free);
    if (!cigar) return std::nullopt;
    TAlignment a;
    a.Score = parasail_result_get_score(r.get());
    a.QueryStart = cigar->beg_query;
    a.RefStart = cigar->beg_ref;
    for (int i = 0; i < cigar->len; ++i)
        a.Ops.push_back({parasail_cigar_decode_op(cigar->seq[i]), static_cast<int>(parasail_cigar_decode_len(cigar->seq[i]))});
    // Gaps at the ends are overhang, not variants. A leading 5D moves RefStart on by 5 and is
    // dropped, so the operations begin with a pair, and Insertion and Deletion can count on a base
    // before them.
    while (!a.Ops.empty() && (a.Ops.front().Op == 'I' || a.Ops.front().Op == 'D')) {
        (a.Ops.front().Op == 'I' ? a.QueryStart : a.RefStart) += a.Ops.front().Length;
        a.Ops.erase(a.Ops.begin());
    }
    while (!a.Ops.empty() && (a.Ops.back().Op == 'I' || a.Ops.back().Op == 'D')) a.Ops.pop_back();
    int64_t q = a.QueryStart, t = a.RefStart;
    for (const TCigarOp& op : a.Ops) {
        if (op.Op == 'D') {
            t += op.Length;
            continue;
        }
        if (op.Op != 'I')
            for (int j = 0; j < op.Length; ++j) a.Matches += query[static_cast<size_t>(q + j)] == ref[static_cast<size_t>(t + j)];
        a.Aligned += op.Length;
        q += op.Length;
        if (op.Op != 'I') t += op.Length;
    }
    return a;
}

// What the reads show at one contig column, by strand (as the reference runs).
struct TColumnReads {
    // Index 0 counts reads that run along the reference, index 1 those that run against it.
    int Depth[2] = {0, 0};
    int Alt[2] = {0, 0};
};

template <class ShowsAlt>
TColumnReads ReadsAt(const TAssemblyProject& p, const TContig& c, int64_t column, bool reverse, ShowsAlt showsAlt) {
    TColumnReads out;
    for (uint32_t id : c.SeqID) {
        if (id >= p.Sample.size()) continue;
        const TSample& s = p.Sample[id];
        // Position in the read, counted from 1; only reads whose clear range covers it add to the
        // depth.
        const int64_t pos = column - s.Offset;
        const TClearRange r = ClearRange(s);
        if (pos < r.First || pos > r.Last) continue;
        // A reversed read in a contig that is itself turned round runs along the reference again,
        // so the two flags cancel out.
        const size_t strand = s.IsReverseComplementary != reverse ? 1 : 0;
        ++out.Depth[strand];
        if (showsAlt(s, pos)) ++out.Alt[strand];
    }
    return out;
}

// The position counts from 1 and must lie within the read; a gap gives 0.
uint8_t CurrentCode(const TSample& s, int64_t pos) {
    return static_cast<uint8_t>(static_cast<uint8_t>(s.SSSeq[static_cast<size_t>(pos - 1)]) >> 4);
}

// Serves one contig and one alignment. It keeps references to the project, the letters and the
// reference text, which must outlive it, and Walk hands its results away, so it is called once.
class TVariantWalk {
public:
    TVariantWalk(const TAssemblyProject& project, int contig, int reference, bool reverse, const TConsensusLetters& c,
                 const std::string& ref, std::vector<THetIndel> indels)
        : P(project), Contig(project.Contig[static_cast<size_t>(contig)]), ContigIndex(contig), ReferenceIndex(reference),
          Reverse(reverse), C(c), Ref(ref), Indels(std::move(indels)) {}

    std::vector<TVariant> Walk(const TAlignment& a) {
        // Must come before the heterozygous indels are handled, since they find their place on the
        // reference through this map.
        MapColumns(a);
        int64_t q = a.QueryStart, t = a.RefStart;
        for (const TCigarOp& op : a.Ops) {
            if (op.Op == 'I') {
                Insertion(q, t, op.Length);
                q += op.Length;
            } else if (op.Op == 'D') {
                Deletion(q, t, op.Length);
                t += op.Length;
            } else {
                for (int j = 0; j < op.Length; ++j) Substitution(q + j, t + j);
                q += op.Length;
                t += op.Length;
            }
        }
        for (const THetIndel& h : Indels) HetIndel(h);
        // Heterozygous indels were added last and other indels may have moved towards the start,
        // so the list is not yet in order. Variants at the same position stay in the order they
        // were found.
        std::stable_sort(Out.begin(), Out.end(), [](const TVariant& x, const TVariant& y) { return x.Position < y.Position; });
        return std::move(Out);
    }

private:
    // Second-peak bases of a read at a position, as the read is shown (0: none); each read's laid
    // out once.
    uint8_t SecondCodeAt(const TSample& s, int64_t pos) {
        if (s.SecondaryCalls.empty()) return 0;
        // Kept by the sample's address, which holds as long as the project's samples are not moved
        // during the walk.
        auto it = Seconds.find(&s);
        if (it == Seconds.end()) it = Seconds.emplace(&s, SecondaryCodesAsShown(s)).first;
        return static_cast<uint8_t>(it->second[static_cast<size_t>(pos - 1)]);
    }

    // Reference index (0-based) of every contig column aligned to a reference base.
    void MapColumns(const TAlignment& a) {
        // Columns of inserted letters get no entry, as no reference base faces them.
        int64_t q = a.QueryStart, t = a.RefStart;
        for (const TCigarOp& op : a.Ops) {
            if (op.Op != 'I' && op.Op != 'D')
                for (int j = 0; j < op.Length; ++j) RefOfColumn[C.Columns[static_cast<size_t>(q + j)]] = t + j;
            if (op.Op != 'D') q += op.Length;
            if (op.Op != 'I') t += op.Length;
        }
    }

    // Both bounds are contig columns and belong to the indel.
    bool InHetIndel(int64_t column) const {
        return std::any_of(Indels.begin(), Indels.end(),
                           [&](const THetIndel& h) { return column >= h.First && column <= h.Last; });
    }

    // A heterozygous indel: which allele the reference carries decides whether the other lacks
    // or adds the bases. In the reference's direction the alleles agree on one side of the
    // indel; the bases one lacks lie next to where they part.
    void HetIndel(const THetIndel& h) {
        // The alleles are pinned to the reference at the column where they start or end. If no
        // reference base is aligned to that column, the indel cannot be placed and is left out.
        const auto anchor = RefOfColumn.find(h.AllelesEndAtLast ? h.Last : h.First);
        if (anchor == RefOfColumn.end() || h.Length <= 0) return;
        std::string longer = h.Longer, shorter = h.Shorter;
        bool extraAtStart = !h.AllelesEndAtLast; // the extra bases begin where the alleles start
        // The alleles come in the contig's direction. Turning them round also swaps their ends, so
        // extra bases that stood at the start now stand at the end.
        if (Reverse) {
            longer = ReverseComplementLetters(longer);
            shorter = ReverseComplementLetters(shorter);
            extraAtStart = !extraAtStart;
        }
        const auto k = static_cast<size_t>(h.Length);
        // Reference index of the alleles' first letter.
        const int64_t start = extraAtStart ? anchor->second : anchor->second - static_cast<int64_t>(longer.size()) + 1;
        // Counts the letters that equal the reference when the allele is laid on it without gaps
        // from the given index; letters beyond either end count as no agreement.
        auto agreement = [&](const std::string& allele, int64_t from) {
            size_t same = 0;
            for (size_t i = 0; i < allele.size(); ++i) {
                const int64_t t = from + static_cast<int64_t>(i);
                if (t >= 0 && t < static_cast<int64_t>(Ref.size())) same += allele[i] == Ref[static_cast<size_t>(t)];
            }
            return same;
        };
        // Alleles pinned at their end must finish on the same base. With 10 and 7 letters, a
        // length of 3 and the anchor at 50, the longer starts at 41 and the shorter at 44.
        const int64_t shorterStart = extraAtStart ? start : start + static_cast<int64_t>(k);
        // On a tie the reference is taken to carry the longer allele, so a deletion is reported.
        const bool referenceIsLonger = agreement(longer, start) >= agreement(shorter, shorterStart);
        // The first base one allele lacks, on the reference (or after which the other adds).
        const int64_t at = extraAtStart ? start : anchor->second - static_cast<int64_t>(k) + 1;
        // The variant needs a reference base before it, and the k bases from here must lie on the
        // reference.
        if (at < 1 || at + static_cast<int64_t>(k) > static_cast<int64_t>(Ref.size())) return;
        TVariant v;
        v.Contig = ContigIndex;
        v.Reference = ReferenceIndex;
        v.ContigColumn = h.First;
        v.Heterozygous = true;
        v.OneStrand = !h.BothStrands();
        // An indel that only one strand shows gets a lower fixed quality.
        v.Quality = h.BothStrands() ? 99 : 50;
        if (referenceIsLonger) {
            // The 0-based index of the first missing base is also the 1-based position of the base
            // before it, so no 1 is added.
            v.Position = at;
            v.Ref = Ref.substr(static_cast<size_t>(at - 1), k + 1);
            v.Alt = std::string(1, Ref[static_cast<size_t>(at - 1)]);
            v.Hgvs = DeletionHgvs(at, at + static_cast<int64_t>(k) - 1);
            LeftAlignDeletion(v);
        } else {
            // The bases only the longer allele has, taken from the side where they lie.
            const std::string added = extraAtStart ? longer.substr(0, k) : longer.substr(longer.size() - k);
            v.Position = at;
            v.Ref = std::string(1, Ref[static_cast<size_t>(at - 1)]);
            v.Alt = v.Ref + added;
            v.Hgvs = InsertionHgvs(at - 1, added);
            LeftAlignInsertion(v);
        }
        // Only the depth is wanted from this call. Which reads show the indel is known from their
        // double peaks, so the counts come from the evidence lists below.
        const TColumnReads r = ReadsAt(P, Contig, h.First, Reverse, [&](const TSample&, int64_t) { return false; });
        v.DepthForward = r.Depth[0];
        v.DepthReverse = r.Depth[1];
        // The evidence is sorted by the contig's strands, so the lists change places when the
        // contig runs against the reference.
        v.AltForward = static_cast<int>((Reverse ? h.Reverse : h.Forward).size());
        v.AltReverse = static_cast<int>((Reverse ? h.Forward : h.Reverse).size());
        Out.push_back(v);
    }

    // VCF places an indel as far towards the start as it can go.
    void LeftAlignDeletion(TVariant& v) const {
        int64_t before = v.Position - 1; // 0-based index of the base before
        std::string bases = v.Ref.substr(1);
        // While the base before equals the last one deleted, the deletion can move one place back
        // unseen. Taking the last A out of GCAAAT ends as CA to C at position 2. Index 0 is kept
        // as the base before.
        while (before >= 1 && Ref[static_cast<size_t>(before)] == bases.back()) {
            bases = Ref[static_cast<size_t>(before)] + bases.substr(0, bases.size() - 1);
            --before;
        }
        v.Position = before + 1;
        v.Ref = Ref[static_cast<size_t>(before)] + bases;
        v.Alt = std::string(1, Ref[static_cast<size_t>(before)]);
    }
    void LeftAlignInsertion(TVariant& v) const {
        int64_t before = v.Position - 1;
        std::string bases = v.Alt.substr(1);
        // The inserted bases rotate as they move: CA put in after the fifth base of GCACAT becomes
        // AC, then CA, and ends as G to GCA at position 1.
        while (before >= 1 && Ref[static_cast<size_t>(before)] == bases.back()) {
            bases = Ref[static_cast<size_t>(before)] + bases.substr(0, bases.size() - 1);
            --before;
        }
        v.Position = before + 1;
        v.Ref = std::string(1, Ref[static_cast<size_t>(before)]);
        v.Alt = v.Ref + bases;
    }

    // The fields shared by the variants read off the alignment. The column is that of letter q and
    // stays put when an indel is moved on the reference, so reads are counted where the alignment
    // showed it.
    TVariant Base(int64_t q) const {
        TVariant v;
        v.Contig = ContigIndex;
        v.Reference = ReferenceIndex;
        v.ContigColumn = C.Columns[static_cast<size_t>(q)];
        return v;
    }

    // The contig's base letter of a reference-strand letter.
    uint8_t ContigCode(char letter) const { return LetterToCode(Reverse ? ComplementLetter(letter) : letter); }

    void Substitution(int64_t q, int64_t t) {
        const char r = Ref[static_cast<size_t>(t)], mine = C.Letters[static_cast<size_t>(q)];
        const auto& het = C.Het[static_cast<size_t>(q)];
        // Inside a heterozygous indel both strands show double peaks of two alleles out of step.
        if (het && InHetIndel(C.Columns[static_cast<size_t>(q)])) return;
        // An N on either side tells nothing. A heterozygous column goes on even when its major
        // base equals the reference, because the minor one may differ.
        if (r == 'N' || (mine == 'N' && !het) || (!het && mine == r)) return;
        TVariant v = Base(q);
        v.Position = t + 1;
        v.Ref = std::string(1, r);
        std::string alts;
        if (het) {
            const char a = CodeToLetter(het->Major), b = CodeToLetter(het->Minor);
            // With reference A, the bases A and G leave G as the alternative; with reference C
            // both differ and Alt becomes "A,G".
            alts = r == a ? std::string(1, b) : r == b ? std::string(1, a) : std::string{a, b};
            v.Heterozygous = true;
            v.OneStrand = het->OneStrand;
            v.Quality = het->Quality;
            v.Alt = alts.size() == 1 ? alts : std::string{alts[0], ',', alts[1]};
        } else {
            alts = std::string(1, mine);
            v.Alt = alts;
            v.Quality = C.Quality[static_cast<size_t>(q)];
        }
        const std::string pos = std::to_string(v.Position);
        if (alts.size() == 1)
            v.Hgvs = "g." + pos + r + ">" + alts;
        else
            v.Hgvs = "g.[" + pos + r + ">" + alts[0] + "];[" + pos + r + ">" + alts[1] + "]";
        // Reads are stored in the contig's direction, so the alternatives are turned back to it
        // before the comparison. A read counts once, whether its main or its second base fits.
        std::vector<uint8_t> altCodes;
        for (char l : alts) altCodes.push_back(ContigCode(l));
        Count(v, [&](const TSample& s, int64_t p) {
            const uint8_t own = CurrentCode(s, p), second = SecondCodeAt(s, p);
            return std::any_of(altCodes.begin(), altCodes.end(), [&](uint8_t a) { return own == a || second == a; });
        });
        Out.push_back(v);
    }

    // Bases of the consensus the reference lacks, after reference base t - 1.
    void Insertion(int64_t q, int64_t t, int length) {
        const std::string inserted = C.Letters.substr(static_cast<size_t>(q), static_cast<size_t>(length));
        TVariant v = Base(q);
        v.Position = t; // the base before, 1-based; the walk starts on an aligned pair, so t >= 1
        v.Ref = std::string(1, Ref[static_cast<size_t>(t - 1)]);
        v.Alt = v.Ref + inserted;
        LeftAlignInsertion(v);
        // Named from where the alignment put the insertion, not from the position just moved
        // towards the start, because the name is shifted the other way.
        v.Hgvs = InsertionHgvs(t - 1, C.Letters.substr(static_cast<size_t>(q), static_cast<size_t>(length)));
        v.Quality = NeighbourQuality(q, length);
        const int64_t column = v.ContigColumn;
        // A read shows the insertion when it has a base in the column of its first letter,
        // whichever base that is.
        Count(v, [&](const TSample& s, int64_t p) { return p + s.Offset == column && CurrentCode(s, p) != 0; });
        Out.push_back(v);
    }

    // Reference bases t ... t + length - 1 the consensus lacks, before consensus letter q.
    void Deletion(int64_t q, int64_t t, int length) {
        // Letter q is the one after the missing bases. It exists because gaps at the end of the
        // alignment were cut off.
        TVariant v = Base(q);
        v.Position = t; // the base before, 1-based
        // The base before and all missing bases, so one letter longer than the deletion.
        v.Ref = Ref.substr(static_cast<size_t>(t - 1), static_cast<size_t>(length) + 1);
        v.Alt = std::string(1, Ref[static_cast<size_t>(t - 1)]);
        LeftAlignDeletion(v);
        v.Hgvs = DeletionHgvs(t, t + length - 1);
        // With a length of 0 the two neighbours are the letters q - 1 and q.
        v.Quality = NeighbourQuality(q, 0);
        // Reads that run through the place without the reference's bases: a gap, or no column.
        const int64_t before = C.Columns[static_cast<size_t>(q - 1)], after = v.ContigColumn;
        Count(v, [&](const TSample& s, int64_t p) {
            if (p + s.Offset != after) return false;
            for (int64_t k = before + 1 - s.Offset; k < p; ++k)
                if (k >= 1 && CurrentCode(s, k) != 0) return false;
            return true;
        });
        Out.push_back(v);
    }

    // Names follow the 3' rule: a change is placed as far towards the end as it can go.
    std::string DeletionHgvs(int64_t first, int64_t last) const {
        // Both indexes are 0-based. The deletion moves on while the base it would give back equals
        // the one it would take: the first A taken out of GCAAAT is named g.5del, and the first
        // two g.4_5del.
        while (last + 1 < static_cast<int64_t>(Ref.size()) &&
               Ref[static_cast<size_t>(first)] == Ref[static_cast<size_t>(last + 1)]) {
            ++first;
            ++last;
        }
        return "g." + std::to_string(first + 1) + (last > first ? "_" + std::to_string(last + 1) : "") + "del";
    }

    std::string InsertionHgvs(int64_t after, std::string inserted) const {
        // Expects at least one inserted base; after is the 0-based index of the base before it.
        // Each step moves the front letter to the back, so the resulting sequence stays the same.
        while (after + 1 < static_cast<int64_t>(Ref.size()) && Ref[static_cast<size_t>(after + 1)] == inserted.front()) {
            inserted = inserted.substr(1) + Ref[static_cast<size_t>(after + 1)];
            ++after;
        }
        const auto n = static_cast<int64_t>(inserted.size());
        // A copy of the bases just before it is a duplication. An A put in after the C of GCAAAT
        // moves on to the last A and is named g.5dup. The first test keeps the comparison from
        // starting before the reference.
        if (after + 1 >= n && Ref.compare(static_cast<size_t>(after + 1 - n), static_cast<size_t>(n), inserted) == 0)
            return "g." + (n == 1 ? std::to_string(after + 1) : std::to_string(after + 2 - n) + "_" + std::to_string(after + 1)) +
                   "dup";
        return "g." + std::to_string(after + 1) + "_" + std::to_string(after + 2) + "ins" + inserted;
    }

    // An indel's quality: the lower of the consensus qualities either side of it.
    int NeighbourQuality(int64_t q, int length) const {
        const auto n = static_cast<int64_t>(C.Quality.size());
        // Also the highest value returned, and the result when neither neighbour exists.
        int quality = 99;
        for (int64_t k : {q - 1, q + length})
            if (k >= 0 && k < n) quality = std::min(quality, C.Quality[static_cast<size_t>(k)]);
        return quality;
    }

    // Works in the variant's contig column, so that has to be set before the call.
    template <class ShowsAlt> void Count(TVariant& v, ShowsAlt showsAlt) const {
        const TColumnReads r = ReadsAt(P, Contig, v.ContigColumn, Reverse, showsAlt);
        v.DepthForward = r.Depth[0];
        v.DepthReverse = r.Depth[1];
        v.AltForward = r.Alt[0];
        v.AltReverse = r.Alt[1];
    }

    const TAssemblyProject& P;
    const TContig& Contig;
    int ContigIndex, ReferenceIndex;
    bool Reverse;
    const TConsensusLetters& C;
    const std::string& Ref;
    std::vector<THetIndel> Indels;
    // Contig column to 0-based reference index, filled by MapColumns.
    std::map<int64_t, int64_t> RefOfColumn;
    std::unordered_map<const TSample*, std::string> Seconds;
    std::vector<TVariant> Out;
};
} // namespace

std::string TVariant::Genotype() const {
    // Tested first because a call with two alternatives is marked heterozygous as well.
    if (Alt.find(',') != std::string::npos) return "1/2";
    return Heterozygous ? "0/1" : "1/1";
}

TVariantCall ampliko::CallVariants(const TAssemblyProject& p) {
    TVariantCall out;
    // Sample index and letters of each reference. The list is complete before the contigs are gone
    // through, so references into it stay valid.
    std::vector<std::pair<int, std::string>> references;
    for (size_t i = 0; i < p.Sample.size(); ++i)
        if (p.Sample[i].SampleType == stReference) references.emplace_back(static_cast<int>(i), ReferenceLetters(p.Sample[i]));
    const TMatrix matrix;
    for (size_t c = 0; c < p.Contig.size(); ++c) {
        // Each contig adds exactly one placement, in contig order, also when nothing could be
        // aligned.
        TReferencePlacement place;
        place.Contig = static_cast<int>(c);
        const TContig& contig = p.Contig[c];
        const bool onlyReferences = std::all_of(contig.SeqID.begin(), contig.SeqID.end(), [&](uint32_t id) {
            return id >= p.Sample.size() || p.Sample[id].SampleType == stReference;
        });
        if (contig.Consensus.empty() || onlyReferences || references.empty()) {
            out.Placements.push_back(place);
            continue;
        }
        TConsensusLetters forward = LettersOf(p, static_cast<int>(c)), backward = forward;
        TurnAround(backward);
        std::optional<TAlignment> best;
        for (const auto& [index, letters] : references) {
            // The product is formed as double so that two long sequences cannot overflow it.
            if (static_cast<double>(letters.size()) * static_cast<double>(forward.Letters.size()) > kMostAlignmentCells) {
                out.Notes.push_back(contig.Name + ": the reference " + p.Sample[static_cast<size_t>(index)].Name +
                                    " is too long to align to; cut it to the region the reads cover");
                continue;
            }
            for (bool reverse : {false, true}) {
                auto a = Align(reverse ? backward.Letters : forward.Letters, letters, matrix);
                // Only a higher score replaces the best, so on a tie the earlier reference wins,
                // and the forward direction before the reverse.
                if (a && (!best || a->Score > best->Score)) {
                    best = a;
                    place.Reference = index;
                    place.Reverse = reverse;
                }
            }
        }
        const double length = static_cast<double>(forward.Letters.size());
        // A consensus of 600 letters needs 300 of them aligned, and of those 300 at least 240
        // equal to the reference.
        if (!best || static_cast<double>(best->Aligned) < kLeastCoverage * length ||
            static_cast<double>(best->Matches) < kLeastIdentity * static_cast<double>(best->Aligned)) {
            if (best) out.Notes.push_back(contig.Name + ": no reference matches at least 80 % over half the consensus");
            // The search has already stored its best candidate, which has to be taken back when it
            // is refused.
            place.Reference = -1;
            out.Placements.push_back(place);
            continue;
        }
        // The search is bound to succeed, since the index was taken from this same list.
        const std::string& ref =
            std::find_if(references.begin(), references.end(), [&](const auto& r) { return r.first == place.Reference; })->second;
        // Inserted letters take up no reference. From a RefStart of 100, 50 pairs, 3 deleted bases
        // and 47 pairs cover 100 bases, so the placement runs from 101 to 200.
        int64_t span = 0;
        for (const TCigarOp& op : best->Ops)
            if (op.Op != 'I') span += op.Length;
        place.First = best->RefStart + 1;
        place.Last = best->RefStart + span;
        TVariantWalk walk(p, static_cast<int>(c), place.Reference, place.Reverse, place.Reverse ? backward : forward, ref,
                          HeterozygousIndels(p, static_cast<int>(c)));
        // Coding regions count on the record as it was read; a reference turned round is not it.
        const TSample& record = p.Sample[static_cast<size_t>(place.Reference)];
        for (TVariant& v : walk.Walk(*best)) {
            // The position and alleles are those already moved towards the start, the form
            // CodingEffects expects.
            if (!record.IsReverseComplementary) v.Coding = CodingEffects(ref, record.CodingRegions, v.Position, v.Ref, v.Alt);
            out.Variants.push_back(std::move(v));
        }
        out.Placements.push_back(place);
    }
    return out;
}
