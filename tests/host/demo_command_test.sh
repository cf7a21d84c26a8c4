#!/bin/sh
# medianfilter --demo DIR: writes the clip, its filtered output, statistics
# and snapshots, and reports that the judgement matches the clip.
set -eu
medianfilter=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$medianfilter" --demo "$work/demo" > "$work/summary.txt"
cat "$work/summary.txt"
grep -q "^judgement matches the clip: yes$" "$work/summary.txt"
for name in input.y4m output.y4m stats.csv snapshot-03-progressive.png snapshot-08-woven.png; do
    if [ ! -s "$work/demo/$name" ]; then
        echo "missing $name" >&2
        exit 1
    fi
done
