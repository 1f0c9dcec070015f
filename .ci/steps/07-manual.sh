#!/usr/bin/env bash
# The manual pages, English (doc/numtail.1) and Russian (doc/numtail.ru.1):
# groff finds nothing to warn about in either; man renders each in a locale
# of its own language with its table laid out, its NAME line in its own
# letters, every section and the four messages of the dialogue; lexgrog reads
# its NAME line; each names the version that CMakeLists.txt gives the
# project; and the two pages have the same sections and the same cases.
source "$(dirname "$0")/../lib.sh"
need_tool preconv groff-base
need_tool groff groff-base
need_tool man man-db
need_tool locale libc-bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The Russian page is read as a Russian reader's man shows it, in a UTF-8
# Russian locale. A machine without one gets it built: system-wide where the
# step may write there, else in a directory of its own (LOCPATH).
ru_locale=ru_RU.UTF-8
if [ "$(LC_ALL=$ru_locale locale charmap 2>/dev/null)" != UTF-8 ]; then
  command -v localedef >/dev/null || skip "no $ru_locale locale and no localedef to build it; install it with: apt-get install locales"
  if ! localedef -i ru_RU -f UTF-8 "$ru_locale" 2>/dev/null; then
    mkdir "$work/locales"
    localedef -i ru_RU -f UTF-8 "$work/locales/$ru_locale"
    export LOCPATH="$work/locales"
  fi
  if [ "$(LC_ALL=$ru_locale locale charmap 2>/dev/null)" != UTF-8 ]; then
    echo "localedef made $ru_locale, but the locale does not load"
    exit 1
  fi
fi

# The sections of the two pages, English and Russian, in their order: the
# .SH headings and, indented, the .SS ones.
sections=(
  "NAME|ИМЯ"
  "SYNOPSIS|ОБЗОР"
  "DESCRIPTION|ОПИСАНИЕ"
  "  The dialogue|  Диалог"
  "  The name|  Имя файла"
  "  Lines|  Строки"
  "  Words|  Слова"
  "  Sharing|  Совместный доступ"
  "  Read-only output.txt|  Файл только для чтения"
  "EXIT STATUS|КОД ЗАВЕРШЕНИЯ"
  "ENVIRONMENT|ОКРУЖЕНИЕ"
  "FILES|ФАЙЛЫ"
  "DIAGNOSTICS|ДИАГНОСТИКА"
  "EXAMPLES|ПРИМЕРЫ"
  "SEE ALSO|СМОТРИТЕ ТАКЖЕ"
)

# headings PAGE: the page's .SH and .SS headings, as the list above has them.
headings() {
  sed -n -e 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' \
    -e 's/^\.SS "\{0,1\}\([^"]*\)"\{0,1\}$/  \1/p' "$1"
}

# cases PAGE: every case tag of the page with the number of the heading it
# stands under, so that a case told in another section also shows.
cases() {
  awk '/^\.S[HS] / { n++ } /^\.\\" case: / { print n, $3 }' "$1" | sort
}

