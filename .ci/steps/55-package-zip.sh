#!/usr/bin/env bash
# The Windows zip, made by CPack from the MinGW build (build-win):
# numtail-1.2.0-win64.zip, its contents (the program, the Windows user's
# README in English and Russian, the manual in both languages, the license),
# no owner in its entries, its checksum file, every document as a Windows
# user opens it in Notepad (UTF-8 behind a byte order mark, but for the
# ASCII license; CR LF; lines of at most 80 characters; no Markdown, roff or
# HTML markup, no overstrikes or escape sequences; the manuals made from the
# manual pages as they stand, the READMEs from packaging/windows), the
# version resource of numtail.exe, and one pass of the exe out of the
# unpacked zip under Wine.
source "$(dirname "$0")/../lib.sh"
need_tool x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
need_tool x86_64-w64-mingw32-windres binutils-mingw-w64-x86-64
need_tool unzip unzip
need_tool zipinfo unzip
need_tool python3 python3
need_tool sha256sum coreutils
need_tool file file
need_tool groff groff-base
need_tool preconv groff-base
find_wine
work="$(mktemp -d)"
cleanup() {
  if [ -n "${WINEPREFIX:-}" ]; then "$wineserver" -k 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

cmake --preset windows >/dev/null
cmake --build build-win -j "$JOBS" >/dev/null
rm -f build-win/numtail-*.zip build-win/numtail-*.zip.sha256
(cd build-win && cpack -G ZIP >/dev/null)
name="numtail-${version}-win64"
zip="build-win/$name.zip"
echo "$name.zip: $(stat -c %s "$zip") bytes"
(cd build-win && sha256sum -c "$name.zip.sha256")
expect_same "the zip holds" "$(unzip -Z1 "$zip")" "$name/LICENSE.txt
$name/MANUAL.ru.txt
$name/MANUAL.txt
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

# The documents, as Notepad opens them: what each must be made of, with
# CR LF and, but for the license, a byte order mark in front.
folder="$work/$name"
want="$work/want"
mkdir "$want"
sed "s/@PROJECT_VERSION@/$version/g" packaging/windows/README.txt.in >"$want/README.txt"
sed "s/@PROJECT_VERSION@/$version/g" packaging/windows/README.ru.txt.in >"$want/README.ru.txt"
cp LICENSE "$want/LICENSE.txt"
for pair in numtail.1=MANUAL.txt numtail.ru.1=MANUAL.ru.txt; do
  cmake -DGROFF="$(command -v groff)" -DPRECONV="$(command -v preconv)" -DIN="doc/${pair%%=*}" \
    -DOUT="$want/${pair#*=}" -P cmake/manual-text.cmake
done
python3 - "$folder" "$want" "$version" <<'CHECK'
import pathlib, re, sys

folder, want, version = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), sys.argv[3]
BOM = b"\xef\xbb\xbf"
# What a plain text file read in Notepad must not show: Markdown, roff and
# HTML markup, and the overstrikes and escape sequences of a terminal.
MARKUP = [
    (r"`", "a Markdown backtick"),
    (r"^\s*#{1,6} ", "a Markdown heading"),
    (r"^\s*(=|-){3,}\s*$", "a Markdown heading underline"),
    (r"\*\*|__", "Markdown bold"),
    (r"\]\(", "a Markdown link"),
    (r"^\s*\|.*\|\s*$", "a Markdown table row"),
    (r"<!--|-->", "an HTML comment"),
    (r"</?[A-Za-z][A-Za-z0-9]*(\s[^<>]*)?>", "an HTML tag"),
    (r"^[.'][A-Za-z]{1,2}(\s|$)", "a roff request"),
    (r"\\(f[BIRP]|[(\[*]|-)", "a roff escape"),
    (r"[\x00-\x08\x0b-\x1f\x7f]", "a control character (an overstrike or an escape sequence)"),
]
# Each document with the texts it must hold.
MUST = {
    "README.txt": [".\\numtail.exe", "MANUAL.txt", f"numtail-{version}-win64.zip", "Copy as path", "UTF-8 with BOM"],
    "README.ru.txt": [".\\numtail.exe", "MANUAL.ru.txt", f"numtail-{version}-win64.zip", "Копировать как путь", "UTF-8 с BOM"],
    "MANUAL.txt": [f"numtail {version}", "NAME", "Введите имя текстового файла:", "Такого файла не существует!"],
    "MANUAL.ru.txt": [f"numtail {version}", "ИМЯ", "Введите имя текстового файла:", "Такого файла не существует!"],
    "LICENSE.txt": ["MIT License"],
}
faults = 0
def fault(doc, what):
    global faults
    faults += 1
    print(f"{doc}: {what}")
for doc, texts in MUST.items():
    before = faults
    data = (folder / doc).read_bytes()
    bom = doc != "LICENSE.txt"
    if bom and not data.startswith(BOM):
        fault(doc, f"no byte order mark; it begins {data[:16]!r}")
    body = data[len(BOM):] if data.startswith(BOM) else data
    if b"\n" in body.replace(b"\r\n", b"") or b"\r" in body.replace(b"\r\n", b""):
        fault(doc, "a line end other than CR LF")
    if not body.endswith(b"\r\n"):
        fault(doc, "its last line has no CR LF")
    try:
        text = body.decode("utf-8")
    except UnicodeDecodeError as e:
        fault(doc, f"not UTF-8: {e}")
        continue
    source = (want / doc).read_bytes().decode("utf-8")
    if text != source.replace("\n", "\r\n"):
        fault(doc, f"is not what it is made of ({'the manual page as groff renders it now' if doc.startswith('MANUAL') else 'its source'}) with CR LF")
    lines = text.split("\r\n")[:-1]
    longest = max(range(len(lines)), key=lambda i: len(lines[i]))
    if len(lines[longest]) > 80:
        fault(doc, f"line {longest + 1} has {len(lines[longest])} characters, more than 80: {lines[longest]}")
    for number, line in enumerate(lines, 1):
        for pattern, what in MARKUP:
            if re.search(pattern, line):
                fault(doc, f"line {number} holds {what}: {line}")
    for must in texts:
        if must not in text:
            fault(doc, f"lacks {must!r}")
    if faults == before:
        print(f"{doc}: {len(data)} bytes, {len(lines)} lines, the longest {len(lines[longest])} characters,"
              f" {'UTF-8 behind a byte order mark' if bom else 'ASCII'}, CR LF, no markup")
sys.exit(1 if faults else 0)
CHECK
for doc in README.txt README.ru.txt MANUAL.txt MANUAL.ru.txt LICENSE.txt; do
  echo "  $doc: $(file -b "$folder/$doc")"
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
