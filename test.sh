#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./install-deps.sh

jobs=$(nproc)

# Tests run on a debug build, so JUCE's own assertions are live.
cmake -S . -B build/debug -DCMAKE_BUILD_TYPE=Debug -DVELMORIN_BUILD_BENCH=OFF
cmake --build build/debug -j"$jobs"
ctest --test-dir build/debug --output-on-failure

# The benchmark runs on an optimised build; a short run shows it works.
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELMORIN_BUILD_TESTS=OFF
cmake --build build/release -j"$jobs" --target velmorin_bench
build/release/bench/velmorin_bench --benchmark_min_time=0.01
