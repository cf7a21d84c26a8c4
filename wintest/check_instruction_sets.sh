#!/bin/sh
# The DLL must run on any 32-bit x86: only the files built for one
# instruction set (named *_sse2 or *_avx2) may hold vector instructions, and
# those files may export nothing but their Install functions, so that no
# function compiled with wide instructions can stand in for a shared one.
# Usage: check_instruction_sets.sh OBJDUMP NM "OBJECT;OBJECT;..."
# (the objects as one CMake list)
set -eu

objdump=$1
nm=$2
objects=$3
failed=0
checked=0

old_ifs=$IFS
IFS=';'
set -- $objects
IFS=$old_ifs

for object in "$@"; do
    checked=$((checked + 1))
    case "$object" in
        *_sse2.cpp.obj | *_avx2.cpp.obj)
            exported=$("$nm" -C --defined-only --extern-only "$object" | awk '{ $1 = ""; $2 = ""; print }' |
                grep -v 'medianfilter::x86::Install' || true)
            if [ -n "$exported" ]; then
                echo "FAILED: $object exports more than its Install functions:"
                printf '%s\n' "$exported"
                failed=1
            fi
            ;;
        *)
            vector_lines=$("$objdump" -d --no-show-raw-insn "$object" | grep -E '%(x|y|z)mm[0-9]' || true)
            if [ -n "$vector_lines" ]; then
                echo "FAILED: $object uses vector registers outside the instruction-set files:"
                printf '%s\n' "$vector_lines" | head -5
                failed=1
            fi
            ;;
    esac
done

if [ "$checked" -eq 0 ]; then
    echo "FAILED: no objects to check"
    exit 1
fi
[ "$failed" -eq 0 ] && echo "$checked objects checked"
exit "$failed"
