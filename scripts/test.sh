#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
# Usage: scripts/test.sh [--sanitize|--tsan]   (build trees: build/, build-asan/, build-tsan/)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"

build="$here/build"
options=()
filter=()
case "${1:-}" in
  --sanitize) build="$here/build-asan"; options=(-DTANDREL_SANITIZE=ON -DTANDREL_BENCH=OFF) ;;
  --tsan) build="$here/build-tsan"; options=(-DTANDREL_TSAN=ON -DTANDREL_BENCH=OFF); filter=(-L download) ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--sanitize|--tsan]" >&2; exit 2 ;;
esac

if [ ${#filter[@]} -eq 0 ]; then
  bash "$here/scripts/build.sh" "$build" "${options[@]}"
else
  # Only the test programs the filter selects (and what they need) are built.
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
  targets=$(ctest --test-dir "$build" -N "${filter[@]}" | sed -n 's/^ *Test *#[0-9]*: //p')
  if [ -z "$targets" ]; then
    echo "no tests labelled ${filter[*]}"
    exit 0
  fi
  # shellcheck disable=SC2086
  cmake --build "$build" --parallel "$(nproc)" --target $targets
fi
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "${filter[@]}"
