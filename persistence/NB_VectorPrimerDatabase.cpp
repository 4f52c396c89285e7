/*
 * Loads the clipping records of a project from an XML file in the application data folder and
 * writes them back. Reading replaces the project's list with the standard records, the file's
 * records or nothing, depending on whether the file is absent, readable or damaged. Saving
 * rewrites the whole file from that list, so a record missing from memory is gone from the file
 * afterwards. Both paths join folder and file name directly, so ApplicationDataPath must end with
 * a separator.
 */
#include "persistence/NB_VectorPrimerDatabase.h"
#include "core/NB_Errors.h"
#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "core/NB_StandardRecords.h"
#include "persistence/internal/NB_XMLText.h"

#include <pugixml.hpp>

#include <filesystem>

using namespace ampliko;

namespace {
constexpr const char* kDatabaseFile = "VectorPrimerDatabase.xml";

void CreateDataFolder(const std::string& folder) {
    std::error_code ec;
    // The error code overload keeps a failure from throwing, and a folder that already exists is
    // not an error.
    std::filesystem::create_directories(folder, ec);
}

// An absent attribute reads as an empty string in pugixml, so an incomplete element still gives a
// record, with empty fields and not selected.
TClippingRecord RecordOf(const pugi::xml_node& e) {
    TClippingRecord r;
    r.cs_name = e.attribute("name").value();
    std::string selected = e.attribute("selected").value();
    // Folding ASCII letters to upper case makes the test ignore case: "True" becomes "TRUE" and
    // counts as selected, while "1" or "yes" does not.
    for (auto& c : selected)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    r.cs_selected = selected == "TRUE";
    r.cs_type = e.attribute("type").value();
    r.cs_company = e.attribute("company").value();
    r.cs_version = e.attribute("version").value();
    r.cs_kitname = e.attribute("kitname").value();
    r.cs_references = e.attribute("references").value();
    // Base codes only: a letter outside the IUPAC set (U included) becomes a gap.
    r.cs_sequence = LettersToCodes(e.attribute("sequence").value());
    // The cast matters where char is signed: a code of 0xFF would compare as -1 and slip past the
    // limit, but as 255 it is replaced by 0.
    for (auto& c : r.cs_sequence)
        if (static_cast<uint8_t>(c) > 15) c = '\0';
    r.cs_comment = e.attribute("comment").value();
    return r;
}

std::string Attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + XMLEscapeLatin1(value) + "\"";
}
} // namespace

void ampliko::ReadCreateVectorPrimerDB(TAssemblyProject& project) {
    CreateDataFolder(project.ApplicationDataPath);
    const std::string file = project.ApplicationDataPath + kDatabaseFile;
    // A user without a database of their own starts with the standard records; they are
    // written with the database at shut-down.
    if (!PathExists(file)) {
        project.ClippingRecord = StandardClippingRecords();
        return;
    }
    // Cleared before parsing, so records from an earlier call are neither duplicated nor left
    // behind when the load fails.
    project.ClippingRecord.clear();
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(file.c_str());
    if (!parsed) {
        // The user's records are never lost: the file is set aside before anything can be
        // saved over it, and the user is told where it is.
        const std::string backup = SetAsideDamagedFile(file);
        const bool kept = !backup.empty();
        project.Host().ShowMessage("The primer/vector database could not be read (" + std::string(parsed.description()) +
                                       " at byte " + std::to_string(parsed.offset) + "). " +
                                       (kept ? "It was kept as \"" + backup + "\"; " : "") +
                                       "the program starts with no primer/vector records.",
                                   file);
        return;
    }
    // Elements are matched by name at any depth, whatever the root is called. Tag names are
    // compared in lower case, but the attribute names in RecordOf must match exactly. A
    // well-formed file without such elements gives an empty list and no message.
    for (const pugi::xpath_node& found : doc.select_nodes("//*")) {
        const pugi::xml_node e = found.node();
        std::string name = e.name();
        for (auto& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (name == "clippingrecord") project.ClippingRecord.push_back(RecordOf(e));
    }
}

void ampliko::SaveVectorPrimerDB(const TAssemblyProject& project) {
    CreateDataFolder(project.ApplicationDataPath);
    // The text is built completely in memory and handed over in one write at the end. Element and
    // attribute names here must stay in step with RecordOf, which reads them back.
    std::string out = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                      "<!-- ===================================================================== -->\r\n"
                      "<!--  Primer and vector sequences for clipping reads                       -->\r\n"
                      "<!--  Vector and Primer Database - Saved from Ampliko                   -->\r\n"
                      "<!-- ===================================================================== -->\r\n"
                      "<clippingrecordset application=\"Ampliko\" version=\"1.0\">\r\n";
    for (const auto& r : project.ClippingRecord) {
        out += "  <clippingrecord ";
        out += Attribute("name", r.cs_name);
        out += Attribute("selected", r.cs_selected ? "true" : "false");
        out += Attribute("type", r.cs_type);
        out += Attribute("company", r.cs_company);
        out += Attribute("version", r.cs_version);
        out += Attribute("kitname", r.cs_kitname);
        out += Attribute("references", r.cs_references);
        // Sequences are held as codes and stored as letters, the reverse of the conversion in
        // RecordOf.
        out += Attribute("sequence", CodesToLetters(r.cs_sequence));
        out += Attribute("comment", r.cs_comment);
        out += " />\r\n";
    }
    out += "</clippingrecordset>\r\n";
    WriteFileAtomically(project.ApplicationDataPath + kDatabaseFile, out);
}
