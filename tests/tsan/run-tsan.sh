#!/usr/bin/env bash
# Builds the thread stress test with ThreadSanitizer in a build directory of
# its own (only what the test needs) and runs it; any race report fails it.
#
#     tests/tsan/run-tsan.sh BUILD_DIR [JOBS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:?usage: tests/tsan/run-tsan.sh BUILD_DIR [JOBS]}
jobs=${2:-$(nproc)}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVELMORIN_SANITIZE=thread -DVELMORIN_BUILD_BENCH=OFF > /dev/null
cmake --build "$build" -j"$jobs" --target velmorin_stress

# ThreadSanitizer needs a predictable address space on kernels with high
# mmap randomisation; switch randomisation off where the system allows it.
run=()
if setarch "$(uname -m)" -R true 2> /dev/null; then
    run=(setarch "$(uname -m)" -R)
fi

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan/suppressions.txt"
"${run[@]}" "$build/tests/tsan/velmorin_stress"
