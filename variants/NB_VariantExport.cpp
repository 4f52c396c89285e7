/*
 * Turns the variants, alleles and second bases found in an assembly project into text:
 * tab-separated tables, VCF and FASTA. The builders return the whole text as a string, and the
 * Write functions pass that string on to be written, so a builder that throws leaves the target
 * file untouched. The VCF builder is the most involved: it fixes the order of references and
 * samples from the placements, builds an htslib header from them, groups equal changes into one
 * record and fills a column per sample. Name cleaning is shared, so VCF sample columns and FASTA
 * headers spell names by the same rules.
 */
#include "variants/NB_VariantExport.h"

#include "core/NB_ClearRange.h"
#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "core/NB_SecondaryPeaks.h"
#include "core/NB_SeqUtils.h"

#include <htslib/kstring.h>
#include <htslib/vcf.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <tuple>

using namespace ampliko;

namespace {
// Escapes nothing, so a name that could hold a tab or line break has to go through Cell before it
// gets here.
std::string Tabbed(std::initializer_list<std::string> fields) {
    std::string line;
    for (const std::string& f : fields) line += (line.empty() ? "" : "\t") + f;
    return line + "\n";
}

// Names in a table stay on one line and in one column.
std::string Cell(const std::string& s) {
    return TableCell(s);
}

// Empty for a homozygous call, which leaves the strands column blank for it.
std::string StrandText(const TVariant& v) {
    if (!v.Heterozygous) return "";
    return v.OneStrand ? "one" : "both";
}

// Names made unique in the order given: the second "X" becomes "X_2".
std::vector<std::string> UniqueNames(const std::vector<std::string>& names) {
    // The result has the same length and order as the input, so callers can keep using their old
    // indices. The suffix is tried against names already given out: "X", "X_2", "X" becomes "X",
    // "X_2", "X_3". Empty names count as "unnamed" and are numbered the same way.
    std::set<std::string> taken;
    std::vector<std::string> out;
    for (const std::string& name : names) {
        std::string unique = name.empty() ? "unnamed" : name;
        for (int k = 2; taken.count(unique); ++k) unique = (name.empty() ? "unnamed" : name) + "_" + std::to_string(k);
        taken.insert(unique);
        out.push_back(unique);
    }
    return out;
}

// One name per alternative allele (INFO values hold no ';'): two base changes at one place are
// named one by one.
std::string HgvsPerAllele(const TVariant& v, int64_t position) {
    // Without a comma the stored text is used as it is. With Ref C, Alt "A,G" and position 10 the
    // result is "g.10C>A,g.10C>G". The loop takes each character other than a comma as an allele
    // of its own, so it suits single-letter alternatives only.
    if (v.Alt.find(',') == std::string::npos) return v.Hgvs;
    std::string out;
    for (char alt : v.Alt)
        if (alt != ',') out += (out.empty() ? "g." : ",g.") + std::to_string(position) + v.Ref + ">" + alt;
    return out;
}

// INFO values hold no blank, ';' or '=': one value per region and allele (comma-separated), words
// joined by '_', '=' percent-encoded.
std::string VCFInfoText(const std::string& text) {
    std::string out;
    for (size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        // A separator followed by a blank ends one value, and the blank is skipped with it. "a b;
        // c=d" becomes "a_b,c%3Dd". A ';' with no blank after it is kept as %3B, while such a
        // comma passes through unchanged.
        if ((c == ';' || c == ',') && k + 1 < text.size() && text[k + 1] == ' ') {
            out += ',';
            ++k;
        } else {
            out += c == ' ' ? "_" : c == '=' ? "%3D" : c == ';' ? "%3B" : std::string(1, c);
        }
    }
    return out;
}

// Lets unique_ptr free the htslib header on every way out, including the throw when the header
// cannot be synchronised.
struct THeaderDeleter {
    void operator()(bcf_hdr_t* h) const { bcf_hdr_destroy(h); }
};
struct TRecordDeleter {
    void operator()(bcf1_t* r) const { bcf_destroy(r); }
};

// Takes the text out of an htslib buffer and leaves the buffer empty. htslib allocates s.s with
// malloc, hence free; it is null if nothing was written. The reset matters because VariantsVCF
// uses one buffer for the header and then for each record: without it the next write would go to
// freed memory.
std::string Text(kstring_t& s) {
    std::string out(s.s ? s.s : "", s.l);
    free(s.s);
    s = KS_INITIALIZE;
    return out;
}
} // namespace

