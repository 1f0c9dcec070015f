#!/usr/bin/env bash
# The manual pages, English (doc/numtail.1) and Russian (doc/numtail.ru.1):
# groff finds nothing to warn about in either, man renders each with every
# section and the four messages of the dialogue, lexgrog reads its NAME
# line, and each names the version that CMakeLists.txt gives the project.
source "$(dirname "$0")/../lib.sh"
for tool in preconv groff man; do
  if ! command -v "$tool" >/dev/null; then
    skip "the manual check needs $tool; install it with: apt-get install groff-base man-db"
  fi
done
err=$(mktemp)
trap 'rm -f "$err"' EXIT

# check PAGE SECTION...: the sections are the headings the rendered page
# must show; the messages and the report are the same in both languages.
check() {
  local page="$1"
  shift
  # -Tutf8, the device man uses on a UTF-8 terminal: groff's default device,
  # PostScript, has no Cyrillic letters. preconv turns the Russian page's
  # UTF-8 into what groff reads, as man does.
  local warnings
  warnings=$(preconv "$page" | groff -man -Tutf8 -ww -z 2>&1)
  if [ -n "$warnings" ]; then
    echo "preconv $page | groff -man -Tutf8 -ww -z:"
    echo "$warnings"
    exit 1
  fi
  # As lintian reads a page: any warning of man's own pipeline is a fault too.
  local rendered
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -P cat "$page" 2>"$err")
  if [ -s "$err" ]; then
    echo "man -l $page:"
    cat "$err"
    exit 1
  fi
  local missing=0 want
  for want in "$@" \
    "Введите имя текстового файла:" "Имя файла пусто" "Такого файла не существует!" \
    "Текстовый файл открыт, обработка..." "Exception EInOutError in module numtail at"; do
    if ! grep -qF -- "$want" <<<"$rendered"; then
      echo "the rendered $page lacks: $want"
      missing=$((missing + 1))
    fi
  done
  [ "$missing" -eq 0 ]
  if command -v lexgrog >/dev/null; then
    lexgrog "$page"
  fi
  if ! grep -q "^\.TH NUMTAIL 1 [^ ]* \"numtail $version\"" "$page"; then
    echo "$page does not name numtail $version in its .TH line"
    exit 1
  fi
  echo "$page: $(wc -l <<<"$rendered") lines rendered, no warnings, numtail $version"
}

check doc/numtail.1 NAME SYNOPSIS DESCRIPTION "EXIT STATUS" FILES DIAGNOSTICS EXAMPLES
check doc/numtail.ru.1 ИМЯ ОБЗОР ОПИСАНИЕ "КОД ЗАВЕРШЕНИЯ" ФАЙЛЫ ДИАГНОСТИКА ПРИМЕРЫ \
  "Совместный доступ" "Файл только для чтения"
