#!/usr/bin/env bash
# Builds every fuzz target (libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer,
# one CMake build with Clang in build-fuzz/) and runs each for FUZZ_SECONDS (default 30),
# seeded from the folders its CMake entry names. Crashes are saved as
# build-fuzz/artifacts/<target>-crash-*; any crash fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

out=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-30}

# The same compiler cache as the ordinary build, shared by clones in any folder.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
args="-G Ninja -DMORVANE_FUZZ=ON -DMORVANE_BUILD_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_BUILD_TYPE=RelWithDebInfo"
stamp="$out/.configure-args"
if [ ! -f "$out/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$args" ]; then
  # shellcheck disable=SC2086 # the arguments are words by design
  cmake -S . -B "$out" $args >/dev/null
  printf '%s' "$args" >"$stamp"
fi
cmake --build "$out" --target fuzzers -j "$(nproc)"

mkdir -p "$out/artifacts"
status=0
while read -r name seeds; do
  [ -n "$name" ] || continue
  corpus="$out/corpus/$name"
  mkdir -p "$corpus"
  echo "== $name for ${seconds}s"
  # shellcheck disable=SC2086 # the seed folders are words
  "$out/bin/$name" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$name-" "$corpus" $seeds || status=1
done <"$out/fuzzers.txt"
exit $status
