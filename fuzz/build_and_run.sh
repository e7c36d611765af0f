#!/usr/bin/env bash
# Builds libFuzzer targets straight from their source files (they are not part
# of the CMake build) and runs each for a bounded time over its seed corpus.
#
# usage: fuzz/build_and_run.sh TARGET SECONDS   one target
#        fuzz/build_and_run.sh all SECONDS      every target in turn, about
#                                               SECONDS each, stopping at the
#                                               first finding
# TARGET: json hexpayload address config console headertest reader http
#
# Exit status: 0 when the run ends without a finding, or when clang++ is not
# installed (a skip line says so); non-zero on a crash, leak, sanitizer report
# or hang (the reproducer is kept and its path printed), or a failed build.
# CLANGXX names another clang++ to use.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
all_targets=(json hexpayload address config console headertest reader http)

if [ $# -ne 2 ]; then
  echo "usage: $0 TARGET|all SECONDS" >&2
  exit 2
fi
target=$1
seconds=$2
case "$seconds" in
  '' | *[!0-9]*) echo "fuzz: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac

# Source groups for the targets that need most of a library.
platform_sources=(platform/clock_posix.cpp platform/cpu_posix.cpp platform/net_posix.cpp
  platform/threads_posix.cpp)
kernel_sources=(mining/kernels/cpu_features.cpp mining/kernels/dispatch.cpp
  mining/kernels/prepare_header.cpp mining/kernels/sha256_ref.cpp mining/kernels/sha256d_scalar.cpp
  mining/kernels/sha256d_shani.cpp mining/kernels/sha256d_avx2.cpp mining/kernels/sha256d_sse2.cpp)
# The SHA-NI kernel's rounds are an assembly file, built on x86-64 only.
if [ "$(uname -m)" = x86_64 ]; then kernel_sources+=(mining/kernels/sha256d_shani_core.S); fi
engine_sources=(mining/engine.cpp mining/header.cpp mining/extranonce.cpp mining/hex.cpp
  mining/sha256d.cpp mining/targets.cpp "${kernel_sources[@]}")
session_sources=(stratum/session.cpp stratum/transport.cpp stratum/network.cpp
  stratum/handshake.cpp stratum/json_reader.cpp stratum/job_parser.cpp stratum/pool_messages.cpp
  stratum/statistics.cpp stratum/submit.cpp stratum/credentials.cpp stratum/submit_ledger.cpp
  stratum/extranonce_fields.cpp stratum/status.cpp mining/state.cpp
  mining/found_share.cpp mining/workers.cpp mining/thread_hashes.cpp "${engine_sources[@]}" "${platform_sources[@]}")

# Per target: the sources besides fuzz/<target>_fuzz.cpp, the longest input
# (-max_len), the libFuzzer descriptor mask (2: the product's messages on
# standard error are discarded, the fuzzer's and sanitizers' reports are not)
# and the libraries to link.
select_target() {
  libs=()
  fd_mask=0
  case "$1" in
    json)
      # A Stratum line is at most 8191 bytes plus its line feed; without
      # -max_len libFuzzer stays near the largest seed and never reaches the
      # string limit.
      sources=(stratum/json_reader.cpp stratum/job_parser.cpp mining/hex.cpp)
      max_len=8192 ;;
    hexpayload)
      sources=(mining/hex.cpp)
      max_len=8192; fd_mask=2 ;;
    address)
      sources=(address/bech32.cpp)
      max_len=256 ;;
    config)
      sources=(frontend/config_file.cpp frontend/options.cpp frontend/safe_copy.cpp frontend/server_address.cpp
        platform/paths_posix.cpp api/settings.cpp "${session_sources[@]}")
      max_len=4096; fd_mask=2; libs=(-lssl -lcrypto) ;;
    console)
      sources=(frontend/console.cpp "${session_sources[@]}")
      max_len=4096; fd_mask=2; libs=(-lssl -lcrypto) ;;
    headertest)
      sources=(mining/hash_probes.cpp "${engine_sources[@]}")
      max_len=4096; fd_mask=2; libs=(-lcrypto) ;;
    reader)
      # Longer than two read-ahead buffers, so that lines cross refills and
      # overlong lines are cut and drained.
      sources=("${session_sources[@]}")
      max_len=40000; fd_mask=2; libs=(-lssl -lcrypto) ;;
    http)
      # Past the API's 8 KiB head limit, so refusals at the limit are reached.
      sources=(api/http.cpp)
      max_len=10000 ;;
    *)
      echo "fuzz: unknown target '$1' (known: ${all_targets[*]} all)" >&2
      return 2 ;;
  esac
}

if [ "$target" = all ]; then
  targets=("${all_targets[@]}")
else
  select_target "$target" || exit 2
  targets=("$target")
fi

