#!/usr/bin/env bash
# The manual page: groff finds nothing to warn about in it, man renders it
# with every section and the four messages of the dialogue, and it names the
# version that CMakeLists.txt gives the project.
set -euo pipefail
page=doc/numtail.1
if ! command -v groff >/dev/null || ! command -v man >/dev/null; then
  echo "SKIPPED: the manual check needs groff and man; install them with: apt-get install groff-base man-db"
  exit 0
fi

# -Tutf8, the device man uses on a UTF-8 terminal: groff's default device,
# PostScript, has no Cyrillic letters for the messages.
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "groff -man -Tutf8 -ww -z $page:"
  echo "$warnings"
  exit 1
fi

# As lintian reads a page: any warning of man's own pipeline is a fault too.
err=$(mktemp)
trap 'rm -f "$err"' EXIT
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -P cat "$page" 2>"$err")
if [ -s "$err" ]; then
  echo "man -l $page:"
  cat "$err"
  exit 1
fi
missing=0
for want in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" FILES DIAGNOSTICS EXAMPLES \
  "Введите имя текстового файла:" "Имя файла пусто" "Такого файла не существует!" \
  "Текстовый файл открыт, обработка..." "Exception EInOutError in module numtail at"; do
  if ! grep -qF -- "$want" <<<"$rendered"; then
    echo "the rendered page lacks: $want"
    missing=$((missing + 1))
  fi
done
[ "$missing" -eq 0 ]
if command -v lexgrog >/dev/null; then
  lexgrog "$page"
fi

version=$(sed -n 's/^project(numtail VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
if ! grep -q "^\.TH NUMTAIL 1 [^ ]* \"numtail $version\"" "$page"; then
  echo "$page does not name numtail $version in its .TH line"
  exit 1
fi
echo "manual page: $(wc -l <<<"$rendered") lines rendered, no warnings, numtail $version"
