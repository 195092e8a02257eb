#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from what clang-format (the version
# Debian 12 ships, 14) makes of it under .clang-format. Prints the files and the diff.
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=${CLANG_FORMAT:-clang-format}
if ! command -v "$formatter" >/dev/null; then
    echo "check-format: $formatter is not installed (Debian: clang-format)" >&2
    exit 1
fi

status=0
while IFS= read -r -d '' file; do
    if ! "$formatter" --style=file "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" - >/tmp/check-format.$$ ; then
        cat /tmp/check-format.$$
        status=1
    fi
done < <(git ls-files -z '*.cpp' '*.h')
rm -f /tmp/check-format.$$
if ((status != 0)); then
    echo "check-format: the files above are not formatted; run: git ls-files '*.cpp' '*.h' | xargs clang-format -i" >&2
fi
exit $status