std::string ampliko::VCFName(const std::string& name) {
    // Cuts at the first blank or line end, so a name that starts with one yields an empty word and
    // becomes "unnamed".
    std::string word = name.substr(0, name.find_first_of(" \t\r\n"));
    for (char& c : word) {
        const auto u = static_cast<unsigned char>(c);
        // Anything outside printable ASCII is replaced byte by byte, so a two-byte UTF-8 letter
        // turns into two underscores. "pUC(19) x" gives "pUC_19_".
        if (u < 33 || u > 126 || c == ',' || c == '<' || c == '>' || c == '=' || c == '*' || c == '"' || c == '\'' || c == '[' ||
            c == ']' || c == '{' || c == '}' || c == '(' || c == ')' || c == '\\')
            c = '_';
    }
    return word.empty() ? "unnamed" : word;
}

std::string ampliko::VCFSampleName(const std::string& name) {
    std::string spaced = name;
    // Blanks and tabs must be replaced before VCFName runs, or it would cut the name at the first
    // of them. Line breaks are not replaced, so they still end the name.
    std::replace_if(
        spaced.begin(), spaced.end(), [](char c) { return c == ' ' || c == '\t'; }, '_');
    return VCFName(spaced);
}

std::string ampliko::VariantsTSV(const TAssemblyProject& p, const TVariantCall& call) {
    std::string out = Tabbed({"contig", "reference", "position", "ref", "alt", "genotype", "zygosity", "strands", "quality",
                              "depth_forward", "depth_reverse", "alt_forward", "alt_reverse", "hgvs", "contig_column", "coding"});
    // One row per variant in the order of the call. For a variant of a contig the column is
    // counted from the contig's Offset; for a read genotyped on its own (Read >= 0) ContigColumn
    // is written as it stands.
    for (const TVariant& v : call.Variants)
        out += Tabbed(
            {Cell(PlacementName(p, v.Contig, v.Read)), Cell(p.Sample[static_cast<size_t>(v.Reference)].Name),
             std::to_string(v.Position), v.Ref, v.Alt, v.Genotype(), v.Heterozygous ? "het" : "hom", StrandText(v),
             std::to_string(v.Quality), std::to_string(v.DepthForward), std::to_string(v.DepthReverse),
             std::to_string(v.AltForward), std::to_string(v.AltReverse), v.Hgvs,
             std::to_string(v.Read >= 0 ? v.ContigColumn : v.ContigColumn - p.Contig[static_cast<size_t>(v.Contig)].Offset),
             Cell(v.Coding)});
    return out;
}

namespace {
// Genotype quality below this is flagged LowQual.
constexpr int kLowestPassingQuality = 20;

// Both fields have to match: a read genotyped on its own and its contig are different samples.
bool SamePlace(const TVariant& v, const TReferencePlacement& place) {
    return v.Contig == place.Contig && v.Read == place.Read;
}
} // namespace

