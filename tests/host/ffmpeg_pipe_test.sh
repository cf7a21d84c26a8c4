#!/bin/sh
# ffmpeg -> medianfilter -> ffmpeg, as in the pipeline the program is made for.
# Skips (77) only when ffmpeg is not installed.
set -eu
medianfilter=$1
frames=25

if ! command -v ffmpeg >/dev/null 2>&1 || ! command -v ffprobe >/dev/null 2>&1; then
    echo "ffmpeg is not installed; skipping"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for pixel_format in yuv420p yuv422p yuv420p10le; do
    out="$work/out-$pixel_format.mkv"
    ffmpeg -nostdin -v error -f lavfi -i "testsrc=size=96x64:rate=25" -frames:v "$frames" \
        -pix_fmt "$pixel_format" -strict -1 -f yuv4mpegpipe - |
        "$medianfilter" --quiet - - |
        ffmpeg -nostdin -v error -f yuv4mpegpipe -i - -c:v ffv1 -y "$out"
    counted=$(ffprobe -v error -count_frames -select_streams v:0 \
        -show_entries stream=nb_read_frames -of default=noprint_wrappers=1:nokey=1 "$out")
    if [ "$counted" != "$frames" ]; then
        echo "$pixel_format: $counted frames came out of the pipe, expected $frames" >&2
        exit 1
    fi
    ffmpeg -nostdin -v error -i "$out" -f null - 
    decoded_format=$(ffprobe -v error -select_streams v:0 -show_entries stream=pix_fmt \
        -of default=noprint_wrappers=1:nokey=1 "$out")
    if [ "$decoded_format" != "$pixel_format" ]; then
        echo "$pixel_format: came back as $decoded_format" >&2
        exit 1
    fi
    echo "$pixel_format: $counted frames through the pipe, decoded"
done
