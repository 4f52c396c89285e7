/*
 * Turns pasted text into samples. SplitLines cuts the text into views, and PasteAsNewSequences
 * picks FASTA records or one sample per line by the first character. The views point into the
 * caller's text, which has to stay alive during the call.
 */
#include "formats/NB_Paste.h"

#include "core/NB_SeqUtils.h"
#include "formats/NB_IOHandler_FASTA.h"

#include <vector>

using namespace ampliko;

namespace {
constexpr const char* kClipboard = "Clipboard";

// Lines end at CR, LF or CR LF; a final line end does not start another line.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t eol = text.find_first_of("\r\n", start);
        if (eol == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, eol - start));
        start = eol + 1;
        // Takes CR LF as one line end, while blank lines remain: "A", CR LF, CR LF, "B" gives "A",
        // "", "B".
        if (text[eol] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

void PasteFASTA(TSampleArray& samples, const std::vector<std::string_view>& lines) {
    // Points into the array, which may move when it grows; it is set anew after each push_back.
    TSample* current = nullptr;
    for (auto line : lines) {
        if (!line.empty() && line[0] == '>') {
            samples.push_back(NewReadSample(kClipboard, TFASTA));
            current = &samples.back();
            current->Name.assign(line.substr(1));
        } else if (current) {
            current->SSSeq += EncodeSequence(line);
            current->LeftTrim = 1;
            current->RightTrim = static_cast<uint32_t>(current->SSSeq.size());
        }
    }
}

void PasteLines(TSampleArray& samples, const std::vector<std::string_view>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
        TSample s = NewReadSample(kClipboard, TFASTA);
        std::string_view sequence = lines[i];
        // The number is the line's place in the text, so a bare third line is "Clipboard #3" even
        // after two named ones.
        s.Name = "Clipboard #" + std::to_string(i + 1);
        // Only the first tab separates name and sequence.
        if (auto tab = sequence.find('\t'); tab != std::string_view::npos) {
            s.Name.assign(sequence.substr(0, tab));
            sequence = sequence.substr(tab + 1);
        }
        s.SSSeq = EncodeSequence(sequence);
        s.LeftTrim = 1;
        s.RightTrim = static_cast<uint32_t>(s.SSSeq.size());
        samples.push_back(std::move(s));
    }
}
} // namespace

// Strips blanks and control characters from both ends only; the unsigned comparison keeps bytes
// above 127.
bool ampliko::CanPasteAsNewSequences(std::string_view text) {
    size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    return last - first >= 10;
}

void ampliko::PasteAsNewSequences(TAssemblyProject& project, std::string_view text) {
    const auto lines = SplitLines(text);
    if (!lines.empty() && !lines[0].empty() && lines[0][0] == '>')
        PasteFASTA(project.Sample, lines);
    else
        PasteLines(project.Sample, lines);
    project.ValidateTrimValues();
}
