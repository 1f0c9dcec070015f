#!/usr/bin/env bash
# The sources keep the repository's .clang-format.
set -euo pipefail
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "SKIPPED: no clang-format; install it with: apt-get install clang-format"
  exit 0
fi
git ls-files '*.cpp' '*.h' | xargs "$format" --dry-run --Werror
echo "formatting: $(git ls-files '*.cpp' '*.h' | wc -l) files as .clang-format asks"
