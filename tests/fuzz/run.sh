#!/usr/bin/env bash
# Runs the saved-state fuzzer from the committed seeds for a bounded time.
# Usage: tests/fuzz/run.sh BUILD_DIR [SECONDS]
# Fails on any finding: crash, hang, leak, sanitizer report, JUCE assertion
# or a broken invariant; the input is kept in BUILD_DIR/findings/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
seconds="${2:-60}"

fuzzer="$build/velmorin_state_fuzzer"
if [ ! -x "$fuzzer" ]; then
    echo "no fuzzer at $fuzzer: build tests/fuzz there first" >&2
    exit 1
fi

# New inputs go to a scratch corpus in the build tree, never into the seeds.
mkdir -p "$build/corpus" "$build/findings"
"$fuzzer" "$build/corpus" "$here/corpus" \
    -dict="$here/state.dict" \
    -max_total_time="$seconds" \
    -max_len=4096 \
    -timeout=5 \
    -rss_limit_mb=2048 \
    -artifact_prefix="$build/findings/" \
    -print_final_stats=1
