#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan and runs every test, then
# builds the Debian package and checks what it installs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset test
cmake --build --preset test
ctest --preset test
bash scripts/check-package.sh
