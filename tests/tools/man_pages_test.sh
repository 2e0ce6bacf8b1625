#!/usr/bin/env bash
# The manual pages format without a warning from groff, which is what man and lintian run.
set -u
failures=0
for page in "$@"; do
    warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -K utf8 "$page" 2>&1)
    if [ -n "$warnings" ]; then
        echo "FAIL: $page"; echo "$warnings" | sed 's/^/  /'
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] && echo "all manual pages format cleanly"
exit $((failures > 0))
