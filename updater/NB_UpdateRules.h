#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One file of a release, as the signed update document lists it.
struct TFileRecord {
    std::string filename; // path below the base address
    std::string destdir;  // destination folder, placeholders not yet replaced
    int64_t size = 0;     // bytes
    std::string sha256;   // 64 lower-case hex digits
    std::string minisig;  // optional: a minisign signature of the file, its path below the base address
};
using TFileRecordArray = std::vector<TFileRecord>;

namespace ampliko {

// What the update information document says of a release.
struct TUpdateInfo {
    std::string Version;
    std::string Info; // release notes, "[br]" already turned into line breaks
    std::string BasePath;
    TFileRecordArray Files;
    int64_t DownloadSize = 0;
    std::string Problem; // why the release is refused; empty when it may be offered
};

// What a release may hold: a server cannot make the program fetch or keep more than this.
constexpr size_t kMaxReleaseFiles = 1000;
constexpr int64_t kMaxFileSize = int64_t(1) << 30;
constexpr int64_t kMaxReleaseSize = int64_t(4) << 30;

// Whether the remote dotted version is newer than ours. Parts are compared as numbers in
// order; a remote version with more parts is newer when all shared parts are equal and any
// extra part is above 0. A part that is not a number makes the comparison fail: false.
bool IsNewerVersion(const std::string& remote, const std::string& local);

// The pieces of a text between separators; an empty text is one empty piece.
std::vector<std::string> SplitAt(const std::string& text, char separator);

// Letters, digits, ".", "/" and ":" stay; a blank becomes "%20", every other byte "%XX". An
// address that already holds "%" is taken as encoded and returned unchanged.
std::string EncodeUpdateUrl(const std::string& address);

// Every request goes over TLS: each "http:" becomes "https:".
std::string ForceHttps(const std::string& address);

// The document's path on the server for a program file: "/download/update/" + the name, lower
// case, without an extension, + ".xml".
std::string UpdateDocumentPath(const std::string& programFile);

// Walks the document: release, baseurl and file elements in document order, names in any case.
// Each file states its size and SHA-256; a file without them, or a release beyond the limits
// above, sets `Problem`. A document that cannot be parsed gives nothing.
TUpdateInfo ReadUpdateDocument(const std::string& xml);

// Why a release read from a document whose signature held is not offered: a problem of the
// document, or a version not newer than ours (a signed old release is never installed again).
// Empty when it may be offered.
std::string ReleaseProblem(const TUpdateInfo& info, const std::string& ownVersion);

// "Download size: 100.0 kb" below 100001 bytes, "Download size: 0.1 Mb" from there on.
std::string DownloadSizeText(int64_t bytes);

// Where a file of the release goes: its destination folder with the placeholders replaced, and
// the last component of its name. Empty when the result would not lie inside the program
// folder or the data folder (after ".." and symbolic links are resolved), or the name has no
// file component.
std::optional<std::string> DestinationOf(const TFileRecord& file, const std::string& programFolder,
                                         const std::string& dataFolder);

} // namespace ampliko
