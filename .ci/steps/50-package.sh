#!/usr/bin/env bash
# The packages, made by CPack from the builds of the earlier steps:
# - numtail_1.0.0_amd64.deb from the native build (build): its contents and
#   Depends, lintian, then installed with dpkg -i, the end-to-end suite run
#   against /usr/bin/numtail, removed with dpkg -r and nothing left behind;
# - numtail-1.0.0-win64.zip from the MinGW build (build-win): its contents,
#   the version resource of numtail.exe, and one pass of the exe out of the
#   unpacked zip under Wine.
# A part whose tools are missing says so and is skipped.
set -euo pipefail
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
version=$(sed -n 's/^project(numtail VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
work="$(mktemp -d)"
installed=no
cleanup() {
  if [ "$installed" = yes ]; then dpkg -r numtail >/dev/null 2>&1 || true; fi
  if [ -n "${WINEPREFIX:-}" ] && [ -x /usr/lib/wine/wineserver64 ]; then
    /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

missing_tool() {
  local t
  for t in "$@"; do
    if ! command -v "$t" >/dev/null; then
      echo "$t"
      return 0
    fi
  done
  return 1
}

# expect_same WHAT GOT WANT
expect_same() {
  if [ "$2" != "$3" ]; then
    echo "$1:"
    echo "$2"
    echo "instead of:"
    echo "$3"
    exit 1
  fi
}

debian_package() {
  local tool
  if tool=$(missing_tool dpkg-deb dpkg-shlibdeps lintian gzip); then
    echo "SKIPPED: the Debian package needs $tool; install it with: apt-get install dpkg-dev lintian"
    return 0
  fi
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j "$JOBS" >/dev/null
  rm -f build/numtail_*.deb
  (cd build && cpack -G DEB >/dev/null)
  local deb="build/numtail_${version}_amd64.deb"
  echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
  dpkg-deb --info "$deb" | sed -n '/^ [A-Z][A-Za-z-]*:/p'

  local files
  files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)
  expect_same "the package holds" "$files" "./usr/bin/numtail
./usr/share/doc/numtail/README.md
./usr/share/doc/numtail/changelog.gz
./usr/share/doc/numtail/copyright
./usr/share/man/man1/numtail.1.gz"
  dpkg-deb --field "$deb" Depends | grep -q 'libc6' || {
    echo "Depends names no libc6: $(dpkg-deb --field "$deb" Depends)"
    exit 1
  }
  # The manual page in the package is the one of the sources.
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/man1/numtail.1.gz | gunzip |
    cmp - doc/numtail.1

  echo "lintian --pedantic --display-info $(basename "$deb"):"
  # lintian says on standard error that it runs as root; that is CI's way.
  lintian --fail-on error --pedantic --display-info "$deb" 2> >(grep -v 'running with root privileges' >&2)
  echo "lintian: no errors"

  if [ "$(id -u)" != 0 ]; then
    echo "SKIPPED: installing the package needs root"
    return 0
  fi
  if dpkg-query -W -f='${Status}' numtail 2>/dev/null | grep -q 'install ok installed'; then
    echo "a numtail package is already installed; the package test would replace it"
    exit 1
  fi
  installed=yes
  dpkg -i "$deb"
  local owned
  owned=$(dpkg -L numtail | while read -r f; do [ -d "$f" ] || echo "$f"; done | sort)
  echo "dpkg -L numtail, files: $(echo $owned)"
  test -x /usr/bin/numtail
  # A system that leaves out manual pages (path-exclude in dpkg.cfg.d) has none.
  if [ -e /usr/share/man/man1/numtail.1.gz ]; then
    LC_ALL=C.UTF-8 MANWIDTH=80 man -P cat numtail | grep -q 'Такого файла не существует!'
  fi
  NUMTAIL_CMD=/usr/bin/numtail NUMTAIL_PLATFORM=posix build/tests/numtail_e2e_tests --gtest_brief=1
  dpkg -r numtail
  installed=no
  local left=""
  for f in $owned; do
    if [ -e "$f" ] || [ -L "$f" ]; then left="$left $f"; fi
  done
  if [ -n "$left" ]; then
    echo "left behind by dpkg -r:$left"
    exit 1
  fi
  # With no configuration files of its own, the package leaves no trace in
  # dpkg's database either.
  local state
  state=$(dpkg-query -W -f='${Status}' numtail 2>/dev/null || true)
  case "$state" in
    "" | *not-installed) ;;
    *)
      echo "after dpkg -r the package is still known: $state"
      exit 1
      ;;
  esac
  echo "dpkg -r numtail: none of its files is left"
}

