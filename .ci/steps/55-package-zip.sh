#!/usr/bin/env bash
# The Windows zip, made by CPack from the MinGW build (build-win):
# numtail-1.2.0-win64.zip, its contents (the program, both READMEs, the
# license), no owner in its entries, its checksum file, the documents as
# Notepad reads them (README.txt and README.ru.txt: the .md in UTF-8 with a
# byte order mark and CR LF; LICENSE.txt with CR LF), the version resource
# of numtail.exe, and one pass of the exe out of the unpacked zip under
# Wine.
source "$(dirname "$0")/../lib.sh"
for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres unzip zipinfo python3 sha256sum file; do
  if ! command -v "$tool" >/dev/null; then
    skip "the Windows zip needs $tool; install it with: apt-get install g++-mingw-w64-x86-64-posix unzip python3 file"
  fi
done
find_wine
work="$(mktemp -d)"
cleanup() {
  if [ -n "${WINEPREFIX:-}" ]; then "$wineserver" -k 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-win -j "$JOBS" >/dev/null
rm -f build-win/numtail-*.zip build-win/numtail-*.zip.sha256
(cd build-win && cpack -G ZIP >/dev/null)
name="numtail-${version}-win64"
zip="build-win/$name.zip"
echo "$name.zip: $(stat -c %s "$zip") bytes"
(cd build-win && sha256sum -c "$name.zip.sha256")
expect_same "the zip holds" "$(unzip -Z1 "$zip")" "$name/LICENSE.txt
$name/README.ru.txt
$name/README.txt
$name/numtail.exe"
# No entry carries an extra field: no UID or GID of the builder, no Unix
# times, only the one time stamp of the last commit.
if zipinfo -v "$zip" | grep -q 'subfield with ID'; then
  echo "entries of the zip carry extra fields:"
  zipinfo -v "$zip" | grep 'subfield with ID' | sort | uniq -c
  exit 1
fi
echo "zip entries: $(zipinfo -T -l "$zip" | awk '/^[-d]/ {print $1, $(NF-1)}' | sort -u | xargs), no extra fields"
unzip -q "$zip" -d "$work"
exe="$work/$name/numtail.exe"

# The documents: byte for byte the sources' with CR LF, the READMEs behind a
# byte order mark, so that Notepad takes them for UTF-8 on any Windows.
for pair in README.md=README.txt README.ru.md=README.ru.txt LICENSE=LICENSE.txt; do
  source_file="${pair%%=*}"
  doc="$work/$name/${pair#*=}"
  bom=""
  [ "${source_file%.md}" != "$source_file" ] && bom='\xEF\xBB\xBF'
  if ! cmp -s "$doc" <(printf "$bom"; sed 's/$/\r/' "$source_file"); then
    echo "${pair#*=} in the zip is not $source_file with${bom:+ a byte order mark and} CR LF:"
    file "$doc"
    head -c 64 "$doc" | od -c
    exit 1
  fi
  echo "${pair#*=}: $(file -b "$doc")"
done

# The version resource, read back out of the exe.
rc=$(x86_64-w64-mingw32-windres -i "$exe" -O rc)
commas="${version//./, }"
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

# A prefix of this step's own in the build tree, made once; no Mono and
# no Gecko, so that nothing asks to be installed.
export WINEPREFIX="$PWD/build-win/wineprefix-zip" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -e "$WINEPREFIX/system.reg" ]; then
  run_wine wineboot -u </dev/null >/dev/null 2>&1
  "$wineserver" -w
fi
run="$work/run"
mkdir "$run"
printf 'Apples 3 pears 12 plums 7\r\nx 1 2 y 1 z 3 w\n\n  ends  9  \n' >"$run/in.txt"
status=0
(cd "$run" && printf 'in.txt\r\n' | run_wine "$exe" >"$work/stdout" 2>"$work/stderr") ||
  status=$?
prompt='\xC2\xE2\xE5\xE4\xE8\xF2\xE5 \xE8\xEC\xFF \xF2\xE5\xEA\xF1\xF2\xEE\xE2\xEE\xE3\xEE \xF4\xE0\xE9\xEB\xE0: '
pass='\xD2\xE5\xEA\xF1\xF2\xEE\xE2\xFB\xE9 \xF4\xE0\xE9\xEB \xEE\xF2\xEA\xF0\xFB\xF2, \xEE\xE1\xF0\xE0\xE1\xEE\xF2\xEA\xE0... '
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
