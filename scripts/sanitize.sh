#!/usr/bin/env bash
# Builds the project under a sanitizer in its own folder and runs the tests there.
#
#   scripts/sanitize.sh address [ctest arguments]   AddressSanitizer, LeakSanitizer and
#                                                   UndefinedBehaviorSanitizer, in build-asan/
#   scripts/sanitize.sh thread  [ctest arguments]   ThreadSanitizer, in build-tsan/
#
# Any report fails the run, including one from a process whose exit status no test
# looks at (vkeyd started in the background with its output on /dev/null): every
# process writes its reports into a folder of the run, which end up in
# sanitizer-reports/ of the build folder, and the run fails, printing them, when there
# are any. The suppression files in tests/sanitizers/ cover only libraries we do not
# build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

mode=${1:-}
case "$mode" in
  address) default_dir=build-asan ;;
  thread) default_dir=build-tsan ;;
  *)
    echo "usage: scripts/sanitize.sh address|thread [ctest arguments]" >&2
    exit 2
    ;;
esac
shift

export BUILD_DIR=${BUILD_DIR:-$default_dir}
# No benchmarks: their figures mean nothing under a sanitizer, and building them is time.
export CMAKE_ARGS="-DMORVANE_SANITIZE=$mode -DMORVANE_BUILD_BENCH=OFF${CMAKE_ARGS:+ $CMAKE_ARGS}"
scripts/setup.sh

reports=$root/$BUILD_DIR/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"

# A test may start a process as another user (the daemon as nobody, when the tests run
# as root), and its sanitizer runtime reads the suppressions and writes its report too.
# A checkout in a private folder is closed to that user, so both go through a folder in
# /tmp that anyone can read, with a report folder anyone can write to.
shared=$(mktemp -d "/tmp/morvane-sanitize-$mode.XXXXXX")
trap 'rm -rf "$shared"' EXIT
chmod 755 "$shared"
cp "$root"/tests/sanitizers/*.supp "$shared"/
chmod 644 "$shared"/*.supp
mkdir "$shared/reports"
chmod 1777 "$shared/reports"

# Options every sanitizer runtime shares: reports go to files named after the program
# and its pid, with paths relative to the source tree.
common="log_path=$shared/reports/report:log_exe_name=1:strip_path_prefix=$root/:print_suppressions=0"
export UBSAN_OPTIONS="$common:suppressions=$shared/ubsan.supp:print_stacktrace=1:halt_on_error=1:exitcode=86"
export LSAN_OPTIONS="$common:suppressions=$shared/lsan.supp:exitcode=87"
export ASAN_OPTIONS="$common:halt_on_error=1:exitcode=88:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=0"
export TSAN_OPTIONS="$common:suppressions=$shared/tsan.supp:halt_on_error=1:exitcode=89:second_deadlock_stack=1"

# Code runs several times slower under a sanitizer (ThreadSanitizer up to 15 times),
# so tests without a limit of their own get a generous one.
status=0
(cd "$BUILD_DIR" && ctest --output-on-failure -j "$(nproc)" --timeout 1200 "$@") || status=$?

shopt -s nullglob
# Kept with the build, where the earlier runs left theirs.
for f in "$shared"/reports/report*; do cp "$f" "$reports"/; done
found=("$reports"/report*)
if ((${#found[@]})); then
  echo "sanitize: ${#found[@]} process(es) reported under $mode:" >&2
  for f in "${found[@]}"; do
    echo "==== ${f##*/}" >&2
    cat "$f" >&2
  done
  status=1
fi
exit "$status"
