#pragma once

#include <stdexcept>
#include <string>

// A file could not be read or written; the text names the file and the reason.
class EFileError : public std::runtime_error {
public:
    EFileError(const std::string& file, const std::string& reason)
        : std::runtime_error(file + ": " + reason), File(file), Reason(reason) {}
    std::string File;
    std::string Reason;
};

// The user asked for something that cannot be done as asked: an option without its value, a
// value outside what the setting can take.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that should have been a number was not.
class EConvertError : public EUsageError {
public:
    explicit EConvertError(const std::string& text) : EUsageError("'" + text + "' is not a valid integer value") {}
};

namespace ampliko {
// Decimal 32-bit integer with an optional sign, nothing else around it.
int StrToInt(const std::string& text);
} // namespace ampliko
