#!/bin/sh
# Checks the plug-in DLL's interface as the loader sees it: exactly one
# export, GetFilterTable at ordinal 1, and imports only from DLLs that every
# Windows install has.
# Usage: check_dll_interface.sh OBJDUMP DLL
set -eu

objdump=$1
dll=$2
allowed="kernel32.dll msvcrt.dll user32.dll advapi32.dll ntdll.dll"

dump=$("$objdump" -p "$dll")
failed=0

echo "Export table of $dll:"
printf '%s\n' "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p; /^Export Address Table --/,/^$/p'

entry='^[[:space:]]+\[ *[0-9]+\]'
names=$(printf '%s\n' "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E "$entry" || true)
name_count=$(printf '%s\n' "$names" | grep -c . || true)
addresses=$(printf '%s\n' "$dump" | sed -n '/^Export Address Table --/,/^$/p' | grep -E "$entry" || true)
address_count=$(printf '%s\n' "$addresses" | grep -c . || true)
base=$(printf '%s\n' "$dump" | sed -n 's/^Ordinal Base[[:space:]]*//p')

if [ "$name_count" -ne 1 ] || [ "$address_count" -ne 1 ]; then
    echo "FAILED: expected exactly one export, found $name_count names and $address_count addresses"
    failed=1
fi
if ! printf '%s\n' "$names" | grep -q '^[[:space:]]*\[ *0\] GetFilterTable$'; then
    echo "FAILED: the export is not named GetFilterTable"
    failed=1
fi
if [ "$base" != "1" ] || ! printf '%s\n' "$addresses" | grep -q '+base\[ *1\]'; then
    echo "FAILED: GetFilterTable is not at ordinal 1 (ordinal base '$base')"
    failed=1
fi

echo "Imported DLLs:"
imports=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p')
for import in $imports; do
    lower=$(printf '%s' "$import" | tr 'A-Z' 'a-z')
    case " $allowed " in
        *" $lower "*) echo "  $import" ;;
        *) echo "  $import  FAILED: not a DLL of a plain Windows install"; failed=1 ;;
    esac
done
if [ -z "$imports" ]; then
    echo "FAILED: no import table found"
    failed=1
fi

if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "DLL interface as required"
