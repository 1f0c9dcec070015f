#!/usr/bin/env bash
# The Debian package, made by CPack from the native build (build):
# numtail_1.2.0_amd64.deb, its contents and Depends, its checksum file, the
# hardening of the program in it (hardening-check), lintian, as check_deb
# (.ci/check-deb.sh) checks every package of numtail; then installed with
# dpkg -i, the manual pages shown in English and Russian, read in the C
# locale and then, after the README's remedy for the renderings man saved
# there, in Cyrillic under C.UTF-8; the end-to-end suite run against
# /usr/bin/numtail, removed with dpkg -r and nothing left behind.
source "$(dirname "$0")/../lib.sh"
source .ci/check-deb.sh
need_deb_tools
# cpack finds the native package's Depends with dpkg-shlibdeps, which needs
# file.
need_tool dpkg-shlibdeps dpkg-dev
need_tool file file
# The end-to-end suite runs against the installed program.
need_gtest
installed=no
work=$(mktemp -d)
# The renderings man saves of the pages (cat pages), which this step makes.
cat_pages=(/var/cache/man/cat1/numtail.1.gz /var/cache/man/ru/cat1/numtail.1.gz)
cleanup() {
  if [ "$installed" = yes ]; then dpkg -r numtail >/dev/null 2>&1 || true; fi
  rm -f "${cat_pages[@]}"
  rm -rf "$work"
}
trap cleanup EXIT

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DNUMTAIL_BUILD_TESTS=ON >/dev/null
cmake --build build -j "$JOBS" >/dev/null
rm -f build/numtail_*.deb build/numtail_*.deb.sha256
(cd build && cpack -G DEB >/dev/null)
deb="build/numtail_${version}_amd64.deb"
check_deb "$deb" amd64

if [ "$(id -u)" != 0 ]; then
  skip "installing the package needs root"
fi
if dpkg-query -W -f='${Status}' numtail 2>/dev/null | grep -q 'install ok installed'; then
  echo "a numtail package is already installed; the package test would replace it"
  exit 1
fi
installed=yes
dpkg -i "$deb"
owned=$(dpkg -L numtail | while read -r f; do [ -d "$f" ] || echo "$f"; done | sort)
echo "dpkg -L numtail, files: $(echo $owned)"
test -x /usr/bin/numtail
# A system that leaves out manual pages (path-exclude in dpkg.cfg.d) has none.
if [ -e /usr/share/man/man1/numtail.1.gz ] && command -v man >/dev/null; then
  LC_ALL=C.UTF-8 MANWIDTH=80 man -P cat numtail | grep -q '^NAME'
  LC_ALL=C.UTF-8 MANWIDTH=80 man -L ru -P cat numtail | grep -q '^ИМЯ'
  echo "man numtail: the English page; man -L ru numtail: the Russian one"

  # Both pages read with LANG unset, as root on a minimal Debian first reads
  # them: no troff warning, the Russian words in Latin letters. man saves
  # that rendering as a cat page where it may, and shows it in every locale
  # afterwards; the remedy that the README and the pages' ENVIRONMENT give,
  # deleting the two cat pages, brings the Cyrillic back under C.UTF-8.
  cyrillic() { LC_ALL=C.UTF-8 grep -cP '\p{Cyrillic}' "$1" || true; }
  rm -f "${cat_pages[@]}"
  for lang in en ru; do
    env -u LANG -u LC_ALL -u LC_CTYPE -u LC_MESSAGES -u LANGUAGE MANWIDTH=80 \
      man -L "$lang" -P cat numtail >"$work/c-$lang" 2>"$work/c-$lang.err"
    if [ -s "$work/c-$lang.err" ] || ! grep -q 'Vvedite imya tekstovogo fajla:' "$work/c-$lang"; then
      echo "man -L $lang numtail with LANG unset: warnings, or no prompt in Latin letters:"
      head -5 "$work/c-$lang.err"
      exit 1
    fi
  done
  saved=0
  for f in "${cat_pages[@]}"; do [ -e "$f" ] && saved=$((saved + 1)); done
  LC_ALL=C.UTF-8 MANWIDTH=80 man -P cat numtail >"$work/u-en-before"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -L ru -P cat numtail >"$work/u-ru-before"
  rm -f "${cat_pages[@]}"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -P cat numtail >"$work/u-en"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -L ru -P cat numtail >"$work/u-ru"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l -P cat /usr/share/man/ru/man1/numtail.1.gz >"$work/u-ru-l"
  echo "with LANG unset: both pages without warnings, the prompt in Latin letters; $saved cat pages saved"
  echo "lines with Cyrillic under C.UTF-8: English page $(cyrillic "$work/u-en-before"), Russian $(cyrillic "$work/u-ru-before") while the cat pages stay;" \
    "$(cyrillic "$work/u-en") and $(cyrillic "$work/u-ru") once they are deleted; man -l on the Russian page $(cyrillic "$work/u-ru-l")"
  for f in u-en u-ru u-ru-l; do
    if [ "$(cyrillic "$work/$f")" -lt 5 ]; then
      echo "after the README's remedy the page ($f) still shows no Cyrillic"
      exit 1
    fi
  done
fi
NUMTAIL_CMD=/usr/bin/numtail NUMTAIL_PLATFORM=posix build/tests/numtail_e2e_tests --gtest_brief=1
dpkg -r numtail
installed=no
left=""
for f in $owned; do
  if [ -e "$f" ] || [ -L "$f" ]; then left="$left $f"; fi
done
if [ -n "$left" ]; then
  echo "left behind by dpkg -r:$left"
  exit 1
fi
# With no configuration files of its own, the package leaves no trace in
# dpkg's database either.
state=$(dpkg-query -W -f='${Status}' numtail 2>/dev/null || true)
case "$state" in
  "" | *not-installed) ;;
  *)
    echo "after dpkg -r the package is still known: $state"
    exit 1
    ;;
esac
echo "dpkg -r numtail: none of its files is left"
