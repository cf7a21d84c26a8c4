#!/bin/sh
# Filters one long clip on several machines with GNU parallel: the clip is
# cut into segments of equal length, each segment is filtered by
# `medianfilter --frames` on whichever host has a free job slot, and the
# pieces are joined into one stream that is byte for byte what a single run
# would write. INPUT, OUTPUT and the work folder made beside OUTPUT must lie
# in a folder that every host sees at the same path (NFS, SSHFS, ...), and
# every host needs the medianfilter program.
#
# Usage: filter_on_hosts.sh [-H HOSTS] [-j JOBS] [-s FRAMES] [-m PROGRAM] [-S STATS.csv] INPUT OUTPUT [FILTER OPTION...]
#   -H HOSTS    GNU parallel --sshlogin list, comma-separated: ":" is this machine (the default),
#               "8/user@box" is user@box with 8 job slots
#   -j JOBS     job slots per host when HOSTS gives none (default 1: each job uses every core of its host)
#   -s FRAMES   frames per segment (default 1500, a minute of 25 fps video)
#   -m PROGRAM  the medianfilter program as every host finds it (default: medianfilter)
#   -S STATS    also write the per-frame statistics, joined, to STATS
# The filter options (--use-neighbours, --threads 4, ...) go to every segment; --snapshot does not fit here.
set -eu

hosts=":"
jobs=1
segment_frames=1500
program="medianfilter"
stats=""
usage="usage: $0 [-H HOSTS] [-j JOBS] [-s FRAMES] [-m PROGRAM] [-S STATS.csv] INPUT OUTPUT [FILTER OPTION...]"

while getopts "H:j:s:m:S:" option; do
    case $option in
        H) hosts=$OPTARG ;;
        j) jobs=$OPTARG ;;
        s) segment_frames=$OPTARG ;;
        m) program=$OPTARG ;;
        S) stats=$OPTARG ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if [ $# -lt 2 ]; then
    echo "$usage" >&2
    exit 2
fi
if ! command -v parallel >/dev/null 2>&1; then
    echo "$0: GNU parallel is not installed (Debian package 'parallel')" >&2
    exit 1
fi

input=$(realpath "$1")
output=$(realpath -m "$2")
shift 2

frames=$("$program" --count-frames "$input")
if [ "$frames" -eq 0 ]; then
    echo "$0: $input holds no frames" >&2
    exit 1
fi
work=$(mktemp -d "$output.segments.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One job per segment start; -q hands every word of the command over as it is.
seq 0 "$segment_frames" $((frames - 1)) |
    parallel --will-cite --halt now,fail=1 --sshlogin "$hosts" --jobs "$jobs" -q \
        "$program" --quiet --frames "{}:$segment_frames" --stats "$work/{}.csv" "$@" "$input" "$work/{}.y4m"

# The first piece keeps its stream header (and CSV header); the others lose theirs.
join_pieces() {
    suffix=$1
    first_piece=true
    for first in $(seq 0 "$segment_frames" $((frames - 1))); do
        if $first_piece; then
            cat "$work/$first.$suffix"
            first_piece=false
        else
            tail -n +2 "$work/$first.$suffix"
        fi
    done
}

join_pieces y4m >"$output"
if [ -n "$stats" ]; then
    join_pieces csv >"$stats"
fi
