/*
 * Judges a release and works out its addresses and destinations, without any network access of its
 * own. ReadUpdateDocument turns the XML into a TUpdateInfo, whose Problem field carries a reason
 * for refusal on to ReleaseProblem, which adds the version check. DestinationOf then maps a file
 * record to a path inside one of the two permitted folders, or to nothing. No state is kept
 * between calls, so the functions depend on their arguments and, for destinations, on the folders
 * and links that exist on disk.
 */
#include "updater/NB_UpdateRules.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Replaces every occurrence of `from` (compared in lower case) by `to`.
std::string ReplaceAnyCase(const std::string& text, const std::string& from, const std::string& to) {
    // Lower changes ASCII letters only and keeps the length, so a position found in the lowered
    // copy is valid in `text` too. `from` must not be empty, or the search would never move on.
    const std::string lower = Lower(text), key = Lower(from);
    std::string out;
    size_t at = 0;
    for (size_t hit = lower.find(key); hit != std::string::npos; hit = lower.find(key, at)) {
        out += text.substr(at, hit - at) + to;
        // The search resumes behind the hit in the original text, so what was just inserted is not
        // searched again.
        at = hit + key.size();
    }
    return out + text.substr(at);
}

// Takes plain digits only: a sign, a blank or an empty text gives nothing. Eighteen digits always
// fit in uint64_t, so stoull cannot throw here.
std::optional<uint64_t> Number(const std::string& part) {
    if (part.empty() || part.size() > 18 || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoull(part);
}

std::string TrimEnd(std::string s, const char* chars) {
    while (!s.empty() && std::string(chars).find(s.back()) != std::string::npos) s.pop_back();
    return s;
}

std::string TrimStart(std::string s, const char* chars) {
    size_t n = 0;
    while (n < s.size() && std::string(chars).find(s[n]) != std::string::npos) ++n;
    return s.substr(n);
}

// Whether `path` is `folder` or lies below it; both already resolved.
bool Inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    // Compares whole components, not characters: "/opt/app2/x" begins with the text "/opt/app" but
    // is not inside it, because "app2" differs from "app".
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue; // a trailing separator
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

} // namespace

bool ampliko::IsNewerVersion(const std::string& remote, const std::string& local) {
    std::vector<uint64_t> r, l;
    for (auto [text, numbers] : {std::pair{&remote, &r}, std::pair{&local, &l}})
        for (const std::string& part : SplitAt(*text, '.')) {
            const std::optional<uint64_t> n = Number(part);
            if (!n) return false; // not a version: no update
            numbers->push_back(*n);
        }
    for (size_t i = 0; i < r.size(); ++i) {
        // Parts beyond ours: a later build of our release when any is above 0.
        if (i >= l.size())
            return std::any_of(r.begin() + static_cast<std::ptrdiff_t>(i), r.end(), [](uint64_t n) { return n > 0; });
        if (l[i] != r[i]) return l[i] < r[i];
    }
    return false;
}

std::vector<std::string> ampliko::SplitAt(const std::string& text, char separator) {
    // Starting with one piece means a separator at the end leaves an empty last piece: "1." gives
    // "1" and "", which IsNewerVersion rejects as not a number.
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}

std::string ampliko::EncodeUpdateUrl(const std::string& address) {
    if (address.find('%') != std::string::npos) return address;
    std::string out;
    for (const char c : address) {
        // Where char is signed, a byte above 127 would be negative and print as more than two hex
        // digits. Unsigned, the UTF-8 bytes of "é" become "%C3%A9".
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '.' || c == '/' || c == ':') {
            out += c;
        } else if (c == ' ') {
            out += "%20";
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", u);
            out += hex;
        }
    }
    return out;
}

std::string ampliko::ForceHttps(const std::string& address) {
    // "https:" does not contain "http:", so an address that is already secure passes unchanged.
    return ReplaceAnyCase(address, "http:", "https:");
}

std::string ampliko::UpdateDocumentPath(const std::string& programFile) {
    std::string name = std::filesystem::path(programFile).filename().string();
    // Only the last extension goes, and a leading dot is part of the name: "Tool.v2.exe" gives
    // "tool.v2.xml", ".tool" gives ".tool.xml".
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return "/download/update/" + Lower(name) + ".xml";
}

