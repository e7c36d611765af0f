#!/usr/bin/env bash
# Builds one libFuzzer target straight from its source files (it is not part
# of the CMake build) and runs it for a bounded time over its seed corpus.
#
# usage: fuzz/build_and_run.sh TARGET SECONDS      TARGET: json
#
# Exit status: 0 when the run ends without a finding, or when clang++ is not
# installed (a skip line says so); non-zero on a crash, leak, sanitizer report
# or hang (the reproducer is kept and its path printed), or a failed build.
# CLANGXX names another clang++ to use.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"

if [ $# -ne 2 ]; then
  echo "usage: $0 TARGET SECONDS" >&2
  exit 2
fi
target=$1
seconds=$2
case "$seconds" in
  '' | *[!0-9]*) echo "fuzz: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac

# The sources each target needs besides its own fuzz/<target>_fuzz.cpp.
case "$target" in
  json) sources=(stratum/json_reader.cpp stratum/job_parser.cpp mining/hex.cpp) ;;
  *) echo "fuzz: unknown target '$target' (known: json)" >&2; exit 2 ;;
esac

cxx=${CLANGXX:-clang++}
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: SKIP $target: $cxx not found (libFuzzer needs clang)"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-fuzz-$target.XXXXXX")
keep_work=0
cleanup() { if [ "$keep_work" = 0 ]; then rm -rf "$work"; fi; }
trap cleanup EXIT

binary="$work/${target}_fuzz"
echo "fuzz: building $target with $cxx"
"$cxx" -std=c++20 -g -O1 -Wall -Wextra \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$root" \
  "$here/${target}_fuzz.cpp" "${sources[@]/#/$root/}" -o "$binary"

# libFuzzer writes the inputs it finds into the first directory, so the seeds
# in the tree stay untouched. -timeout turns a hang on one input into a failure.
# -max_len: a Stratum line is at most 8191 bytes plus its line feed; without it
# libFuzzer stays near the largest seed and never reaches the string limit.
mkdir -p "$work/corpus" "$work/artifacts"
status=0
"$binary" -max_total_time="$seconds" -timeout=10 -max_len=8192 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus" "$here/corpus/$target" || status=$?

if [ "$status" -ne 0 ]; then
  keep_work=1
  echo "fuzz: FAIL $target (status $status); reproducer in $work/artifacts/" >&2
  exit "$status"
fi
echo "fuzz: PASS $target: ${seconds}s without a finding"
