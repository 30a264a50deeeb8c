#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a while (default 15 s).
# Usage: scripts/fuzz.sh [SECONDS]
#
# Each target <folder>/fuzz/fuzz_NAME.cpp starts from its committed seeds in
# <folder>/fuzz/corpus/fuzz_NAME/ with the dictionary <folder>/fuzz/fuzz_NAME.dict. What it learns
# goes to build-fuzz/corpus/fuzz_NAME/ and what it breaks to build-fuzz/artifacts/fuzz_NAME/, so
# that the checkout stays clean.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-15}
bash "$here/scripts/install-deps.sh"
build="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTANDREL_FUZZ=ON -DTANDREL_BENCH=OFF >/dev/null
targets=$(ninja -C "$build" -t targets all | grep -E "^fuzz_[a-z_]+: " | sed "s/:.*//" | grep -v _autogen | sort -u)
[ -n "$targets" ] || { echo "no fuzz targets"; exit 1; }
# The seed generator is built too, so that it keeps up with the formats it writes.
# shellcheck disable=SC2086
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target $targets make_fuzz_seeds
export QT_QPA_PLATFORM=offscreen
passed=0
for target in $targets; do
  program=$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)
  source=$(find "$here/capture/fuzz" "$here/launcher/fuzz" "$here/tools/fuzz" -name "$target.cpp" | head -n 1)
  folder=$(dirname "$source")
  seeds="$folder/corpus/$target"
  dictionary="$folder/$target.dict"
  if [ ! -d "$seeds" ] || [ ! -f "$dictionary" ]; then
    echo "$target has no seed corpus ($seeds) or no dictionary ($dictionary)"
    exit 1
  fi
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  echo "fuzzing $target for ${seconds}s"
  # New inputs go to the first folder only; the seeds are read, never written.
  (cd "$build" && "$program" -max_total_time="$seconds" -print_final_stats=0 -dict="$dictionary" \
    -artifact_prefix="$artifacts" "$corpus" "$seeds" 2>"$build/$target.log") \
    || { tail -n 40 "$build/$target.log"; echo "the failing input is in $artifacts"; exit 1; }
  passed=$((passed + 1))
done
echo "fuzz: $passed passed, 0 failed"
