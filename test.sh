#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./install-deps.sh

# The pictures still fit the controls drawn over them (well under a second).
/usr/bin/python3 resources/tools/check_art.py

# Our code keeps the format written in .clang-format (Debian 12's clang-format
# 14; other versions may break lines differently). Fix with clang-format -i.
git ls-files -z -- 'processor/*.h' 'processor/*.cpp' 'editor/*.h' 'editor/*.cpp' 'host/*.h' 'host/*.cpp' \
    'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp' | xargs -0 clang-format --dry-run --Werror

jobs=$(nproc)

# Tests run on a debug build, so JUCE's own assertions are live.
cmake -S . -B build/debug -DCMAKE_BUILD_TYPE=Debug -DVELMORIN_BUILD_BENCH=OFF
cmake --build build/debug -j"$jobs"
# One virtual display for every test; each GoogleTest case is a ctest entry
# of its own, and those that put windows on the display take turns. Among
# them, the damaged VST3 sessions run a second time under valgrind, which sees
# a read before the saved chunk (tests/realhost/CMakeLists.txt).
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build/debug --output-on-failure -j"$jobs"

# Under AddressSanitizer: the editor's lifetime (windows opened and closed
# while automation and audio run, so a use after free cannot pass unseen) and
# the saved state read from untrusted host bytes, so a read one byte too far
# fails here and not only in the fuzzer. This build also takes the engine's
# portable four-lane form, the one targets without SSE2 get, and runs the
# engine tests on it.
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DVELMORIN_SANITIZE=address -DVELMORIN_BUILD_BENCH=OFF \
    -DVELMORIN_PORTABLE_LANES=ON
cmake --build build/asan -j"$jobs" --target velmorin_tests
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/asan/tests/velmorin_tests \
    --gtest_filter='EditorLifetime*:EditorBaseTest*:PluginEditor*:ValuePopup*:EditorMouse*:SavedState*:LegacyState*:StereoEngine*'

# Automation, audio blocks and the meter's peak decay on one instance at once,
# under ThreadSanitizer: no race may be reported.
tests/tsan/run-tsan.sh build/tsan "$jobs"

# Saved state from the host, then the command line's reading of audio files,
# under libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer, each
# for a minute from its committed seeds: any crash, hang, leak, broken
# invariant, or input over the per-input time or memory limit fails.
CC=clang CXX=clang++ cmake -S tests/fuzz -B build/fuzz
cmake --build build/fuzz -j"$jobs"
tests/fuzz/run.sh build/fuzz 60

# The benchmark runs on an optimised build; a short run shows it works.
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELMORIN_BUILD_TESTS=OFF
cmake --build build/release -j"$jobs" --target velmorin_bench
build/release/bench/velmorin_bench --benchmark_min_time=0.01