# check PAGE LOCALE COLUMN: COLUMN is the page's side of the list above.
check() {
  local page="$1" locale="$2" column="$3"
  local want=() entry
  for entry in "${sections[@]}"; do
    if [ "$column" = 1 ]; then want+=("${entry%%|*}"); else want+=("${entry#*|}"); fi
  done
  expect_same "the sections of $page" "$(headings "$page")" "$(printf '%s\n' "${want[@]}")"

  # -Tutf8, the device man uses on a UTF-8 terminal: groff's default device,
  # PostScript, has no Cyrillic letters. preconv turns the Russian page's
  # UTF-8 into what groff reads, as man does.
  local warnings
  warnings=$(preconv "$page" | groff -t -man -Tutf8 -ww -z 2>&1)
  if [ -n "$warnings" ]; then
    echo "preconv $page | groff -t -man -Tutf8 -ww -z:"
    echo "$warnings"
    exit 1
  fi
  # As a reader's man shows it: the preprocessors and the input encoding are
  # what the page's first line tells man, the output's character set is the
  # locale's. As lintian reads a page, any warning of man's pipeline is a
  # fault too.
  local rendered
  rendered=$(LC_ALL="$locale" MANWIDTH=80 man --warnings -l -P cat "$page" 2>"$work/err")
  if [ -s "$work/err" ]; then
    echo "LC_ALL=$locale man -l $page:"
    cat "$work/err"
    exit 1
  fi
  local faults=0 heading
  for heading in "${want[@]}"; do
    heading="${heading#  }"
    if ! grep -qx -- "[[:space:]]*$heading[[:space:]]*" <<<"$rendered"; then
      echo "the rendered $page lacks the section $heading"
      faults=$((faults + 1))
    fi
  done
  local message
  for message in "Введите имя текстового файла:" "Имя файла пусто" "Такого файла не существует!" \
    "Текстовый файл открыт, обработка..." "Exception EInOutError in module numtail at"; do
    if ! grep -qF -- "$message" <<<"$rendered"; then
      echo "the rendered $page lacks: $message"
      faults=$((faults + 1))
    fi
  done

  # The NAME line as the page writes it: a locale or an encoding that went
  # wrong shows it with ? or in Latin letters in place of Cyrillic ones.
  local name shown
  name=$(sed -n '/^\.SH/{n;p;q}' "$page" | sed 's/\\-/-/g')
  shown=$(sed -n "/^${want[0]}\$/{n;p;q}" <<<"$rendered" | sed 's/^ *//; s/  */ /g')
  if [ "$shown" != "$name" ]; then
    echo "the rendered $page shows its NAME line as"
    echo "  $shown"
    echo "instead of"
    echo "  $name"
    faults=$((faults + 1))
  fi

  # Every table laid out by tbl: its format line is not in the text, and each
  # row starts a line of its own, its cells apart. Without tbl the rows run
  # together into a paragraph that begins with the format line.
  local format row first second
  while IFS= read -r format; do
    if grep -qE -- "(^|[[:space:]])${format//./\\.}([[:space:]]|$)" <<<"$rendered"; then
      echo "the rendered $page shows the table format \"$format\": tbl did not lay out its table"
      faults=$((faults + 1))
    fi
  done < <(awk '/^\.TS/ { getline; print }' "$page")
  while IFS=$'\t' read -r first second; do
    second="${second%% *}"
    if ! grep -qE -- "^[[:space:]]*${first}[[:space:]]{2,}${second}" <<<"$rendered"; then
      echo "the rendered $page has no line for the table row \"$first  $second ...\""
      faults=$((faults + 1))
    fi
  done < <(awk '/^\.TS/ { getline; inside = 1; next } /^\.TE/ { inside = 0 } inside' "$page" |
    sed 's/\\f[BIRP]//g')
  if grep -q '^\.TS' "$page" && ! head -1 "$page" | grep -q "^'\\\\\" [a-z]*t"; then
    echo "$page uses a table, but its first line does not ask man to run tbl ('\\\" t)"
    faults=$((faults + 1))
  fi
  [ "$faults" -eq 0 ]

  if command -v lexgrog >/dev/null; then
    lexgrog "$page"
  fi
  if ! grep -q "^\.TH NUMTAIL 1 [^ ]* \"numtail $version\"" "$page"; then
    echo "$page does not name numtail $version in its .TH line"
    exit 1
  fi
  echo "$page: $(wc -l <<<"$rendered") lines rendered in $locale, $(cases "$page" | wc -l) cases, no warnings, numtail $version"
}

check doc/numtail.1 C.UTF-8 1
check doc/numtail.ru.1 "$ru_locale" 2

# The same cases, each under the same heading, in both pages.
en_cases=$(cases doc/numtail.1)
ru_cases=$(cases doc/numtail.ru.1)
if [ "$en_cases" != "$ru_cases" ]; then
  echo "the two pages do not tell the same cases (< English, > Russian; heading number, tag):"
  diff <(echo "$en_cases") <(echo "$ru_cases") | grep '^[<>]'
  exit 1
fi
duplicates=$(cut -d' ' -f2 <<<"$en_cases" | sort | uniq -d)
if [ -n "$duplicates" ]; then
  echo "case tags used twice in a page: $duplicates"
  exit 1
fi
echo "both pages: the same $(wc -l <<<"$en_cases") cases under the same ${#sections[@]} headings"