std::string ampliko::VariantsVCF(const TAssemblyProject& p, const TVariantCall& call) {
    // The references the contigs and reads lie on, and one sample per placement on one, in order.
    std::vector<int> references;
    // The order of this list is the order of the sample columns; a sample's index here is its slot
    // in all the FORMAT arrays below.
    std::vector<const TReferencePlacement*> placed;
    for (const TReferencePlacement& place : call.Placements) {
        if (place.Reference < 0) continue;
        placed.push_back(&place);
        if (std::find(references.begin(), references.end(), place.Reference) == references.end())
            references.push_back(place.Reference);
    }
    // Sorted before any name is derived, because the position in this list serves as the contig
    // order of the header and as the first part of the record key.
    std::sort(references.begin(), references.end());
    std::vector<std::string> referenceNames, sampleNames;
    for (int r : references) referenceNames.push_back(VCFName(p.Sample[static_cast<size_t>(r)].Name));
    for (const TReferencePlacement* place : placed)
        sampleNames.push_back(VCFSampleName(PlacementName(p, place->Contig, place->Read)));
    // Done after the cleaning, since cleaning can make different names equal: references "a b" and
    // "a c" both become "a", and then "a" and "a_2".
    referenceNames = UniqueNames(referenceNames);
    sampleNames = UniqueNames(sampleNames);

    // Mode "w" makes htslib put in the file format line and the PASS filter, so PASS can be looked
    // up later without being declared here.
    std::unique_ptr<bcf_hdr_t, THeaderDeleter> hdr(bcf_hdr_init("w"));
    bcf_hdr_append(hdr.get(), ("##source=Ampliko " + std::string(AMPLIKO_VERSION)).c_str());
    for (size_t i = 0; i < references.size(); ++i) {
        size_t length = 0;
        // Counts bytes whose high four bits are set, the half SecondBasesTSV shows as the base, so
        // gaps in the stored row do not lengthen the contig. Bytes 0x11, 0x01 and 0x44 give a
        // length of 2.
        for (char byte : p.Sample[static_cast<size_t>(references[i])].SSSeq) length += (static_cast<uint8_t>(byte) >> 4) != 0;
        bcf_hdr_append(hdr.get(), ("##contig=<ID=" + referenceNames[i] + ",length=" + std::to_string(length) + ">").c_str());
    }
    for (const char* line : {"##FILTER=<ID=LowQual,Description=\"Genotype quality below 20 in every sample\">",
                             "##FILTER=<ID=OneStrand,Description=\"A heterozygous call only one strand's traces show\">",
                             "##INFO=<ID=HGVS,Number=A,Type=String,Description=\"The change in HGVS g. notation\">",
                             "##INFO=<ID=CODING,Number=.,Type=String,Description=\"The change in each coding region of the "
                             "reference record: region, c. and p. notation, effect\">",
                             "##INFO=<ID=ONESTRAND,Number=0,Type=Flag,Description=\"A heterozygous call only one strand's "
                             "traces show\">",
                             "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">",
                             "##FORMAT=<ID=GQ,Number=1,Type=Integer,Description=\"Genotype quality (Phred)\">",
                             "##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"Reads covering the position\">",
                             "##FORMAT=<ID=AD,Number=R,Type=Integer,Description=\"Reads showing each allele (a read with "
                             "both peaks counts for both)\">",
                             "##FORMAT=<ID=ADF,Number=R,Type=Integer,Description=\"Reads showing each allele on the "
                             "forward strand\">",
                             "##FORMAT=<ID=ADR,Number=R,Type=Integer,Description=\"Reads showing each allele on the "
                             "reverse strand\">",
                             "##FORMAT=<ID=AF,Number=A,Type=Float,Description=\"Share of the allele among the reads' "
                             "allele counts (AD)\">"})
        bcf_hdr_append(hdr.get(), line);
    for (const std::string& name : sampleNames) bcf_hdr_add_sample(hdr.get(), name.c_str());
    // Has to come after the last header line and sample: it brings htslib's lookup tables up to
    // date, and the name and ID lookups below as well as the sample count rest on them.
    if (bcf_hdr_sync(hdr.get()) != 0) throw std::runtime_error("the VCF header could not be built");
    kstring_t text = KS_INITIALIZE;
    bcf_hdr_format(hdr.get(), 0, &text);
    std::string out = Text(text);

    // One record per reference position and change; every sample says what it shows there.
    using TKey = std::tuple<size_t, int64_t, std::string, std::string>;
    // The map sorts by reference rank, position, ref and alt, which puts the records in header and
    // coordinate order. "A" and "A,G" at one position are different keys and give two records.
    std::map<TKey, std::vector<const TVariant*>> records;
    for (const TVariant& v : call.Variants) {
        // The rank later indexes referenceNames, so a variant's Reference must also be the
        // reference of some placement.
        const size_t r = static_cast<size_t>(std::find(references.begin(), references.end(), v.Reference) - references.begin());
        records[{r, v.Position, v.Ref, v.Alt}].push_back(&v);
    }
    const auto samples = static_cast<int>(placed.size());
    const int pass = bcf_hdr_id2int(hdr.get(), BCF_DT_ID, "PASS"), lowQual = bcf_hdr_id2int(hdr.get(), BCF_DT_ID, "LowQual"),
              oneStrand = bcf_hdr_id2int(hdr.get(), BCF_DT_ID, "OneStrand");
    // One record is reused for all rounds, so bcf_clear must run first in each of them to drop the
    // fields of the round before.
    std::unique_ptr<bcf1_t, TRecordDeleter> rec(bcf_init());
    for (const auto& [key, variants] : records) {
        const auto& [r, position, ref, alt] = key;
        bcf_clear(rec.get());
        rec->rid = bcf_hdr_name2id(hdr.get(), referenceNames[r].c_str());
        // htslib counts positions from 0 while the variants count from 1; vcf_format adds the 1
        // back.
        rec->pos = position - 1;
        // Splits at commas and sets n_allele: ref C with alt "A,G" gives 3 alleles. It must
        // precede the reading of n_allele, from which the sizes of the arrays below follow.
        bcf_update_alleles_str(hdr.get(), rec.get(), (ref + "," + alt).c_str());
        const TVariant& first = *variants.front();
        int best = 0;
        // The best sample decides: qualities 12 and 35 give QUAL 35 and no LowQual, which appears
        // only when all samples with the change are below the limit.
        for (const TVariant* v : variants) best = std::max(best, v->Quality);
        rec->qual = static_cast<float>(best);
        // A single sample that shows the change on both strands is enough to clear the filter and
        // the flag for the whole record.
        const bool allOneStrand = std::all_of(variants.begin(), variants.end(), [](const TVariant* v) { return v->OneStrand; });
        std::vector<int> filters;
        if (best < kLowestPassingQuality) filters.push_back(lowQual);
        if (allOneStrand) filters.push_back(oneStrand);
        // PASS stands alone: it is added only when neither filter applies, whereas LowQual and
        // OneStrand can appear together.
        if (filters.empty()) filters.push_back(pass);
        bcf_update_filter(hdr.get(), rec.get(), filters.data(), static_cast<int>(filters.size()));
        const int alleles = rec->n_allele;
        bcf_update_info_string(hdr.get(), rec.get(), "HGVS", HgvsPerAllele(first, position).c_str());
        if (!first.Coding.empty()) bcf_update_info_string(hdr.get(), rec.get(), "CODING", VCFInfoText(first.Coding).c_str());
        if (allOneStrand) bcf_update_info_flag(hdr.get(), rec.get(), "ONESTRAND", nullptr, 1);
        // The AD family holds one row of `alleles` values per sample, laid end to end. Everything
        // starts as missing, so a sample without the change needs nothing but its genotype set.
        const auto cells = static_cast<size_t>(samples * alleles);
        std::vector<int32_t> gt(static_cast<size_t>(2 * samples), bcf_gt_missing),
            gq(static_cast<size_t>(samples), bcf_int32_missing), dp(gq), ad(cells, bcf_int32_missing), adf(ad), adr(ad);
        std::vector<float> af(static_cast<size_t>(samples * (alleles - 1)));
        // A missing float is a special NaN bit pattern in htslib, so it is set through this call
        // and not by assigning a number.
        for (float& f : af) bcf_float_set_missing(f);
        for (int s = 0; s < samples; ++s) {
            const auto slot = static_cast<size_t>(s);
            const TReferencePlacement& place = *placed[slot];
            const auto found =
                std::find_if(variants.begin(), variants.end(), [&](const TVariant* v) { return SamePlace(*v, place); });
            // The variants of a record are searched by placement; a sample that is not found gets
            // no quality or counts. The ends First and Last both count as covered.
            if (found == variants.end()) {
                // Covered without the change: the reference allele on both copies; not covered: ./.
                if (place.Reference == first.Reference && position >= place.First && position <= place.Last)
                    gt[2 * slot] = gt[2 * slot + 1] = bcf_gt_unphased(0);
                continue;
            }
            const TVariant& v = **found;
            const std::string g = v.Genotype();
            // Reads the genotype as two one-digit allele numbers with one character between them:
            // "0/1" gives alleles 0 and 1.
            gt[2 * slot] = bcf_gt_unphased(g[0] - '0');
            gt[2 * slot + 1] = bcf_gt_unphased(g[2] - '0');
            gq[slot] = v.Quality;
            dp[slot] = v.DepthForward + v.DepthReverse;
            // Start of the sample's row: slot 2 with 3 alleles begins at 6. The reference count
            // comes first, then the alternatives.
            const auto row = slot * static_cast<size_t>(alleles);
            adf[row] = v.RefForward;
            adr[row] = v.RefReverse;
            ad[row] = v.RefForward + v.RefReverse;
            // With two alternatives the split between them is not known.
            if (alleles == 2) {
                adf[row + 1] = v.AltForward;
                adr[row + 1] = v.AltReverse;
                ad[row + 1] = v.AltForward + v.AltReverse;
                // Stays missing when no read was counted, which also avoids dividing by zero. 3
                // reference and 1 alternative reads give 0.25. Indexing by slot works because
                // there is one alternative here, thus one value per sample.
                if (ad[row] + ad[row + 1] > 0)
                    af[slot] = static_cast<float>(ad[row + 1]) / static_cast<float>(ad[row] + ad[row + 1]);
            }
        }
        bcf_update_genotypes(hdr.get(), rec.get(), gt.data(), static_cast<int>(gt.size()));
        bcf_update_format_int32(hdr.get(), rec.get(), "GQ", gq.data(), samples);
        bcf_update_format_int32(hdr.get(), rec.get(), "DP", dp.data(), samples);
        bcf_update_format_int32(hdr.get(), rec.get(), "AD", ad.data(), static_cast<int>(ad.size()));
        bcf_update_format_int32(hdr.get(), rec.get(), "ADF", adf.data(), static_cast<int>(adf.size()));
        bcf_update_format_int32(hdr.get(), rec.get(), "ADR", adr.data(), static_cast<int>(adr.size()));
        bcf_update_format_float(hdr.get(), rec.get(), "AF", af.data(), static_cast<int>(af.size()));
        // Formats the finished record with its line end. Text then empties the buffer, so no
        // record is output twice.
        vcf_format(hdr.get(), rec.get(), &text);
        out += Text(text);
    }
    return out;
}

