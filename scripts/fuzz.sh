#!/usr/bin/env bash
# Builds the fuzz targets with libFuzzer and AddressSanitizer into build-fuzz/ and runs
# each for a short while (FUZZ_SECONDS, default 30): the toolkit's layout parser and zip
# reader, the software key's state file, control frames and SM2 ciphertext readers, and
# its socket frames.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build-fuzz
seconds=${FUZZ_SECONDS:-30}
mkdir -p "$out"

cxxflags=(-std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer
          -Iplatform/toolkit)
read -r -a qtcore <<<"$(pkg-config --cflags --libs Qt6Core)"
read -r -a minizip <<<"$(pkg-config --cflags --libs minizip)"

clang++ "${cxxflags[@]}" fuzz/toolkit/LayoutParserFuzz.cpp platform/toolkit/LayoutParser.cpp \
  platform/toolkit/Attributes.cpp "${qtcore[@]}" -o "$out/layout_parser_fuzz"
clang++ "${cxxflags[@]}" fuzz/toolkit/ZipReaderFuzz.cpp platform/toolkit/SkinArchive.cpp \
  platform/toolkit/Resource.cpp "${minizip[@]}" -o "$out/zip_reader_fuzz"

# Seeds: the layouts of the skin, and a small zip of them.
mkdir -p "$out/corpus/layout" "$out/corpus/zip"
cp fuzz/toolkit/corpus/layout/* "$out/corpus/layout/"
cp MorvaneToolForWBF/res/*.xml "$out/corpus/layout/" 2>/dev/null || true
if command -v python3 >/dev/null; then
  python3 - "$out/corpus/zip/seed.zip" fuzz/toolkit/corpus/layout/small.xml <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.write(sys.argv[2], "UIMsg.xml", zipfile.ZIP_DEFLATED)
    z.writestr("logo.png", b"\x89PNG" + b"\0" * 40, zipfile.ZIP_STORED)
PY
fi

# The software key's targets come from a clang build of its CMake targets.
CC=clang CXX=clang++ cmake -S . -B "$out/vkey" -G Ninja -DMORVANE_BUILD_GUI=OFF \
  -DMORVANE_BUILD_BENCH=OFF -DVKEY_CORE_FUZZ=ON >/dev/null
cmake --build "$out/vkey" --target vkey_core_StateFileFuzz vkey_core_ControlFrameFuzz \
  vkey_core_SkfBlobFuzz vkey_protocol_fuzz -j "$(nproc)"
for name in vkey_core_StateFileFuzz vkey_core_ControlFrameFuzz vkey_core_SkfBlobFuzz \
  vkey_protocol_fuzz; do
  cp "$out/vkey/bin/$name" "$out/$name"
  mkdir -p "$out/corpus/$name"
done

status=0
for target in layout_parser_fuzz:layout zip_reader_fuzz:zip \
  vkey_core_StateFileFuzz:vkey_core_StateFileFuzz \
  vkey_core_ControlFrameFuzz:vkey_core_ControlFrameFuzz \
  vkey_core_SkfBlobFuzz:vkey_core_SkfBlobFuzz vkey_protocol_fuzz:vkey_protocol_fuzz; do
  name=${target%%:*}
  corpus=${target##*:}
  echo "== $name for ${seconds}s"
  "$out/$name" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$out/$name-" "$out/corpus/$corpus" || status=1
done
exit $status
