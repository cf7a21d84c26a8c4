#!/bin/sh
# Installs what is missing, builds everything (Linux, the same again with
# clang under the address and undefined-behaviour sanitizers, and the 32-bit
# Windows plug-in) and runs every test: the Windows ones under wine, the
# sanitised suite with its fuzz targets' replays, and each fuzz target for a
# bounded time. Warnings are errors in every build; any finding fails.
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh

cmake --preset native
cmake --build --preset native
ctest --preset native

cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize
./scripts/fuzz.sh "${MEDIANFILTER_FUZZ_SECONDS:-60}"

cmake --preset win32
cmake --build --preset win32
ctest --preset win32
