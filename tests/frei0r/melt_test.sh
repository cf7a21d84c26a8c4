#!/bin/sh
# melt, MLT's player, loads the plug-in as frei0r.medianfilter through
# FREI0R_PATH and renders a clip headless; the impulses of the clip are gone
# in its output and still there when the filter is left out. The clip stays
# in RGBA all the way (lossless FFV1 in, raw RGBA out), so melt's frames
# also equal those of the plug-in run directly, with parameters set by
# name as well.
# Usage: melt_test.sh FREI0R_TOOL PLUGIN
set -eu
# Skips (77) only when melt or ffmpeg is not installed.
if ! command -v melt >/dev/null 2>&1 || ! command -v ffmpeg >/dev/null 2>&1; then
    echo "melt or ffmpeg is not installed; skipping"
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
ffmpeg -nostdin -v error -f rawvideo -pix_fmt rgba -s ${width}x${height} -r 25 -i "$work/clip.rgba" \
    -c:v ffv1 -y "$work/clip.mkv"

cat > "$work/profile" <<PROFILE
description=test
frame_rate_num=25
frame_rate_den=1
width=$width
height=$height
progressive=1
sample_aspect_num=1
sample_aspect_den=1
display_aspect_num=$width
display_aspect_den=$height
colorspace=601
PROFILE

render() {
    output=$1
    shift
    FREI0R_PATH=$(dirname "$plugin") melt -quiet -profile "$work/profile" "$work/clip.mkv" "$@" \
        -consumer "avformat:$output" vcodec=rawvideo pix_fmt=rgba f=rawvideo an=1 >"$work/melt.log" 2>&1 || {
        cat "$work/melt.log" >&2
        echo "melt failed" >&2
        exit 1
    }
}

render "$work/unfiltered.rgba"
render "$work/filtered.rgba" -filter frei0r.medianfilter
"$tool" check-cleaned $width $height $frames "$work/filtered.rgba" "$work/unfiltered.rgba"

same_as_direct() {
    rendered=$1
    parameters=$2
    "$tool" apply "$plugin" $width $height "$parameters" "$work/clip.rgba" "$work/direct.rgba"
    if ! cmp "$rendered" "$work/direct.rgba"; then
        echo "melt's $rendered differs from the plug-in run directly with $parameters" >&2
        exit 1
    fi
}
same_as_direct "$work/filtered.rgba" "0.4|0|0.5|0.5|0.5|y|y|n|n"
render "$work/display.rgba" -filter frei0r.medianfilter show-judgement=1 interlace=1
same_as_direct "$work/display.rgba" "0.4|0|0.5|0.5|0.5|y|y|y|n"
echo "melt's frames equal the direct run"
