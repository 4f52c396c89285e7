#!/usr/bin/env bash
# Installs what is missing, builds a Release and runs the program's main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
./build/release/cli/ampliko-cli --demo -a --summary
