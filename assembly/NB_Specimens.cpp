// Assembly by specimen: each specimen's reads (typically one forward and one reverse read of an
// amplicon) assembled on their own, so related specimens never merge, with a table to review.
#include "assembly/NB_Specimens.h"

#include "assembly/NB_Assembler.h"
#include "assembly/NB_Consensus.h"
#include "assembly/NB_ContigOperations.h"
#include "assembly/NB_Heterozygous.h"
#include "assembly/NB_PlateWells.h"
#include "core/NB_ContigLayout.h"
#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "core/NB_Quality.h"
#include "core/NB_Workers.h"

#include "core/NB_NameRule.h"
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <map>
#include <thread>

using namespace ampliko;

namespace {
// The well of a specimen: the table's, else the first of its reads' names that holds one.
std::string WellOfSpecimen(const TAssemblyProject& p, const std::vector<uint32_t>& reads) {
    // The table is asked for all reads before any name is looked at, so a well entered for the
    // second read wins over one found in the first read's name.
    for (uint32_t id : reads)
        if (const TSpecimenAssignment* a = AssignmentOf(p.SpecimenTableIn, p.Sample[id]); a && !a->Well.empty()) return a->Well;
    for (uint32_t id : reads)
        if (const auto well = WellInName(p.Sample[id].Name, p.WellPattern)) return WellText(*well);
    return {};
}
} // namespace

