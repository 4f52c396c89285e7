#!/usr/bin/env bash
# Installs the Debian packages the build needs, where they are missing. As root it runs apt-get;
# otherwise it prints the apt-get line to run.
set -euo pipefail

packages=(cmake ninja-build g++ clang-format python3 libgtest-dev libbenchmark-dev libpugixml-dev qt6-base-dev qt6-svg-dev
          qt6-qpa-plugins xvfb xauth x11-utils fonts-dejavu-core libsodium-dev libre2-dev libhts-dev libparasail-dev libeigen3-dev nlohmann-json3-dev samtools bcftools pkg-config minisign openssl
          # the fuzz targets, built with clang and run briefly by the tests
          clang libclang-rt-14-dev
          # the plate workflow (and its one-node Slurm cluster), and the report's check in a browser
          snakemake slurm-wlm munge chromium chromium-driver python3-selenium
          # the package and its checks
          dpkg-dev file desktop-file-utils appstream libxml2-utils shared-mime-info libglib2.0-bin lintian)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
else
    echo "These packages are missing. Install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
