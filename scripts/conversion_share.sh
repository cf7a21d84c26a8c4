#!/bin/sh
# The share of the command-line host's time that goes to converting samples
# into the filter's scale and back, at --threads 1 on 720 x 480 4:2:0 clips
# (or in the sample formats of PIX_FMTS, ffmpeg's names separated by spaces,
# default yuv420p) with the default settings, measured by perf over the whole run: the
# samples in the conversion's code (picture decoding and encoding with their
# row kernels) against all samples of the process, the kernel's included.
# The copies of whole frames (libc's memmove and memcpy: in earlier forms
# of the host the filter's frame buffer filled from the decoded picture and
# the output samples from the input; with the default settings now only
# what libc and the reader copy) are given apart; libc's memcmp, with which earlier forms of the
# encoding compared pixels, counts as conversion.
#
# Usage: scripts/conversion_share.sh [PROGRAM]   (default build/native/host/medianfilter)
# Needs perf (Debian: linux-perf). FRAMES sets the clip length (default 300).
set -eu
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/native/host/medianfilter}")
frames=${FRAMES:-300}
command -v perf >/dev/null || { echo "conversion_share.sh: perf is needed (Debian: linux-perf)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. scripts/bench_clips.sh

pix_fmts=${PIX_FMTS:-yuv420p}

echo "| 720x480 clip, --threads 1 | conversion | whole-frame copies | filter kernels |"
echo "|---|---|---|---|"
for pix_fmt in $pix_fmts; do
for content in noisy realistic; do
    for scan in progressive interlaced; do
        clip="$work/clip.y4m"
        make_clip 720x480 "$frames" "$scan" "$content" "$clip" "$pix_fmt"
        perf record -q -o "$work/perf.data" "$program" --quiet --threads 1 "$clip" /dev/null 2>/dev/null
        perf report -i "$work/perf.data" --no-children --sort sym --stdio 2>/dev/null |
            awk -v row="$scan, $content$([ "$pix_fmt" = yuv420p ] || echo ", $pix_fmt")" '
                /^ +[0-9.]+%/ {
                    share = $1; sub("%", "", share)
                    if ($0 ~ /DecodePicture|EncodePicture|PlanarCodec|host::x86::|host::rows::|host::.*PixelRows|InterleaveScalar|EncodeRowScalar|AverageChromaScalar|DecodeSamplesScalar|memcmp/) conversion += share
                    else if ($0 ~ /memmove|memcpy/) copies += share
                    else if ($0 ~ /medianfilter::x86::|MedianPass|CountCombs|BuildBob/) kernels += share
                }
                END { printf "| %s | %.2f | %.2f | %.2f |\n", row, conversion / 100, copies / 100, kernels / 100 }'
        rm -f "$clip" "$work/perf.data"
    done
done
done
echo
echo "shares of the host's time by perf samples; $(date -u +%Y-%m-%d)"
