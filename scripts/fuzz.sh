#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a while (default 15 s).
# Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-15}
bash "$here/scripts/install-deps.sh"
build="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTANDREL_FUZZ=ON -DTANDREL_BENCH=OFF >/dev/null
targets=$(ninja -C "$build" -t targets all | grep -E "^fuzz_[a-z_]+: " | sed "s/:.*//" | grep -v _autogen | sort -u)
[ -n "$targets" ] || { echo "no fuzz targets"; exit 1; }
# shellcheck disable=SC2086
cmake --build "$build" --parallel "$(nproc)" --target $targets
export QT_QPA_PLATFORM=offscreen
passed=0
for target in $targets; do
  program=$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "fuzzing $target for ${seconds}s"
  "$program" -max_total_time="$seconds" -print_final_stats=0 "$corpus" 2>"$build/$target.log" \
    || { tail -n 40 "$build/$target.log"; exit 1; }
  passed=$((passed + 1))
done
echo "fuzz: $passed passed, 0 failed"