cxx=${CLANGXX:-clang++}
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: SKIP $target: $cxx not found (libFuzzer needs clang)"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-fuzz-$target.XXXXXX")
keep_work=0
cleanup() { if [ "$keep_work" = 0 ]; then rm -rf "$work"; fi; }
trap cleanup EXIT

# The version header CMake would generate.
version=$(sed -n 's/^project(VornMiner VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
mkdir -p "$work/generated"
sed "s/@PROJECT_VERSION@/$version/" "$root/cmake/version.h.in" >"$work/generated/vorn_version.h"

cxxflags=(-std=c++20 -g -O1 -Wall -Wextra "-fsanitize=fuzzer,address,undefined"
  -fno-sanitize-recover=undefined -I"$root" -I"$work/generated")

# The instruction-set kernels are compiled with their own target flags only,
# as in the CMake build; off x86-64 the dispatcher gets the portable ones.
simd=0
if [ "$(uname -m)" = x86_64 ]; then simd=1; fi
source_flags() {
  extra=()
  case "$1" in
    mining/kernels/*)
      if [ "$simd" = 1 ]; then extra+=(-DVORN_KERNEL_SHANI -DVORN_KERNEL_AVX2 -DVORN_KERNEL_SSE2); fi ;;
  esac
  case "$1" in
    mining/kernels/sha256d_shani.cpp) extra+=(-msha -msse4.1) ;;
    mining/kernels/sha256d_avx2.cpp) extra+=(-mavx2) ;;
    mining/kernels/sha256d_sse2.cpp) extra+=(-msse2) ;;
  esac
}

# Objects are shared by every target of one run; each source is compiled once,
# several at a time.
objdir="$work/obj"
mkdir -p "$objdir"
jobs=$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
object_of() { local name=${1//\//_}; echo "$objdir/${name%.cpp}.o"; }
compile_sources() {
  local pids=() src status=0
  for src in "$@"; do
    [ -e "$(object_of "$src")" ] && continue
    source_flags "$src"
    "$cxx" "${cxxflags[@]}" "${extra[@]}" -c "$root/$src" -o "$(object_of "$src")" &
    pids+=($!)
    if [ "${#pids[@]}" -ge "$jobs" ]; then
      wait "${pids[0]}" || status=1
      pids=("${pids[@]:1}")
    fi
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  return "$status"
}

run_target() {
  local t=$1 src objects=() status=0
  select_target "$t"
  # Duplicates (a source listed in two groups) are linked once.
  local -A seen=()
  local unique=()
  for src in "${sources[@]}"; do
    if [ -z "${seen[$src]:-}" ]; then seen[$src]=1; unique+=("$src"); fi
  done
  if [ ! -e "$here/${t}_fuzz.cpp" ]; then
    echo "fuzz: FAIL $t: fuzz/${t}_fuzz.cpp is missing" >&2
    return 1
  fi
  for src in "${unique[@]}"; do
    if [ ! -e "$root/$src" ]; then
      echo "fuzz: FAIL $t: source $src is missing" >&2
      return 1
    fi
  done

  echo "fuzz: building $t with $cxx"
  compile_sources "${unique[@]}" || { echo "fuzz: FAIL $t: build failed" >&2; return 1; }
  for src in "${unique[@]}"; do objects+=("$(object_of "$src")"); done
  local binary="$work/$t/${t}_fuzz"
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  "$cxx" "${cxxflags[@]}" "$here/${t}_fuzz.cpp" "${objects[@]}" "${libs[@]}" -pthread -o "$binary" ||
    { echo "fuzz: FAIL $t: build failed" >&2; return 1; }

  # libFuzzer writes the inputs it finds into the first directory, so the seeds
  # in the tree stay untouched. -timeout turns a hang on one input into a failure.
  # The targets that need files make them under TMPDIR, here inside the work
  # directory, so a run cut short by a finding leaves nothing elsewhere.
  TMPDIR="$work/$t" "$binary" -max_total_time="$seconds" -timeout=10 -max_len="$max_len" -rss_limit_mb=2048 \
    -close_fd_mask="$fd_mask" -print_final_stats=1 -artifact_prefix="$work/$t/artifacts/" \
    "$work/$t/corpus" "$here/corpus/$t" || status=$?
  if [ "$status" -ne 0 ]; then
    keep_work=1
    echo "fuzz: FAIL $t (status $status); reproducer in $work/$t/artifacts/" >&2
    return "$status"
  fi
  echo "fuzz: PASS $t: ${seconds}s without a finding"
}

for t in "${targets[@]}"; do
  status=0
  run_target "$t" || status=$?
  if [ "$status" -ne 0 ]; then exit "$status"; fi
done
if [ "$target" = all ]; then echo "fuzz: PASS all: ${#targets[@]} targets, ${seconds}s each"; fi
