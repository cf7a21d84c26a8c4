#!/bin/sh
# The native plug-in library exports GetFilterTable and nothing else of its
# own: every other symbol it defines stays local.
# Usage: check_exports.sh NM LIBRARY
set -eu

nm=$1
library=$2

defined=$("$nm" -D --defined-only "$library" | awk '{print $3}')
echo "Dynamic symbols defined by $library:"
printf '  %s\n' $defined

if [ "$defined" != "GetFilterTable" ]; then
    echo "FAILED: expected GetFilterTable alone"
    exit 1
fi
echo "only GetFilterTable is exported"