namespace {
// Below this consensus quality a column where reads disagree is left for the user to decide.
constexpr int kDoubtfulPhred = 20;

// The figures of a specimen's contig for the results table.
// Columns where two reads call different bases (or a base and a gap); an N or another
// ambiguity is no call.
std::vector<bool> ColumnsWhereCallsDiffer(const TAssemblyProject& p, const TContig& c) {
    // Remembers the first call met in each column and compares every later one with it. That is
    // enough, because if any two calls differ, at least one of them differs from the first. 0xFF
    // marks a column without a call, since a four-bit code cannot reach it.
    const size_t n = c.Consensus.size();
    std::vector<uint8_t> call(n, 0xFF);
    std::vector<bool> differ(n, false);
    for (uint32_t id : c.SeqID) {
        const TSample& s = p.Sample[id];
        const TClearRange r = ClearRange(s);
        for (int64_t pos = r.First; pos <= r.Last; ++pos) {
            // Read positions count from 1 and the read's offset moves them into layout columns;
            // the contig's first column is c.Offset + 1, which becomes index 0. With a read offset
            // of 10 and a contig offset of 0, position 1 lands on index 10.
            const int64_t k = pos + static_cast<int64_t>(s.Offset) - c.Offset - 1;
            // The upper four bits hold the call as it now stands, one bit per base. A gap is 0 and
            // has no bit set, so it passes the test below as a call, while a code with several
            // bits is skipped.
            const auto e = static_cast<uint8_t>(static_cast<uint8_t>(s.SSSeq[pos - 1]) >> 4);
            if (k < 0 || k >= static_cast<int64_t>(n) || std::popcount(e) > 1) continue;
            uint8_t& first = call[static_cast<size_t>(k)];
            if (first == 0xFF)
                first = e;
            else if (first != e)
                differ[static_cast<size_t>(k)] = true;
        }
    }
    return differ;
}

// Fills in the figures that come from the contig; name, reads, well and status are the caller's.
// The counters are added to and not reset, so r must be a new result. The reads and the contig
// must already be in p under their final indices.
void DescribeContig(const TAssemblyProject& p, int contig, TSpecimenResult& r) {
    const TContig& c = p.Contig[static_cast<size_t>(contig)];
    r.Contig = contig;
    r.ReadsJoined = static_cast<uint32_t>(c.SeqID.size());
    const std::string quality = CreateConsensusQuality(p, contig);
    for (uint32_t id : c.SeqID) r.HasQuality = r.HasQuality || !p.Sample[id].QualityScores.empty();
    // Counting starts at the contig's first column, so counts[k] and Consensus[k] speak of the
    // same column.
    const auto counts = CountColumns(p.Sample, c.SeqID, c.Offset + 1, static_cast<int64_t>(c.Consensus.size()));
    std::vector<bool> callsDiffer = ColumnsWhereCallsDiffer(p, c);
    // A heterozygous column is what the traces show, not a conflict to settle.
    std::vector<bool> heterozygous(c.Consensus.size(), false);
    for (const THetCall& h : HeterozygousColumns(p.Sample, c.SeqID, c.Offset + 1, static_cast<int64_t>(c.Consensus.size())))
        heterozygous[static_cast<size_t>(h.Column - c.Offset - 1)] = true;
    int64_t qualitySum = 0;
    uint32_t agreeing = 0;
    // Starts at the top of the scale so that the first called column lowers it; it is set to 0 at
    // the end when no read has qualities.
    r.LowestQuality = kHighestPhred;
    for (size_t k = 0; k < c.Consensus.size(); ++k) {
        // Columns two or more clear ranges cover, and whether those reads agree there.
        const TColumnCounts& column = counts[k];
        uint32_t covering = column.Gaps();
        for (int b = 1; b <= 4; ++b) covering += column.n[static_cast<size_t>(b)];
        // The reads agree when a single count equals the whole cover: two reads with the same base
        // give a count of 2 out of 2, two different bases give 1 and 1. An uncovered column would
        // match its zero counts, which is why agreement is used only together with shared.
        const bool shared = covering >= 2, agree = std::count(column.n.begin(), column.n.end(), covering) > 0;
        r.OverlapLength += shared;
        agreeing += shared && agree;
        const auto code = static_cast<uint8_t>(c.Consensus[k]);
        // A gap in the consensus adds nothing to length, quality or conflicts, but its column has
        // already been counted in the overlap figures above.
        if (code == 0) continue;
        ++r.ConsensusLength;
        r.Ambiguous += std::popcount(code) > 1;
        const int q = static_cast<uint8_t>(quality[k]);
        qualitySum += q;
        r.LowestQuality = std::min(r.LowestQuality, q);
        // Reads that call different bases where their qualities do not settle it: what a
        // reviewer looks at first.
        if (callsDiffer[k] && q < kDoubtfulPhred && !heterozygous[k]) {
            // Conflict columns count from 1 along the consensus with its gaps included, so they
            // are not positions in the ungapped sequence.
            r.ConflictColumns.push_back(static_cast<int64_t>(k) + 1);
            if (r.Conflicting++ == 0) r.FirstConflict = r.ConflictColumns.back();
        }
    }
    // The span counts from 1 and includes both ends, hence the k - 1 below. Heterozygous columns
    // are counted only within it, whereas conflicts are counted over the whole contig.
    const TSpan clear = ConsensusClearSpan(p, contig, p.ConsensusEnds);
    for (int64_t k = clear.First; k <= clear.Last; ++k) {
        const auto code = static_cast<uint8_t>(c.Consensus[static_cast<size_t>(k - 1)]);
        r.ClearConsensusLength += code != 0;
        r.ClearAmbiguous += std::popcount(code) > 1;
        r.Heterozygous += heterozygous[static_cast<size_t>(k - 1)];
    }
    // The mean runs over the columns with a base, the same ones that were summed; a consensus of
    // gaps alone leaves it unset.
    if (r.ConsensusLength > 0) r.MeanQuality = static_cast<double>(qualitySum) / r.ConsensusLength;
    if (!r.HasQuality) r.LowestQuality = 0;
    // Percentage of the shared columns in which the reads agree: 297 of 300 gives 99.
    if (r.OverlapLength > 0) r.OverlapIdentity = 100.0 * agreeing / r.OverlapLength;
}

// The first condition that holds names the status, so the order is a ranking: a contig with a mean
// quality of 28 and two conflicts is "low quality". Quality is judged only where some read has
// scores.
std::string StatusOf(const TSpecimenResult& r) {
    if (r.Reads < 2) return "single read";
    if (r.Contig < 0) return "not joined";
    if (r.HasQuality && r.MeanQuality < 30) return "low quality";
    if (r.Conflicting > 0) return "conflicts";
    if (r.Heterozygous > 0) return "heterozygous";
    return "ok";
}
} // namespace

