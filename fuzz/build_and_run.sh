#!/usr/bin/env bash
# Configures and builds the libFuzzer targets with CMake (build-fuzz/,
# -DVORN_BUILD_FUZZ=ON with clang) and runs each for a bounded time over its
# seed corpus in fuzz/corpus/<target>/. The targets and their -max_len and
# -close_fd_mask come from fuzz/CMakeLists.txt.
#
# usage: fuzz/build_and_run.sh TARGET SECONDS   one target
#        fuzz/build_and_run.sh all SECONDS      every target, about SECONDS
#                                               each, as many at once as there
#                                               are CPUs (VORN_FUZZ_JOBS), no
#                                               new one started after a finding
#
# Exit status: 0 when the run ends without a finding, or when clang++ is not
# installed (a skip line says so); non-zero on a crash, leak, sanitizer report
# or hang (the reproducer is kept and its path printed), or a failed build.
# CLANGXX names another clang++ to use (its clang assembles the SHA-NI core);
# VORN_FUZZ_BUILD another build directory.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"

if [ $# -ne 2 ]; then
  echo "usage: $0 TARGET|all SECONDS" >&2
  exit 2
fi
target=$1
seconds=$2
case "$seconds" in
  '' | *[!0-9]*) echo "fuzz: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac

cxx=${CLANGXX:-clang++}
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: SKIP $target: $cxx not found (libFuzzer needs clang)"
  exit 0
fi
cc=${cxx/%clang++/clang}
compilers=(-DCMAKE_CXX_COMPILER="$(command -v "$cxx")")
if [ "$cc" != "$cxx" ] && command -v "$cc" >/dev/null 2>&1; then
  compilers+=(-DCMAKE_C_COMPILER="$(command -v "$cc")")
fi

build=${VORN_FUZZ_BUILD:-$root/build-fuzz}
echo "fuzz: configuring $build with $cxx"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_BUILD_FUZZ=ON \
  -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=OFF "${compilers[@]}" >/dev/null ||
  { echo "fuzz: FAIL $target: configuring $build failed" >&2; exit 1; }

# name binary max_len fd_mask, one line per target.
table="$build/fuzz/fuzz_targets.txt"
declare -A binary_of=() max_len_of=() fd_mask_of=()
all_targets=()
while read -r name binary max_len fd_mask; do
  all_targets+=("$name")
  binary_of[$name]=$binary
  max_len_of[$name]=$max_len
  fd_mask_of[$name]=$fd_mask
done <"$table"

if [ "$target" = all ]; then
  targets=("${all_targets[@]}")
elif [ -n "${binary_of[$target]:-}" ]; then
  targets=("$target")
else
  echo "fuzz: unknown target '$target' (known: ${all_targets[*]} all)" >&2
  exit 2
fi

ninja_targets=()
for t in "${targets[@]}"; do ninja_targets+=("${t}_fuzz"); done
echo "fuzz: building ${ninja_targets[*]}"
ninja -C "$build" "${ninja_targets[@]}" || { echo "fuzz: FAIL $target: build failed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-fuzz-$target.XXXXXX")
keep_work=0
cleanup() { if [ "$keep_work" = 0 ]; then rm -rf "$work"; fi; }
trap cleanup EXIT

# run_target NAME: one target's run, its output in $work/NAME/log; the log is
# printed whole after a finding, else only its closing statistics.
run_target() {
  local t=$1 status=0
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  # libFuzzer writes the inputs it finds into the first directory, so the seeds
  # in the tree stay untouched. -timeout turns a hang on one input into a failure.
  # The targets that need files make them under TMPDIR, here inside the work
  # directory, so a run cut short by a finding leaves nothing elsewhere.
  TMPDIR="$work/$t" "${binary_of[$t]}" -max_total_time="$seconds" -timeout=10 \
    -max_len="${max_len_of[$t]}" -rss_limit_mb=2048 -close_fd_mask="${fd_mask_of[$t]}" \
    -print_final_stats=1 -artifact_prefix="$work/$t/artifacts/" \
    "$work/$t/corpus" "$here/corpus/$t" >"$work/$t/log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$work/$t/log" >&2
    echo "fuzz: FAIL $t (status $status); reproducer in $work/$t/artifacts/" >&2
    return "$status"
  fi
  grep -E '^(Done |stat::)' "$work/$t/log" | sed "s/^/fuzz: $t: /" || true
  echo "fuzz: PASS $t: ${seconds}s without a finding"
}

jobs=${VORN_FUZZ_JOBS:-$(nproc 2>/dev/null || echo 1)}
case "$jobs" in '' | *[!0-9]* | 0) jobs=1 ;; esac
running=0 first_status=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    status=0
    wait -n || status=$?
    running=$((running - 1))
    if [ "$status" -ne 0 ] && [ "$first_status" -eq 0 ]; then first_status=$status; fi
  fi
  if [ "$first_status" -ne 0 ]; then break; fi
  run_target "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  status=0
  wait -n || status=$?
  running=$((running - 1))
  if [ "$status" -ne 0 ] && [ "$first_status" -eq 0 ]; then first_status=$status; fi
done
if [ "$first_status" -ne 0 ]; then
  keep_work=1
  exit "$first_status"
fi
if [ "$target" = all ]; then echo "fuzz: PASS all: ${#targets[@]} targets, ${seconds}s each"; fi
