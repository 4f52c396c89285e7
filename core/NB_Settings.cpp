/*
 * Maintains the list of recent projects; paths are compared as exact text, so two spellings count
 * separately.
 */
#include "core/NB_Settings.h"

#include <algorithm>

void ampliko::RememberRecentProject(std::vector<std::string>& recent, const std::string& file) {
    recent.erase(std::remove(recent.begin(), recent.end(), file), recent.end());
    recent.insert(recent.begin(), file);
    if (recent.size() > kRecentProjects) recent.resize(kRecentProjects);
}
