#!/usr/bin/env bash
# The Debian package, made by CPack from the native build (build):
# numtail_1.2.0_amd64.deb, its contents and Depends, its checksum file, the
# hardening of the program in it (hardening-check), lintian, as check_deb
# (.ci/check-deb.sh) checks every package of numtail; then installed with
# dpkg -i, the manual pages shown in English and Russian, the
# end-to-end suite run against /usr/bin/numtail, removed with dpkg -r and
# nothing left behind.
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
cleanup() {
  if [ "$installed" = yes ]; then dpkg -r numtail >/dev/null 2>&1 || true; fi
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
