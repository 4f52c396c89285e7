#pragma once

namespace ampliko {
// The fonts the windows name ("MS San Serif", Tahoma, Arial) map to the desktop's default
// sans-serif font where the system does not have them.
void InstallFontSubstitutions();
} // namespace ampliko
