#!/bin/sh
# scripts/filter_on_hosts.sh on this machine with three job slots: the
# joined video and statistics are byte for byte those of one run.
# Skips (77) only when GNU parallel or ffmpeg is not installed.
set -eu
medianfilter=$1
script=$2

for tool in parallel ffmpeg; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed; skipping"
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 23 frames in segments of 5: the last segment is short.
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=128x96:rate=25" -frames:v 23 \
    -vf "noise=alls=40:allf=t" -pix_fmt yuv420p -f yuv4mpegpipe "$work/in.y4m"

"$medianfilter" --quiet --threads 2 --use-neighbours --stats "$work/one.csv" "$work/in.y4m" "$work/one.y4m"
if cmp -s "$work/in.y4m" "$work/one.y4m"; then
    echo "the filter changed nothing; the clip does not test the join" >&2
    exit 1
fi

"$script" -H : -j 3 -s 5 -m "$medianfilter" -S "$work/joined.csv" "$work/in.y4m" "$work/joined.y4m" \
    --threads 1 --use-neighbours
cmp "$work/one.y4m" "$work/joined.y4m"
cmp "$work/one.csv" "$work/joined.csv"
if ls "$work" | grep -q segments; then
    echo "the work folder was left behind" >&2
    exit 1
fi

# A failing segment fails the whole run.
if "$script" -m "$medianfilter" "$work/in.y4m" "$work/bad.y4m" --threshold 9999 2>/dev/null; then
    echo "a refused option went unnoticed" >&2
    exit 1
fi
echo "joined output identical to one run"
