# Sourced by the host's benchmarks: make_clip SIZE FRAMES SCAN CONTENT OUT
# [PIX_FMT] writes a Y4M clip made by ffmpeg, in ffmpeg's sample format
# PIX_FMT (default yuv420p, 8-bit 4:2:0; yuv422p10le for 10-bit 4:2:2 and
# so on).
#
# Test pictures, progressive, or woven from fields of twice the frame rate
# (top field first), with one of two kinds of content:
# - noisy: strong temporal noise (noise=alls=12), which makes about one pixel
#   in six a candidate that the filter replaces;
# - realistic: a little temporal noise (alls=2) and isolated one-pixel luma
#   specks on about 0.5% of the pixels (96 levels towards the other end of
#   the range), put in by geq after the fields are woven, as dropouts on
#   tape are; the filter replaces about 2% of the pixels.
speck='clip(p(X\,Y)+if(lt(random(0)\,0.005)\,if(lt(p(X\,Y)\,128)\,96\,-96)\,0)\,0\,255)'
specks="format=yuv420p,geq=lum='$speck':cb='p(X\,Y)':cr='p(X\,Y)'"
make_clip() {
    size=$1 frames=$2 scan=$3 content=$4 out=$5 pix_fmt=${6:-yuv420p}
    case $content in
        noisy) noise=12 after="" ;;
        realistic) noise=2 after=",$specks" ;;
    esac
    if [ "$scan" = progressive ]; then
        source="testsrc2=size=$size:rate=30000/1001,noise=alls=$noise:allf=t$after"
    else
        source="testsrc2=size=$size:rate=60000/1001,noise=alls=$noise:allf=t,interlace=scan=tff$after"
    fi
    ffmpeg -nostdin -v error -f lavfi -i "$source" -frames:v "$frames" -pix_fmt "$pix_fmt" -strict -1 -f yuv4mpegpipe -y "$out"
}
