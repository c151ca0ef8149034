#!/usr/bin/env bash
# Fails when a tracked C, C++ or header file differs from what .clang-format makes of it,
# and lists those files. The formatter's version is pinned (scripts/setup.sh installs it),
# since another version formats some constructs differently.
set -euo pipefail
cd "$(dirname "$0")/.."

CLANG_FORMAT=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$CLANG_FORMAT" >/dev/null; then
  echo "format-check: $CLANG_FORMAT is missing; scripts/setup.sh installs it" >&2
  exit 2
fi

mapfile -d '' files < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
# One formatter run per batch of files; each difference is reported as "FILE:LINE:COL: error".
mapfile -t unformatted < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 64 -P "$(nproc)" "$CLANG_FORMAT" --dry-run --Werror 2>&1 |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
if ((${#unformatted[@]})); then
  echo "format-check: ${#unformatted[@]} file(s) differ from .clang-format (run $CLANG_FORMAT -i on them):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "format-check: ${#files[@]} files formatted as .clang-format says"