std::string ampliko::AllelesFASTA(const TAssemblyProject& p, const TVariantCall& call) {
    std::string out;
    // to_string writes a minus by itself, so only gains need a sign added: 3 gives "+3", -7 gives
    // "-7" and 0 gives "0".
    auto change = [](int c) { return c > 0 ? "+" + std::to_string(c) : std::to_string(c); };
    auto share = [](double s) {
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", s);
        return std::string(text);
    };
    for (const TReadAlleles& a : call.Alleles) {
        int k = 0;
        for (const TReadAlleles::TAllele* allele : {&a.First, &a.Second}) {
            // The cleaned name has no blanks, so the first blank in the header line ends the name
            // and the key=value fields follow.
            out += ">" + VCFSampleName(p.Sample[static_cast<size_t>(a.Read)].Name) + " allele=" + std::to_string(++k) +
                   " share=" + share(allele->Share) + " change=" + change(allele->Change) + "\n";
            // Wraps at 60 letters: 130 letters make lines of 60, 60 and 10. An allele with no
            // letters gets its header line only.
            for (size_t i = 0; i < allele->Letters.size(); i += 60) out += allele->Letters.substr(i, 60) + "\n";
        }
    }
    return out;
}

void ampliko::WriteAllelesFASTA(const TAssemblyProject& p, const TVariantCall& call, const std::string& file) {
    WriteFileAtomically(file, AllelesFASTA(p, call));
}

