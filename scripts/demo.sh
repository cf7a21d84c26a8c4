#!/bin/sh
# Installs what is missing, builds the command-line host and runs it on its
# built-in sample clip; the results land in demo-output/.
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh

cmake --preset native
cmake --build --preset native --target medianfilter
build/native/host/medianfilter --demo demo-output
