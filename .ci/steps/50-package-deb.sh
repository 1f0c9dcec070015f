#!/usr/bin/env bash
# The Debian package, made by CPack from the native build (build):
# numtail_1.2.0_amd64.deb, its contents and Depends, its checksum file, the
# hardening of the program in it (hardening-check), lintian; then installed
# with dpkg -i, the manual pages shown in English and Russian, the
# end-to-end suite run against /usr/bin/numtail, removed with dpkg -r and
# nothing left behind.
source "$(dirname "$0")/../lib.sh"
for tool in dpkg-deb dpkg-shlibdeps file lintian hardening-check gzip sha256sum; do
  if ! command -v "$tool" >/dev/null; then
    skip "the Debian package test needs $tool; install it with: apt-get install dpkg-dev file lintian devscripts"
  fi
done
# The end-to-end suite runs against the installed program.
need_gtest
work="$(mktemp -d)"
installed=no
cleanup() {
  if [ "$installed" = yes ]; then dpkg -r numtail >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DNUMTAIL_BUILD_TESTS=ON >/dev/null
cmake --build build -j "$JOBS" >/dev/null
rm -f build/numtail_*.deb build/numtail_*.deb.sha256
(cd build && cpack -G DEB >/dev/null)
deb="build/numtail_${version}_amd64.deb"
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
(cd build && sha256sum -c "$(basename "$deb").sha256")
dpkg-deb --info "$deb" | sed -n '/^ [A-Z][A-Za-z-]*:/p'

expect_same "the package holds" "$(files_in_deb "$deb")" "$deb_files"
dpkg-deb --field "$deb" Depends | grep -q 'libc6' || {
  echo "Depends names no libc6: $(dpkg-deb --field "$deb" Depends)"
  exit 1
}
# Every time stamp in the package, of its members and of the files in them,
# is the date of the changelog's newest entry as Debian's tools read it,
# unless the builder set SOURCE_DATE_EPOCH.
epoch="${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l packaging/changelog -STimestamp)}"
want=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
stamps=$( (
  dpkg-deb --fsys-tarfile "$deb" | tar -tv --utc --full-time
  dpkg-deb --ctrl-tarfile "$deb" | tar -tv --utc --full-time
) | awk '{print $4, $5}' | sort -u)
expect_same "the time stamps in the package" "$stamps" "$want"
members=$(TZ=UTC ar tv "$deb" | awk '{print $4, $5, $6, $7}' | sort -u)
expect_same "the time stamps of its members" "$members" "$(LC_ALL=C date -u -d "@$epoch" '+%b %-d %H:%M %Y')"
echo "time stamps: all $want UTC, the changelog's newest entry"
# The manual pages and the changelog in the package are those of the
# sources.
dpkg-deb -x "$deb" "$work/root"
gunzip -c "$work/root/usr/share/man/man1/numtail.1.gz" | cmp - doc/numtail.1
gunzip -c "$work/root/usr/share/man/ru/man1/numtail.1.gz" | cmp - doc/numtail.ru.1
gunzip -c "$work/root/usr/share/doc/numtail/changelog.gz" | cmp - packaging/changelog
if ! gunzip -c "$work/root/usr/share/doc/numtail/changelog.gz" | head -1 | grep -qF "numtail ($version)"; then
  echo "the changelog's first entry is not numtail ($version)"
  exit 1
fi

# The program as Debian hardens it. Control flow integrity (CET) is left
# out: the start files of Debian 12 lack its note, so not even a hello-world
# built there has it.
hardening-check --nocfprotection "$work/root/usr/bin/numtail"

echo "lintian --pedantic --display-info $(basename "$deb"):"
# lintian says on standard error that it runs as root; that is CI's way.
lintian --fail-on error --pedantic --display-info "$deb" 2> >(grep -v 'running with root privileges' >&2) |
  tee "$work/lintian"
if grep -q 'hardening' "$work/lintian"; then
  echo "lintian finds the program not hardened"
  exit 1
fi
echo "lintian: no errors, no hardening tag"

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
