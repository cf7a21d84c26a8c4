#!/bin/sh
# Installs what is missing, builds everything (Linux and the 32-bit Windows
# plug-in) and runs every test, the Windows ones under wine.
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh

cmake --preset native
cmake --build --preset native
ctest --preset native

cmake --preset win32
cmake --build --preset win32
ctest --preset win32
