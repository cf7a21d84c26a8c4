#!/bin/sh
# Every layout ffmpeg's YUV4MPEG2 muxer writes goes through the program:
# a smooth clip comes back byte for byte, a noisy one is filtered and reads
# back in ffmpeg as the same layout, and an alpha plane is left as it came.
# Skips (77) only when ffmpeg is not installed.
set -eu
medianfilter=$1

if ! command -v ffmpeg >/dev/null 2>&1 || ! command -v ffprobe >/dev/null 2>&1; then
    echo "ffmpeg is not installed; skipping"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frames=3

make_clip() {
    ffmpeg -nostdin -v error -f lavfi -i "$1" -frames:v "$frames" -pix_fmt "$2" -strict -1 \
        -f yuv4mpegpipe -y "$3"
}

for pixel_format in yuv420p yuv422p yuv444p yuv411p yuva444p gray \
    yuv420p9le yuv422p9le yuv444p9le gray9le yuv420p10le yuv422p10le yuv444p10le gray10le \
    yuv420p12le yuv422p12le yuv444p12le gray12le yuv420p14le yuv422p14le yuv444p14le \
    yuv420p16le yuv422p16le yuv444p16le gray16le; do
    # An odd width and height leave chroma samples partly covered at the right and bottom edges.
    # ffmpeg's muxer writes rows of two-byte chroma one byte short at odd widths (which its own
    # reader does not take either), so deeper layouts get an even width.
    case $pixel_format in
        *le) width=66 ;;
        *) width=67 ;;
    esac
    make_clip "gradients=size=${width}x35:rate=25:speed=0.02" "$pixel_format" "$work/smooth.y4m"
    "$medianfilter" --quiet "$work/smooth.y4m" "$work/smooth-out.y4m"
    if ! cmp -s "$work/smooth.y4m" "$work/smooth-out.y4m"; then
        echo "$pixel_format: a smooth clip did not come back unchanged" >&2
        exit 1
    fi

    make_clip "testsrc2=size=66x34:rate=25,noise=alls=60:allf=t" "$pixel_format" "$work/noisy.y4m"
    "$medianfilter" --quiet "$work/noisy.y4m" "$work/noisy-out.y4m"
    if cmp -s "$work/noisy.y4m" "$work/noisy-out.y4m"; then
        echo "$pixel_format: nothing of a noisy clip was filtered" >&2
        exit 1
    fi
    read_back=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=pix_fmt,nb_read_frames \
        -of csv=p=0 "$work/noisy-out.y4m")
    if [ "$read_back" != "$pixel_format,$frames" ]; then
        echo "$pixel_format: ffmpeg reads the output as '$read_back'" >&2
        exit 1
    fi
    echo "$pixel_format: passed"
done

# The alpha plane of a filtered clip is exactly the input's.
make_clip "testsrc2=size=66x34:rate=25,noise=alls=60:allf=t,format=yuva444p,geq=lum='p(X,Y)':cb='p(X,Y)':cr='p(X,Y)':a='X*3+Y'" \
    yuva444p "$work/alpha.y4m"
"$medianfilter" --quiet "$work/alpha.y4m" "$work/alpha-out.y4m"
for clip in alpha alpha-out; do
    ffmpeg -nostdin -v error -i "$work/$clip.y4m" -vf alphaextract -pix_fmt gray -f rawvideo -y "$work/$clip.alpha"
done
cmp "$work/alpha.alpha" "$work/alpha-out.alpha"
if cmp -s "$work/alpha.y4m" "$work/alpha-out.y4m"; then
    echo "yuva444p: nothing of the clip with alpha was filtered" >&2
    exit 1
fi
echo "yuva444p: alpha passed through"
