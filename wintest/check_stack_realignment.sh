#!/bin/sh
# The host enters the plug-in on a stack aligned to 4 bytes only: the export
# and each of the four callbacks must realign it in their prologue.
# Usage: check_stack_realignment.sh OBJDUMP DLL
set -eu

objdump=$1
dll=$2
prologue_lines=8

listing=$("$objdump" -d --no-show-raw-insn "$dll")
failed=0

# Prints the first instructions of the function whose symbol matches $1.
prologue() {
    printf '%s\n' "$listing" | awk -v pattern="$1" -v lines="$prologue_lines" '
        $0 ~ "^[0-9a-f]+ <" pattern ">:$" { print; left = lines; next }
        left > 0 { print; left-- }'
}

for entry in _GetFilterTable FilterInit FilterExit FilterUpdate FilterProc; do
    case $entry in
        _*) pattern="$entry" ;;
        *) pattern="__ZN12medianfilter6plugin[0-9]+${entry}E[^>]*" ;;
    esac
    code=$(prologue "$pattern")
    if [ -z "$code" ]; then
        echo "FAILED: $entry not found in the symbol table of $dll"
        failed=1
    elif printf '%s\n' "$code" | grep -Eq 'and +\$0xfffffff0,%esp'; then
        echo "$entry realigns the stack:"
        printf '%s\n' "$code" | sed 's/^/    /'
    else
        echo "FAILED: $entry does not realign the stack on entry:"
        printf '%s\n' "$code" | sed 's/^/    /'
        failed=1
    fi
done
exit "$failed"
