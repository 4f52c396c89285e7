#!/usr/bin/env bash
# Installs what is missing, builds a Release and runs the program's main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
# The desktop program where there is a display; otherwise the batch tool on the built-in reads.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec ./build/release/ampliko "$@"
fi
./build/release/cli/ampliko-cli --demo -a --summary
