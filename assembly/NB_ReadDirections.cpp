// Which way a read runs by what its name (or the user's sample sheet) says, and contigs turned to
// run as their forward reads do: used by the assembler and by the assembly by specimen alike.
#include "assembly/NB_ReadDirections.h"

#include "assembly/NB_ContigOperations.h"
#include "assembly/NB_PlateWells.h"
#include "core/NB_NameRule.h"

#include <string_view>

using namespace ampliko;

namespace {
std::string RegexEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

std::string Lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// Primer names read as reverse: a direction letter R after the name's stem (LepR1, M13R(-27)),
// the COI reverse primers' stem HCO, or a terminator primer.
bool PrimerIsReverse(const std::string& name) {
    static const TNameRule reverse("(^|[^a-z])r$|r[0-9(]|^hco|term");
    return reverse.Search(name);
}

} // namespace

std::vector<std::string> ampliko::PrimerNames(const TAssemblyProject& p) {
    std::vector<std::string> names;
    for (const auto& r : p.ClippingRecord)
        if (r.cs_type == "primer" && !r.cs_name.empty()) names.push_back(r.cs_name);
    return names;
}

std::string ampliko::DefaultSpecimenPattern(const std::vector<std::string>& primerNames) {
    std::string tags = "f|r|fwd|rev|forward|reverse";
    for (const std::string& name : primerNames) tags.append("|").append(RegexEscaped(name));
    return "^(.+?)(?:[_.-][0-9]+)?[_.-](?:" + tags + ")$";
}

bool ampliko::NameMarksReverseRead(const std::string& name, const std::vector<std::string>& primerNames) {
    static const TNameRule reverseTag("[_.-](r|rev|reverse)$");
    if (reverseTag.Search(name)) return true;
    const std::string lower = Lower(name);
    for (const std::string& primer : primerNames) {
        const std::string tag = Lower(primer);
        if (lower.size() > tag.size() && lower.ends_with(tag) &&
            std::string_view("_.-").find(lower[lower.size() - tag.size() - 1]) != std::string_view::npos)
            return PrimerIsReverse(primer);
    }
    return false;
}

namespace {
// A read's direction as the user's specimen table gives it, else as its name tells.
bool ReadIsReverse(const TAssemblyProject& p, const TSample& read, const std::vector<std::string>& primers) {
    if (const TSpecimenAssignment* a = AssignmentOf(p.SpecimenTableIn, read); a && a->Direction) return a->Direction == 'R';
    return NameMarksReverseRead(read.Name, primers);
}

} // namespace

void ampliko::OrientContigsForward(TAssemblyProject& project, size_t AFirstContig) {
    const std::vector<std::string> primers = PrimerNames(project);
    for (size_t c = AFirstContig; c < project.Contig.size(); ++c) {
        int against = 0;
        for (uint32_t id : project.Contig[c].SeqID)
            against += project.Sample[id].IsReverseComplementary != ReadIsReverse(project, project.Sample[id], primers) ? 1 : -1;
        if (against > 0) ReverseComplementContig(project, static_cast<int>(c));
    }
}