std::string ampliko::SecondBasesTSV(const TAssemblyProject& p, const std::vector<uint32_t>& samples) {
    std::string out = Tabbed({"read", "contig", "position", "base", "second", "code", "clear"});
    for (uint32_t id : samples) {
        // Numbers beyond the project's reads are passed over silently, as are reads without
        // secondary calls.
        if (id >= p.Sample.size()) continue;
        const TSample& s = p.Sample[id];
        if (s.SecondaryCalls.empty()) continue;
        // Read with the same index as SSSeq below, so it needs a code for each place of the row,
        // gaps included.
        const std::string seconds = SecondaryCodesAsShown(s);
        // ContigID counts from 1 and 0 means no contig, hence the -1. A read without a contig gets
        // an empty cell.
        const std::string contig =
            s.ContigID != 0 && s.ContigID <= p.Contig.size() ? Cell(p.Contig[s.ContigID - 1].Name) : std::string();
        const TClearRange clear = ClearRange(s);
        // Two counts run side by side: `own` numbers the read's bases, `position` the places of
        // the row with gaps. With a gap at place 3, the base at place 4 has own 3 and position 4.
        // The table shows `own`, but the clear range is compared with `position`.
        int64_t own = 0;
        for (size_t k = 0; k < s.SSSeq.size(); ++k) {
            const auto byte = static_cast<uint8_t>(s.SSSeq[k]);
            if ((byte & 0x0F) == 0) continue; // a gap of the layout: not one of the read's bases
            ++own;
            // `own` has already been raised here, so bases without a second peak are counted
            // although they get no line. The base shown is the high half of the byte, and joining
            // its bits with those of the second base gives the ambiguity code: 1 | 4 = 5.
            const auto second = static_cast<uint8_t>(seconds[k]), base = static_cast<uint8_t>(byte >> 4);
            if (second == 0) continue;
            const auto position = static_cast<int64_t>(k) + 1;
            out +=
                Tabbed({Cell(s.Name), contig, std::to_string(own), std::string(1, CodeToLetter(base)),
                        std::string(1, CodeToLetter(second)), std::string(1, CodeToLetter(static_cast<uint8_t>(base | second))),
                        position >= clear.First && position <= clear.Last ? "yes" : "no"});
        }
    }
    return out;
}

void ampliko::WriteSecondBasesTSV(const TAssemblyProject& p, const std::vector<uint32_t>& samples, const std::string& file) {
    WriteFileAtomically(file, SecondBasesTSV(p, samples));
}

void ampliko::WriteVariantsTSV(const TAssemblyProject& p, const TVariantCall& call, const std::string& file) {
    WriteFileAtomically(file, VariantsTSV(p, call));
}

void ampliko::WriteVariantsVCF(const TAssemblyProject& p, const TVariantCall& call, const std::string& file) {
    WriteFileAtomically(file, VariantsVCF(p, call));
}
