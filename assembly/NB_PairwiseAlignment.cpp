/*
 * Aligns two letter strings with parasail and turns its CIGAR into start positions, operations and
 * identity counts. AlignWithFreeEnds scores with the one matrix that Matrix() shares, strips the
 * gaps at both ends, then walks the remaining operations to count matches. It returns nothing when
 * a string is empty or parasail yields no result or CIGAR.
 */
#include "assembly/NB_PairwiseAlignment.h"

#include <parasail.h>

#include <memory>

namespace ampliko {
namespace {
// parasail charges the open cost for a gap's first position and the extend cost for each later
// one: a gap of 3 costs 5 + 2 + 2 = 9.
constexpr int kMatch = 2, kMismatch = -3, kGapOpen = 5, kGapExtend = 2;

struct TMatrix {
    TMatrix() : M(parasail_matrix_create("ACGTN", kMatch, kMismatch)) {
        for (int i = 0; i < 5; ++i) {
            parasail_matrix_set_value(M, 4, i, 0);
            parasail_matrix_set_value(M, i, 4, 0);
        }
    }
    ~TMatrix() { parasail_matrix_free(M); }
    TMatrix(const TMatrix&) = delete;
    TMatrix& operator=(const TMatrix&) = delete;
    parasail_matrix_t* M;
};

// Created once; parasail only reads it, from any thread.
const TMatrix& Matrix() {
    static const TMatrix m;
    return m;
}
} // namespace

std::optional<TAlignment> AlignWithFreeEnds(const std::string& query, const std::string& ref) {
    if (query.empty() || ref.empty()) return std::nullopt;
    const parasail_matrix_t* m = Matrix().M;
    std::unique_ptr<parasail_result_t, void (*)(parasail_result_t*)> r(
        parasail_sg_trace_scan_sat(query.data(), static_cast<int>(query.size()), ref.data(), static_cast<int>(ref.size()),
                                   kGapOpen, kGapExtend, m),
        parasail_result_free);
    if (!r) return std::nullopt;
    std::unique_ptr<parasail_cigar_t, void (*)(parasail_cigar_t*)> cigar(
        parasail_result_get_cigar(r.get(), query.data(), static_cast<int>(query.size()), ref.data(), static_cast<int>(ref.size()),
                                  m),
        parasail_cigar_free);
    if (!cigar) return std::nullopt;
    TAlignment a;
    a.Score = parasail_result_get_score(r.get());
    a.QueryStart = cigar->beg_query;
    a.RefStart = cigar->beg_ref;
    for (int i = 0; i < cigar->len; ++i)
        a.Ops.push_back({parasail_cigar_decode_op(cigar->seq[i]), static_cast<int>(parasail_cigar_decode_len(cigar->seq[i]))});
    // A free gap at the start comes as a leading operation: 3I moves QueryStart on by 3 and is
    // dropped, so both starts name the first paired bases.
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
        // A base no read tells (N) is neither a match nor a mismatch.
        for (int j = 0; j < op.Length; ++j) {
            const char mine = query[static_cast<size_t>(q + j)];
            if (mine == 'N') continue;
            ++a.Aligned;
            // An inserted base counts as aligned but not as a match, while a deletion adds to
            // neither: 50=, 2I, 48= gives Aligned 100 and Matches 98.
            if (op.Op != 'I') a.Matches += mine == ref[static_cast<size_t>(t + j)];
        }
        q += op.Length;
        if (op.Op != 'I') t += op.Length;
    }
    return a;
}
} // namespace ampliko
