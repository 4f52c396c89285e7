/*
 * Reads the preferences file into a project and the program's own preferences, and writes both
 * back under the same element and attribute names. Both directions take their path from
 * ConfigurationPath, so an empty name leads them to the same file. Reading clamps the margin, the
 * ratio, the list width and the input limits and drops odd window sizes, so an edited file still
 * loads. A setting whose element is absent keeps the value the caller's objects hold, except the
 * recent projects, which are emptied first. A new setting needs a line in both functions.
 */
#include "persistence/NB_ConfigurationFile.h"
#include "core/NB_Errors.h"
#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "core/NB_SettingLimits.h"
#include "persistence/internal/NB_XMLText.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

using namespace ampliko;

namespace {
constexpr const char* kConfigurationFile = "Ampliko Configuration.xml";

// The second-peak ratio as written (with a point), kept within its limits; the default otherwise.
double RatioOf(std::string_view text) {
    double ratio = kDefaultSecondaryPeakRatio;
    // The whole text has to be a number: "0.3x" stops at the x and gives the default, as does an
    // empty text. from_chars also accepts "inf" and "nan", which isfinite turns away; a NaN would
    // pass through clamp unchanged.
    const auto read = std::from_chars(text.data(), text.data() + text.size(), ratio);
    if (read.ec != std::errc() || read.ptr != text.data() + text.size() || !std::isfinite(ratio))
        return kDefaultSecondaryPeakRatio;
    return std::clamp(ratio, kLowestSecondaryPeakRatio, kHighestSecondaryPeakRatio);
}

// Code is the index into BaseColors, not a position in this list, so BaseColors must reach index
// 8. The names stay lower-case because the reader lower-cases the file's name before comparing.
struct TColorKey {
    const char* Name;
    int Code;
};
// Written in this order.
constexpr TColorKey kColorKeys[] = {{"color_a", 8}, {"color_c", 4}, {"color_g", 2}, {"color_t", 1}};

// ASCII letters only, whatever the locale; bytes above 127 stay as they are.
std::string LowerCase(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// A remembered window size; a size no screen has is dropped (the window then opens at its default).
TWindowSize WindowSizeOf(const pugi::xml_node& e) {
    const int w = e.attribute("width").as_int(0), h = e.attribute("height").as_int(0);
    // A missing or non-numeric attribute arrives as 0 and fails the same test. Both sides must
    // fit: 800 by 50 is dropped whole, not half kept.
    if (w < 100 || h < 100 || w > 20000 || h > 20000) return {};
    return {w, h};
}

std::string WindowSizeAttributes(const TWindowSize& size) {
    // Nothing is written for an unset size; the next reading then gets 0 for both sides and
    // returns the empty size again.
    if (size.Width <= 0 || size.Height <= 0) return {};
    return " width=\"" + std::to_string(size.Width) + "\" height=\"" + std::to_string(size.Height) + "\"";
}

std::string ConfigurationPath(const std::string& dataPath, const std::string& name) {
    // A given name is used as it stands and no folder is made for it. Otherwise the folder is
    // created, even when only reading, and a failure to do so is left in ec without a message. The
    // file name is appended without a separator, so dataPath must end in one.
    if (!name.empty()) return name;
    std::error_code ec;
    std::filesystem::create_directories(dataPath, ec);
    return dataPath + kConfigurationFile;
}
} // namespace

void ampliko::ReadXMLConfigFile(TAssemblyProject& project, TProgramPreferences& program, const std::string& AFilename) {
    const std::string file = ConfigurationPath(project.ApplicationConfigPath, AFilename);
    // Without a file both objects keep what they hold, the recent projects included.
    if (!FileExists(file)) return;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(file.c_str());
    if (!parsed) {
        // Set aside, so the configuration written at shut-down does not replace it unseen.
        const std::string backup = SetAsideDamagedFile(file);
        project.Host().ShowMessage(std::string("The configuration could not be read (") + parsed.description() + " at byte " +
                                       std::to_string(parsed.offset) + "). " +
                                       (backup.empty() ? "" : "It was kept as \"" + backup + "\"; ") +
                                       "the program starts with the default colours.",
                                   file);
        // Nothing has been assigned yet, so project and program keep the values they came with.
        return;
    }
    // The loop appends to this list, so a second reading without the clearing would list files
    // twice.
    program.RecentProjects.clear();
    // Elements are found at any depth and, through LowerCase, in any letter case; attribute names
    // must match exactly. A repeated setting overwrites the earlier one.
    for (const pugi::xpath_node& found : doc.select_nodes("//*")) {
        const pugi::xml_node e = found.node();
        if (LowerCase(e.name()) == "qualityconsensus")
            project.QualityConsensusMargin =
                static_cast<int>(std::clamp<int64_t>(e.attribute("margin").as_int(kDefaultQualityConsensusMargin),
                                                     kQualityConsensusMarginRange.Low, kQualityConsensusMarginRange.High));
        if (LowerCase(e.name()) == "secondarypeaks") project.SecondaryPeakRatio = RatioOf(e.attribute("ratio").value());
        // A missing server, ca or key gives an empty string that replaces the old value; a missing
        // atstartup counts as yes.
        if (LowerCase(e.name()) == "update") {
            program.UpdateServer = e.attribute("server").value();
            program.UpdateCAFile = e.attribute("ca").value();
            program.UpdateKeyFile = e.attribute("key").value();
            program.CheckForUpdatesAtStartup = e.attribute("atstartup").as_bool(true);
        }
        // A text that cannot be parsed puts the default back, whatever the failed attempt left in
        // ConsensusEnds.
        if (LowerCase(e.name()) == "consensusends" && !ParseConsensusEnds(e.attribute("value").value(), project.ConsensusEnds))
            project.ConsensusEnds = {};
        if (LowerCase(e.name()) == "recentproject" && program.RecentProjects.size() < kRecentProjects &&
            *e.attribute("file").value())
            program.RecentProjects.push_back(e.attribute("file").value());
        if (LowerCase(e.name()) == "contigeditor") {
            program.ContigEditorListWidth =
                static_cast<int>(std::clamp<int64_t>(e.attribute("listwidth").as_int(kDefaultContigEditorListWidth),
                                                     kContigEditorListWidthRange.Low, kContigEditorListWidthRange.High));
            program.ContigEditorSize = WindowSizeOf(e);
            program.ContigEditorShowsQuality = e.attribute("quality").as_bool(false);
        }
        if (LowerCase(e.name()) == "sequenceviewer") program.SequenceViewerSize = WindowSizeOf(e);
        if (LowerCase(e.name()) == "input") {
            project.MaxInputExpansion = std::clamp(e.attribute("maxexpansion").as_double(kDefaultMaxInputExpansion),
                                                   kLowestMaxInputExpansion, kHighestMaxInputExpansion);
            // Comparisons with NaN are false, so clamp hands it back unchanged and it has to be
            // caught afterwards.
            if (std::isnan(project.MaxInputExpansion)) project.MaxInputExpansion = kDefaultMaxInputExpansion;
            project.MaxInputSize =
                std::max<uint64_t>(e.attribute("maxsize").as_ullong(kDefaultMaxInputSize), kLowestMaxInputSize);
        }
        if (LowerCase(e.name()) != "color") continue;
        const std::string key = LowerCase(e.attribute("name").value());
        // An unknown colour name matches no key and is ignored; a known one without a value stores
        // 0.
        for (const TColorKey& k : kColorKeys)
            if (key == k.Name) project.BaseColors[k.Code] = e.attribute("value").as_int(0);
    }
}

void ampliko::SaveXMLConfigFile(const TAssemblyProject& project, const TProgramPreferences& program,
                                const std::string& AFilename) {
    // The declared encoding has to agree with XMLEscapeLatin1, through which the server, file and
    // project names below go. pugixml follows the declaration and hands the values back as UTF-8.
    std::string out = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                      "<!-- ===================================================================== -->\r\n"
                      "<!--  Display settings                                                    -->\r\n"
                      "<!--  Project:   Saved from Ampliko                                     -->\r\n"
                      "<!-- ===================================================================== -->\r\n"
                      "<configuration application=\"Ampliko\" version=\"1.0\">\r\n";
    for (const TColorKey& k : kColorKeys)
        out += std::string("<color name=\"") + k.Name + "\" value=\"" + std::to_string(project.BaseColors[k.Code]) + "\" />\r\n";
    // Programs that know only the colours pass over it.
    out += "<qualityconsensus margin=\"" + std::to_string(project.QualityConsensusMargin) + "\" />\r\n";
    // Written and read with a point whatever the desktop's language.
    char ratio[32];
    // Two decimals are kept: 0.337 is written as 0.34 and read back as that.
    const auto written = std::to_chars(ratio, ratio + sizeof ratio, project.SecondaryPeakRatio, std::chars_format::fixed, 2);
    out += "<secondarypeaks ratio=\"" + std::string(ratio, written.ptr) + "\" />\r\n";
    out += "<consensusends value=\"" + ConsensusEndsText(project.ConsensusEnds) + "\" />\r\n";
    out += "<contigeditor listwidth=\"" + std::to_string(program.ContigEditorListWidth) + "\"" +
           WindowSizeAttributes(program.ContigEditorSize) + " quality=\"" + (program.ContigEditorShowsQuality ? "1" : "0") +
           "\" />\r\n";
    out += "<sequenceviewer" + WindowSizeAttributes(program.SequenceViewerSize) + " />\r\n";
    char expansion[32];
    // Without a precision to_chars gives the shortest text that reads back as the same double, so
    // repeated saving loses nothing.
    const auto expansionEnd = std::to_chars(expansion, expansion + sizeof expansion, project.MaxInputExpansion);
    out += "<input maxexpansion=\"" + std::string(expansion, expansionEnd.ptr) + "\" maxsize=\"" +
           std::to_string(project.MaxInputSize) + "\" />\r\n";
    out += "<update server=\"" + XMLEscapeLatin1(program.UpdateServer) + "\" ca=\"" + XMLEscapeLatin1(program.UpdateCAFile) +
           "\" key=\"" + XMLEscapeLatin1(program.UpdateKeyFile) + "\" atstartup=\"" +
           (program.CheckForUpdatesAtStartup ? "1" : "0") + "\" />\r\n";
    for (const std::string& file : program.RecentProjects) out += "<recentproject file=\"" + XMLEscapeLatin1(file) + "\" />\r\n";
    out += "</configuration>\r\n";
    WriteFileAtomically(ConfigurationPath(project.ApplicationConfigPath, AFilename), out);
}
