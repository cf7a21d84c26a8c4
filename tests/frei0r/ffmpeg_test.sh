#!/bin/sh
# ffmpeg's frei0r filter finds the plug-in through FREI0R_PATH and gives,
# frame for frame, what the plug-in gives when run directly. Raw RGBA in and
# out, so that nothing but the plug-in touches the pixels.
# Usage: ffmpeg_test.sh FREI0R_TOOL PLUGIN
set -eu
# Skips (77) only when ffmpeg is not installed.
if ! command -v ffmpeg >/dev/null 2>&1; then
    echo "ffmpeg is not installed; skipping"
    exit 77
fi
tool=$1
plugin=$2
width=64
height=48
frames=6

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" clip $width $height $frames "$work/clip.rgba"

run() {
    name=$1
    parameters=$2
    FREI0R_PATH=$(dirname "$plugin") ffmpeg -nostdin -v error -f rawvideo -pix_fmt rgba -s ${width}x${height} \
        -r 25 -i "$work/clip.rgba" -vf "frei0r=medianfilter:$parameters" -f rawvideo -pix_fmt rgba \
        -y "$work/ffmpeg-$name.rgba"
    "$tool" apply "$plugin" $width $height "$parameters" "$work/clip.rgba" "$work/direct-$name.rgba"
    if ! cmp "$work/ffmpeg-$name.rgba" "$work/direct-$name.rgba"; then
        echo "$name: ffmpeg's output differs from the plug-in run directly" >&2
        exit 1
    fi
    if cmp -s "$work/ffmpeg-$name.rgba" "$work/clip.rgba"; then
        echo "$name: the frames came out unfiltered" >&2
        exit 1
    fi
    echo "$name ($parameters): ffmpeg's $frames frames equal the direct run"
}

run defaults "0.4|0|0.5|0.5|0.5|y|y|n|n"
run strong "0.1|1|0.5|0.5|0.5|n|y|n|y"
run display "0.4|0|0.5|0.5|0.5|y|y|y|n"
