#!/usr/bin/env bash
# Runs each fuzzer from its committed seeds for a bounded time: the saved-state
# fuzzer, then the audio file reading fuzzer.
# Usage: tests/fuzz/run.sh BUILD_DIR [SECONDS]   (SECONDS for each; default 60)
# Fails on any finding: crash, hang, leak, sanitizer report, JUCE assertion,
# a broken invariant, an input slower than -timeout or larger than
# -rss_limit_mb; the input is kept in BUILD_DIR/findings/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
seconds="${2:-60}"

# NAME SEEDS [OPTIONS...]
run_fuzzer() {
    local name="$1" seeds="$2"
    shift 2
    local fuzzer="$build/velmorin_${name}_fuzzer"
    if [ ! -x "$fuzzer" ]; then
        echo "no fuzzer at $fuzzer: build tests/fuzz there first" >&2
        exit 1
    fi

    # New inputs go to a scratch corpus in the build tree, never into the seeds.
    mkdir -p "$build/corpus-$name" "$build/findings"
    "$fuzzer" "$build/corpus-$name" "$seeds" \
        -max_total_time="$seconds" \
        -timeout=5 \
        -rss_limit_mb=2048 \
        -artifact_prefix="$build/findings/$name-" \
        -print_final_stats=1 \
        "$@"
}

run_fuzzer state "$here/corpus" -dict="$here/state.dict" -max_len=4096
run_fuzzer audio "$here/audio-corpus" -max_len=8192 -malloc_limit_mb=512
