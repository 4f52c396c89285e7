#pragma once

#include <functional>

class QObject;

namespace ampliko {
// Calls `onSignal` on the user-interface thread when the process is asked to end (SIGTERM, as
// at log-out, or SIGHUP): the handler only writes a byte to a pipe that the event loop watches.
void EndCleanlyOnSignals(QObject* owner, std::function<void()> onSignal);
} // namespace ampliko
