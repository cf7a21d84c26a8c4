#!/bin/sh
# Measures the filter's speed as the median ratio to memcpy of the same frame
# in the same run: the native build's table, then the 32-bit Windows build's
# under wine. Builds both first. Usage: scripts/bench.sh [rounds]
# FILTER_BENCH_GOOGLE=1 also runs the Google Benchmark suite (native).
set -eu
cd "$(dirname "$0")/.."
rounds=${1:-15}

cmake --preset native >/dev/null
cmake --build --preset native --target medianfilter_ratio_table filter_bench >/dev/null
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target medianfilter_ratio_table >/dev/null

echo "### x86-64 (native build)"
echo
./build/native/bench/medianfilter_ratio_table "$rounds"
echo
echo "### 32-bit build under wine (the kernels of the DLL)"
echo
(
    cd build/win32/bench
    WINEDEBUG=-all WINEPREFIX="$PWD/../wineprefix" WINEDLLOVERRIDES=mscoree,mshtml= DISPLAY= \
        wine medianfilter_ratio_table.exe "$rounds"
)

if [ "${FILTER_BENCH_GOOGLE:-0}" = 1 ]; then
    echo
    ./build/native/bench/filter_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
fi