// Only the read lists change here; contig index, figures and status stay until
// RefreshSpecimenResults computes them. An empty map leaves the lists as they are.
void ampliko::FollowSpecimenResults(TSpecimenResultArray& results, const TProjectChange& change) {
    if (change.SampleMap.empty()) return;
    for (TSpecimenResult& r : results) {
        TLongWordArray kept;
        for (uint32_t id : r.Samples)
            if (const int to = MappedIndex(change.SampleMap, static_cast<int>(id)); to >= 0)
                kept.push_back(static_cast<uint32_t>(to));
        r.Samples = std::move(kept);
    }
}

void ampliko::RefreshSpecimenResults(const TAssemblyProject& p, TSpecimenResultArray& results) {
    for (TSpecimenResult& r : results) {
        // Built from a new result because DescribeContig adds to its counters. Name, well and the
        // number of usable reads are carried over, as the last was counted when the specimen was
        // assembled.
        TSpecimenResult fresh;
        fresh.Name = r.Name;
        fresh.Well = r.Well;
        fresh.Reads = r.Reads;
        std::map<int, int> readsIn; // contig -> reads of the specimen in it
        for (uint32_t id : r.Samples) {
            if (id >= p.Sample.size()) continue;
            fresh.Samples.push_back(id);
            // ContigID counts from 1 and 0 means unassembled, so the key is the index into
            // p.Contig.
            if (p.Sample[id].ContigID != 0) ++readsIn[static_cast<int>(p.Sample[id].ContigID) - 1];
        }
        fresh.Contigs = static_cast<uint32_t>(readsIn.size());
        // The specimen's contig is the one that holds most of its reads (the first of equals).
        int contig = -1, most = 0;
        for (const auto& [c, n] : readsIn)
            if (n > most) contig = c, most = n;
        if (contig >= 0 && static_cast<size_t>(contig) < p.Contig.size()) DescribeContig(p, contig, fresh);
        fresh.Status = StatusOf(fresh);
        r = std::move(fresh);
    }
}

// The index must be that of an existing contig. Every read of the contig counts in Reads, with no
// minimum length as in AssembleBySpecimen.
TSpecimenResult ampliko::ContigAsSpecimen(const TAssemblyProject& p, int contig) {
    const TContig& c = p.Contig[static_cast<size_t>(contig)];
    TSpecimenResult r;
    r.Name = c.Name;
    r.Samples = c.SeqID;
    r.Reads = static_cast<uint32_t>(c.SeqID.size());
    r.Contigs = 1;
    r.Well = WellOfSpecimen(p, c.SeqID);
    DescribeContig(p, contig, r);
    r.Status = StatusOf(r);
    return r;
}

