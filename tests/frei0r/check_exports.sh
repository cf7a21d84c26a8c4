#!/bin/sh
# The frei0r plug-in exports the frei0r entry points and nothing else.
# Usage: check_exports.sh NM LIBRARY
set -eu

nm=$1
library=$2

defined=$("$nm" -D --defined-only "$library" | awk '{print $3}' | sort | tr '\n' ' ')
expected="f0r_construct f0r_deinit f0r_destruct f0r_get_param_info f0r_get_param_value \
f0r_get_plugin_info f0r_init f0r_set_param_value f0r_update f0r_update2 "
echo "Dynamic symbols defined by $library: $defined"
if [ "$defined" != "$expected" ]; then
    echo "FAILED: expected exactly: $expected"
    exit 1
fi
