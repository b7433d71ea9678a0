#!/usr/bin/env bash
# Builds one libFuzzer target with clang and runs it for SECONDS seconds:
#   bash scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
# Targets are the files tests/fuzz/*.cpp other than the shared helpers (emf_player,
# bmp_file, ...). The working corpus lives outside the tree, in
# $QUOV_FUZZ_DIR/TARGET (default ~/.cache/quov200a-fuzz), seeded from the shared
# metafile corpus ($QUOV_SHARED_CORPUS, default ../shared/corpus, when present) and generated files; crashes land
# in $QUOV_FUZZ_DIR/TARGET/findings. A finding worth keeping goes to
# tests/fuzz/regressions/TARGET/, where ctest replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1 seconds=$2
shift 2
if [ ! -f "tests/fuzz/$target.cpp" ]; then
  echo "no fuzz target tests/fuzz/$target.cpp" >&2
  exit 2
fi
bash scripts/deps.sh
jobs=$(nproc); [ "$jobs" -gt 4 ] && jobs=4
build=${QUOV_FUZZ_BUILD:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUOV_FUZZ=ON \
  -DQUOV_TESTS=OFF -DQUOV_BENCH=OFF > /dev/null
cmake --build "$build" -j"$jobs" --target "fuzz_$target"

work=${QUOV_FUZZ_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quov200a-fuzz}/$target
mkdir -p "$work/corpus" "$work/seeds" "$work/findings"
python3 scripts/fuzz-seeds.py "$target" "$work/seeds" "${QUOV_SHARED_CORPUS:-../shared/corpus}" > /dev/null
seeds=("$work/seeds")
[ -d "tests/fuzz/regressions/$target" ] && seeds+=("tests/fuzz/regressions/$target")
dict=()
[ -f "tests/fuzz/dictionaries/$target.dict" ] && dict=(-dict="tests/fuzz/dictionaries/$target.dict")

# A single input that needs more than 2 GB or 20 s counts as a finding.
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/tests/fuzz/fuzz_$target" "$work/corpus" "${seeds[@]}" "${dict[@]}" \
  -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=20 -max_len=262144 \
  -artifact_prefix="$work/findings/" -print_final_stats=1 "$@"
