#!/bin/sh
# Installs, from Debian's packages, everything the build and the tests need.
# Runs as root on a fresh Debian machine; does nothing that is already done.
set -eu

NATIVE_PACKAGES="cmake ninja-build g++ clang libclang-rt-14-dev pkg-config googletest libgtest-dev libgmock-dev \
libbenchmark-dev libpng-dev libcli11-dev ffmpeg frei0r-plugins-dev melt parallel"
WINDOWS_PACKAGES="g++-mingw-w64-i686 binutils-mingw-w64-i686 wine"
WINE32_PACKAGE="wine32:i386"

missing=""
for package in $NATIVE_PACKAGES $WINDOWS_PACKAGES $WINE32_PACKAGE; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

as_root=""
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        as_root="sudo"
    else
        echo "setup: missing packages:$missing (run as root to install them)" >&2
        exit 1
    fi
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $as_root dpkg --add-architecture i386
fi
$as_root apt-get update
# shellcheck disable=SC2086
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