namespace {

bool IsSha256(const std::string& hex) {
    return hex.size() == 64 &&
           std::all_of(hex.begin(), hex.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A file element's record, or why it cannot be taken.
std::string ReadFileElement(const pugi::xml_node& e, TFileRecord& r) {
    const pugi::xml_attribute destdir = e.attribute("destdir");
    // Only a missing attribute gets the default. One that is present but empty stays empty, and
    // DestinationOf then finds no destination for the file.
    r.destdir = destdir ? destdir.value() : "[applicationdatapath]";
    r.minisig = TrimStart(e.attribute("minisig").value(), "/\\");
    const std::optional<uint64_t> size = Number(e.attribute("size").value());
    if (!size || *size > static_cast<uint64_t>(ampliko::kMaxFileSize))
        return r.filename + ": no size, or a size above " + std::to_string(ampliko::kMaxFileSize) + " bytes";
    r.size = static_cast<int64_t>(*size);
    // Lowered first, since IsSha256 accepts no capitals.
    r.sha256 = Lower(e.attribute("sha256").value());
    if (!IsSha256(r.sha256)) return r.filename + ": no SHA-256";
    return {};
}

} // namespace

ampliko::TUpdateInfo ampliko::ReadUpdateDocument(const std::string& xml) {
    TUpdateInfo info;
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size())) return info;
    // Depth first, in document order, without recursion.
    std::vector<pugi::xml_node> pending{doc.first_child()};
    while (!pending.empty() && info.Problem.empty()) {
        const pugi::xml_node e = pending.back();
        pending.pop_back();
        if (!e) continue;
        // The sibling is pushed before the child, so the child is popped first and the walk keeps
        // document order. Either may be a null node, which the check above drops.
        pending.push_back(e.next_sibling());
        pending.push_back(e.first_child());
        if (e.type() != pugi::node_element) continue;
        const std::string name = Lower(e.name());
        if (name == "release") {
            info.Version = e.attribute("version").value();
            info.Info = ReplaceAnyCase(e.attribute("info").value(), "[br]", "\n");
        } else if (name == "baseurl") {
            // Without its trailing separators the path can be joined to a file name with a single
            // "/".
            info.BasePath = TrimEnd(e.attribute("path").value(), "/\\");
        } else if (name == "file") {
            TFileRecord r;
            r.filename = TrimStart(e.attribute("name").value(), "/\\");
            // A file element without a name is passed over; it is neither counted nor a reason to
            // refuse the release.
            if (r.filename.empty()) continue;
            if (info.Files.size() == kMaxReleaseFiles)
                info.Problem = "the release lists more than " + std::to_string(kMaxReleaseFiles) + " files";
            else
                info.Problem = ReadFileElement(e, r);
            // The sum cannot overflow: a single size is at most 1 GiB, and the walk ends as soon
            // as the total exceeds 4 GiB.
            info.DownloadSize += r.size;
            if (info.DownloadSize > kMaxReleaseSize)
                info.Problem = "the release is larger than " + std::to_string(kMaxReleaseSize) + " bytes";
            info.Files.push_back(std::move(r));
        }
    }
    return info;
}

std::string ampliko::ReleaseProblem(const TUpdateInfo& info, const std::string& ownVersion) {
    // Comes first because a problem ends the walk early, so the other fields may be incomplete.
    if (!info.Problem.empty()) return info.Problem;
    if (!IsNewerVersion(info.Version, ownVersion))
        return "version \"" + info.Version + "\" is not newer than this program's " + ownVersion;
    if (info.Files.empty()) return "the release lists no files"; // nothing to install, so nothing to offer
    return {};
}

std::string ampliko::DownloadSizeText(int64_t bytes) {
    bytes = std::max<int64_t>(bytes, 0);
    char text[64];
    if (bytes < 100001)
        std::snprintf(text, sizeof text, "Download size: %.1f kb", static_cast<double>(bytes) / 1000.0);
    else
        std::snprintf(text, sizeof text, "Download size: %.1f Mb", static_cast<double>(bytes) / 1000000.0);
    return text;
}

std::optional<std::string> ampliko::DestinationOf(const TFileRecord& file, const std::string& programFolder,
                                                  const std::string& dataFolder) {
    namespace fs = std::filesystem;
    const std::string folder = TrimEnd(
        ReplaceAnyCase(ReplaceAnyCase(file.destdir, "[applicationpath]", programFolder), "[applicationdatapath]", dataFolder),
        "/\\");
    const size_t slash = file.filename.find_last_of("/\\");
    // Folders within the name serve the download address only: "sub/tool.dll" lands as "tool.dll"
    // directly in the destination folder.
    const std::string leaf = slash == std::string::npos ? file.filename : file.filename.substr(slash + 1);
    if (leaf.empty() || leaf == "." || leaf == ".." || folder.empty()) return std::nullopt;
    // Resolved as far as the path exists: ".." and symbolic links cannot lead outside.
    std::error_code ec;
    const fs::path target = fs::weakly_canonical(fs::path(folder) / leaf, ec);
    if (ec) return std::nullopt;
    for (const std::string& allowed : {programFolder, dataFolder}) {
        // An empty folder has no components, so Inside would accept every path for it.
        if (allowed.empty()) continue;
        const fs::path root = fs::weakly_canonical(allowed, ec);
        if (!ec && Inside(target, root) && target != root) return target.string();
    }
    return std::nullopt;
}
