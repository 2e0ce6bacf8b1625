#!/usr/bin/env bash
# The manual pages format without a warning from groff, which is what man and lintian run, and
# name the project's version. Arguments: the version, then the pages as the build made them.
set -u
version=$1
shift
failures=0
for page in "$@"; do
    if ! grep -q "^\.TH .* \"Morvelle $version\"" "$page"; then
        echo "FAIL: $page does not name version $version"; failures=$((failures + 1))
    fi
    warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -K utf8 "$page" 2>&1)
    if [ -n "$warnings" ]; then
        echo "FAIL: $page"; echo "$warnings" | sed 's/^/  /'
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] && echo "all manual pages format cleanly"
exit $((failures > 0))
