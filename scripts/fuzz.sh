#!/usr/bin/env bash
# Builds the fuzz targets with clang (in build/fuzz), replays every committed corpus entry of
# each under the sanitizers, then fuzzes each target from a working copy of its corpus (so the
# repository is never written), with its dictionary when it has one.
# Usage: scripts/fuzz.sh [runs | seconds followed by s] [target-name-filter]
#   scripts/fuzz.sh 2000          2000 executions per target (the test command's short pass)
#   scripts/fuzz.sh 1200s host    twenty minutes of host_fuzz
# FUZZ_JOBS=2 shares the budget between that many fuzzing processes on the same corpus (a run
# budget is split between them; a time budget is each one's); their logs go to build/fuzz/logs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
budget="${1:-100000}"
filter="${2:-}"
jobs="${FUZZ_JOBS:-1}"
build="$root/build/fuzz"

if [[ "$budget" =~ ^[0-9]+s$ ]]; then
    limit=(-max_total_time="${budget%s}")
elif [[ "$budget" =~ ^[0-9]+$ ]]; then
    limit=(-runs="$(( (budget + jobs - 1) / jobs ))")
else
    echo "usage: scripts/fuzz.sh [runs | seconds followed by s] [target-name-filter]" >&2
    exit 2
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGROOVESMITH_FUZZ=ON "${launcher[@]}" >/dev/null

for source in "$root"/fuzz/*_fuzz.cpp; do
    name="$(basename "$source" .cpp)"
    [[ -z "$filter" || "$name" == *"$filter"* ]] || continue
    cmake --build "$build" --target "$name" --parallel 2
    program="$build/fuzz/$name"
    seeds="$root/fuzz/corpus/$name"
    corpus="$build/corpus/$name"
    artifacts="$build/artifacts"
    mkdir -p "$corpus" "$artifacts"

    options=(-artifact_prefix="$artifacts/$name-")
    [[ -f "$root/fuzz/$name.dict" ]] && options+=(-dict="$root/fuzz/$name.dict")
    # A host session reads a step from every byte or two, so a kilobyte is hundreds of host calls;
    # everything the fuzzer kept over 200,000 runs at up to 4 KB was under 1 KB, and longer inputs
    # only make runs slower.
    # Its scans also leave JUCE messages queued from run to run, as no message loop turns; the
    # per-run leak check would rescan the heap for them after every run (leaks are still
    # reported when the fuzzer exits).
    case "$name" in
        host_fuzz) options+=(-max_len=1024 -detect_leaks=0) ;;
        *) options+=(-max_len=65536) ;;
    esac

    if [[ -d "$seeds" ]]; then
        echo "== $name: replaying $(find "$seeds" -type f | wc -l) committed corpus entries"
        replay="$build/replay-$name.log"
        find "$seeds" -type f -print0 | xargs -0 "$program" "${options[@]}" > "$replay" 2>&1 || {
            tail -n 60 "$replay"
            echo "$name failed on a committed corpus entry; the whole log is $replay"
            exit 1
        }
        grep -c "^Executed" "$replay" | sed 's/$/ entries ran clean/'
        cp -n "$seeds"/* "$corpus"/
    fi

    if (( jobs > 1 )); then
        # Fresh logs: the check below must not read a crash an earlier campaign left.
        logs="$build/logs/$name"
        rm -rf "$logs"
        mkdir -p "$logs"
        echo "== $name: $jobs jobs, each ${limit[*]}; logs in $logs"
        (cd "$logs" && "$program" "${limit[@]}" "${options[@]}" -jobs="$jobs" -workers="$jobs" "$corpus")
        # The job runner echoes each job's end; whether any job found something is read from
        # the jobs' own logs rather than trusted to the runner's exit status.
        if grep -l "ERROR: libFuzzer\|ERROR: AddressSanitizer\|SUMMARY: " "$logs"/fuzz-*.log; then
            echo "$name found something: see the logs above and $artifacts"
            exit 1
        fi
    else
        echo "== $name: ${limit[*]}"
        "$program" "${limit[@]}" "${options[@]}" "$corpus"
    fi
done
