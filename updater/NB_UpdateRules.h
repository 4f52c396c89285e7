#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One file of a release.
struct TFileRecord {
    std::string filename; // path below the base address
    std::string destdir;  // destination folder, placeholders not yet replaced
    int64_t size = 0;     // bytes, as the server reports them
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
};

// Whether the remote dotted version is newer than ours. Parts are compared as numbers in
// order; a remote version with more parts is newer when all shared parts are equal and any
// extra part is above 0. A part that is not a number makes the comparison fail: false.
bool IsNewerVersion(const std::string& remote, const std::string& local);

// Letters, digits, ".", "/" and ":" stay; a blank becomes "%20", every other byte "%XX". An
// address that already holds "%" is taken as encoded and returned unchanged.
std::string EncodeUpdateUrl(const std::string& address);

// Every request goes over TLS: each "http:" becomes "https:".
std::string ForceHttps(const std::string& address);

// The document's path on the server for a program file: "/download/update/" + the name, lower
// case, without an extension, + ".xml".
std::string UpdateDocumentPath(const std::string& programFile);

// Walks the document: release, baseurl and file elements in document order, names in any case.
// `sizeOf` gives the size of a file's address (0 when it cannot be had). A document that cannot
// be parsed gives what was collected before the error: nothing.
TUpdateInfo ReadUpdateDocument(const std::string& xml, const std::function<int64_t(const std::string&)>& sizeOf);

// "Download size: 100.0 kb" below 100001 bytes, "Download size: 0.1 Mb" from there on.
std::string DownloadSizeText(int64_t bytes);

// Where a file of the release goes: its destination folder with the placeholders replaced, and
// the last component of its name. Empty when the result would not lie inside the program
// folder or the data folder (after ".." and symbolic links are resolved), or the name has no
// file component.
std::optional<std::string> DestinationOf(const TFileRecord& file, const std::string& programFolder,
                                         const std::string& dataFolder);

} // namespace ampliko
