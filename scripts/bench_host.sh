#!/bin/sh
# Frames per second of the command-line host against ffmpeg on the same
# input in the same run, as a markdown table. Every figure is also given as
# a ratio to ffmpeg's own decoding of that input (ffmpeg -f null), which is
# what a shared machine's load changes least.
#
# Usage: scripts/bench_host.sh [PROGRAM]   (default build/native/host/medianfilter)
# SD_FRAMES and HD_FRAMES set the clip lengths (default 1500 and 300, 50 and
# 10 seconds of video): every figure is of whole processes, start-up
# included for ffmpeg and the host alike, and on clips this long their
# start-up (about 100 ms for ffmpeg to decode one SD frame, 8 ms for the
# host, tens of ms for the host's first frames on many threads) is a small
# part of the time, as it is on the hours-long captures the host is for. Each command runs RUNS times (default 3) and the fastest
# run counts, which matters on a machine that other work shares.
set -eu
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/native/host/medianfilter}")
sd_frames=${SD_FRAMES:-1500}
hd_frames=${HD_FRAMES:-300}
runs=${RUNS:-3}
cores=$(nproc)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. scripts/bench_clips.sh

now() {
    date +%s.%N
}

# Seconds of the fastest of $runs runs of the command.
seconds() {
    best=""
    for _ in $(seq "$runs"); do
        start=$(now)
        "$@" >/dev/null 2>&1
        end=$(now)
        best=$(echo "$start $end ${best:-999999}" | awk '{ t = $2 - $1; print (t < $3 ? t : $3) }')
    done
    echo "$best"
}

# "fps (ratio to decoding)"
cell() {
    echo "$1 $2 $3" | awk '{ fps = $1 / $2; printf "%.0f (%.2f)", fps, fps / ($1 / $3) }'
}

echo "| input | ffmpeg decode | ffmpeg -vf idet | ffmpeg -vf removegrain=4 | host --threads 1 | 2 | 4 | 8 | $cores |"
echo "|---|---|---|---|---|---|---|---|---|"
for content in noisy realistic; do
for size_frames in "720x480 $sd_frames" "1920x1080 $hd_frames"; do
    set -- $size_frames
    size=$1 frames=$2
    for scan in progressive interlaced; do
        clip="$work/$size-$scan.y4m"
        make_clip "$size" "$frames" "$scan" "$content" "$clip"
        decode=$(seconds ffmpeg -nostdin -v error -i "$clip" -f null -)
        row="| $size $scan, $content, $frames frames | $(cell "$frames" "$decode" "$decode")"
        for filter in idet removegrain=4; do
            t=$(seconds ffmpeg -nostdin -v error -i "$clip" -vf "$filter" -f null -)
            row="$row | $(cell "$frames" "$t" "$decode")"
        done
        for threads in 1 2 4 8 "$cores"; do
            t=$(seconds "$program" --quiet --threads "$threads" "$clip" /dev/null)
            row="$row | $(cell "$frames" "$t" "$decode")"
        done
        echo "$row |"
        rm -f "$clip"
    done
done
done
echo
echo "frames per second (ratio to ffmpeg's decoding of the same input); $cores cores, $(date -u +%Y-%m-%d)"