windows_zip() {
  local tool
  if tool=$(missing_tool x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres unzip); then
    echo "SKIPPED: the Windows zip needs $tool; install it with: apt-get install g++-mingw-w64-x86-64-posix unzip"
    return 0
  fi
  cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build-win -j "$JOBS" >/dev/null
  rm -f build-win/numtail-*.zip
  (cd build-win && cpack -G ZIP >/dev/null)
  local name="numtail-${version}-win64"
  local zip="build-win/$name.zip"
  echo "$name.zip: $(stat -c %s "$zip") bytes"
  expect_same "the zip holds" "$(unzip -Z1 "$zip" | sort)" "$name/LICENSE.txt
$name/README.md
$name/numtail.exe"
  unzip -q "$zip" -d "$work"
  local exe="$work/$name/numtail.exe"

  # The version resource, read back out of the exe.
  local rc
  rc=$(x86_64-w64-mingw32-windres -i "$exe" -O rc)
  local commas="${version//./, }"
  for want in "FILEVERSION $commas, 0" "PRODUCTVERSION $commas, 0" \
    "VALUE \"FileVersion\", \"$version\"" "VALUE \"ProductVersion\", \"$version\"" \
    "VALUE \"ProductName\", \"numtail\"" "VALUE \"FileDescription\", \"numtail: "; do
    grep -qF -- "$want" <<<"$rc" || {
      echo "numtail.exe's version resource lacks $want:"
      echo "$rc"
      exit 1
    }
  done
  echo "numtail.exe: $(grep -F '"FileDescription"' <<<"$rc" | sed 's/^ *//'), FileVersion $version"

  if [ ! -x /usr/lib/wine/wine64 ]; then
    echo "SKIPPED: running numtail.exe needs Wine; install it with: apt-get install wine64"
    return 0
  fi
  # A prefix of this step's own in the build tree, made once; no Mono and
  # no Gecko, so that nothing asks to be installed.
  export WINEPREFIX="$PWD/build-win/wineprefix-zip" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -e "$WINEPREFIX/system.reg" ]; then
    /usr/lib/wine/wine64 wineboot -u </dev/null >/dev/null 2>&1
    /usr/lib/wine/wineserver64 -w
  fi
  local run="$work/run"
  mkdir "$run"
  printf 'Apples 3 pears 12 plums 7\r\nx 1 2 y 1 z 3 w\n\n  ends  9  \n' >"$run/in.txt"
  local status=0
  (cd "$run" && printf 'in.txt\r\n' | /usr/lib/wine/wine64 "$exe" >"$work/stdout" 2>"$work/stderr") ||
    status=$?
  local prompt='\xC2\xE2\xE5\xE4\xE8\xF2\xE5 \xE8\xEC\xFF \xF2\xE5\xEA\xF1\xF2\xEE\xE2\xEE\xE3\xEE \xF4\xE0\xE9\xEB\xE0: '
  local pass='\xD2\xE5\xEA\xF1\xF2\xEE\xE2\xFB\xE9 \xF4\xE0\xE9\xEB \xEE\xF2\xEA\xF0\xFB\xF2, \xEE\xE1\xF0\xE0\xE1\xEE\xF2\xEA\xE0... '
  if [ "$status" != 0 ] || ! cmp -s "$work/stdout" <(printf "$prompt$pass") ||
    ! cmp -s "$run/output.txt" <(printf 'Apples pears plums 3 12 7 \r\nx y z w 1 2 1 3 \r\n\r\nends 9  \r\n'); then
    echo "numtail.exe out of the zip: status $status"
    echo "stdout:"
    od -c "$work/stdout" | head
    echo "stderr:"
    cat "$work/stderr"
    echo "output.txt:"
    od -c "$run/output.txt" | head
    exit 1
  fi
  echo "numtail.exe out of the zip under Wine: the dialogue, output.txt right, status 0"
}

debian_package
windows_zip
