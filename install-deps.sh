#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Installs nothing when everything is already there.
set -euo pipefail

packages=(
    juce-modules-source cmake g++ make pkg-config
    libgtest-dev libbenchmark-dev
    liblilv-dev lv2-dev
    xvfb xauth libx11-dev libxtst-dev
    clang libclang-rt-14-dev
    python3 python3-pil python3-numpy
    valgrind clang-format
    libsndfile1-dev
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
