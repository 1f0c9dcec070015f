#!/usr/bin/env bash
# The sources keep the repository's .clang-format.
source "$(dirname "$0")/../lib.sh"
format=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$format" ] || skip "no clang-format; install it with: apt-get install clang-format"
# The tracked sources; without git (a bare machine, an unpacked tarball) the
# source folders, which hold no build trees.
if command -v git >/dev/null && git rev-parse --git-dir >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find src tests fuzz bench -name '*.cpp' -o -name '*.h' | sort)
fi
"$format" --dry-run --Werror "${files[@]}"
echo "formatting: ${#files[@]} files as .clang-format asks"