void ampliko::AssembleBySpecimen(TAssemblyProject& project, const TAssemblySettings& settings) {
    project.SpecimenResults.clear();
    project.LastAssemblyRun = settings;
    const std::vector<std::string> primers = PrimerNames(project);
    const std::string pattern = settings.SpecimenPattern.empty() ? DefaultSpecimenPattern(primers) : settings.SpecimenPattern;
    if (const std::string problem = SpecimenRuleProblem(pattern); !problem.empty())
        throw std::invalid_argument("The specimen rule \"" + pattern + "\" " + problem + ".");
    const TNameRule rule(pattern);
    auto progress = project.Host().CreateProgress("Assembly by specimen");
    // Specimens in the order of their first read. Names are matched inside the progress, so a
    // plate of thousands of reads can be cancelled here too (nothing has changed yet).
    std::vector<std::string> names;
    std::map<std::string, std::vector<uint32_t>> reads;
    for (uint32_t i = 0; i < project.Sample.size(); ++i) {
        const TSample& s = project.Sample[i];
        if (i % 256 == 0 &&
            progress->Update("Grouping reads by specimen", 100.0 * i / static_cast<double>(project.Sample.size()), ""))
            return;
        if (!s.IsSelected || s.ContigID != 0) continue;
        std::string specimen;
        if (const TSpecimenAssignment* a = AssignmentOf(settings.SpecimenTableIn, s))
            specimen = a->Specimen;
        else if (!rule.FullMatch(s.Name, &specimen) || specimen.empty())
            specimen = s.Name;
        if (!reads.count(specimen)) names.push_back(specimen);
        reads[specimen].push_back(i);
    }
    // Each specimen in a working project of its own, on as many threads as there are cores.
    std::vector<std::unique_ptr<TAssemblyProject>> work(names.size());
    const TJobsOutcome outcome = RunJobsOnWorkers(
        names.size(),
        [&](size_t k) {
            auto p = TAssemblyProject::WorkingCopyOfSettings(project);
            for (uint32_t id : reads[names[k]]) p->Sample.push_back(project.Sample[id]);
            if (p->Sample.size() >= 2) Bit4kmerAssemble(*p, settings);
            work[k] = std::move(p);
        },
        [&](size_t done) {
            return progress->Update("Assembling specimen " + std::to_string(done + 1) + " of " + std::to_string(names.size()),
                                    100.0 * static_cast<double>(done) / static_cast<double>(std::max<size_t>(names.size(), 1)),
                                    "");
        });
    // A failure leaves the project as it was, and says which specimen and why.
    if (outcome.Error) try {
            std::rethrow_exception(outcome.Error);
        } catch (const std::bad_alloc&) {
            throw std::runtime_error("assembling specimen " + NameForText(names[outcome.FailedJob]) + ": out of memory");
        } catch (const std::exception& e) {
            throw std::runtime_error("assembling specimen " + NameForText(names[outcome.FailedJob]) + ": " + e.what());
        }
    const std::vector<char>& finished = outcome.Finished;
    const bool stop = std::find(finished.begin(), finished.end(), 0) != finished.end();
    // Results back into the project in specimen order; specimens not reached stay as they were.
    size_t specimens = 0, contigs = 0;
    for (size_t k = 0; k < names.size(); ++k) {
        if (!finished[k]) continue;
        TAssemblyProject& p = *work[k];
        const std::vector<uint32_t>& ids = reads[names[k]];
        const size_t base = project.Contig.size();
        OrientContigsForward(p, 0);
        TSpecimenResult r;
        r.Name = names[k];
        r.Samples = ids;
        r.Well = WellOfSpecimen(project, ids);
        for (uint32_t i = 0; i < ids.size(); ++i) {
            project.Sample[ids[i]] = std::move(p.Sample[i]);
            r.Reads += project.Sample[ids[i]].RightTrim >= project.Sample[ids[i]].LeftTrim + settings.MinOverlap - 1 ? 1 : 0;
            if (project.Sample[ids[i]].ContigID != 0) project.Sample[ids[i]].ContigID += static_cast<uint32_t>(base);
        }
        for (size_t c = 0; c < p.Contig.size(); ++c) {
            TContig contig = std::move(p.Contig[c]);
            for (auto& id : contig.SeqID) id = ids[id];
            contig.Name = c == 0 ? names[k] : names[k] + " (" + std::to_string(c + 1) + ")";
            project.Contig.push_back(std::move(contig));
        }
        r.Contigs = static_cast<uint32_t>(p.Contig.size());
        if (!p.Contig.empty()) DescribeContig(project, static_cast<int>(base), r);
        r.Status = StatusOf(r);
        project.SpecimenResults.push_back(std::move(r));
        ++specimens;
        contigs += p.Contig.size();
    }
    progress.reset();
    project.Host().EnableOwner();
    project.AddProjectCommentLine("  Assembly by specimen:");
    project.AddProjectCommentLine("    - Specimens: \t" + std::to_string(specimens) + (stop ? " (cancelled)" : ""));
    project.AddProjectCommentLine("    - Contigs: \t" + std::to_string(contigs));
}

std::string ampliko::CloneCheckText(const TSpecimenResult& r) {
    std::string details;
    for (const auto* list : {&r.CloneDifferences, &r.CloneUncovered})
        for (const std::string& item : *list) details += (details.empty() ? ": " : "; ") + item;
    return r.CloneVerdict.empty() ? std::string() : r.CloneVerdict + details;
}
