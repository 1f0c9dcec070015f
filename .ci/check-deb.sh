# The check of a Debian package of numtail, the same for every architecture
# it is built for. Sourced, after lib.sh, by the steps that make one:
# 50-package-deb.sh (amd64) and 60-arm64.sh (arm64).

# The files of a Debian package of numtail, whatever its architecture.
deb_files="./usr/bin/numtail
./usr/share/doc/numtail/README.md
./usr/share/doc/numtail/README.ru.md
./usr/share/doc/numtail/changelog.gz
./usr/share/doc/numtail/copyright
./usr/share/man/man1/numtail.1.gz
./usr/share/man/ru/man1/numtail.1.gz"

# files_in_deb DEB: the files (not the directories) DEB holds, sorted.
files_in_deb() {
  dpkg-deb --contents "$1" | awk '$1 !~ /^d/ {print $NF}' | sort
}

# need_deb_tools: skips the step when a tool of check_deb is missing.
need_deb_tools() {
  need_tool dpkg-deb dpkg
  need_tool dpkg-parsechangelog dpkg-dev
  need_tool ar binutils
  need_tool lintian lintian
  need_tool hardening-check devscripts
  need_tool gzip gzip
  need_tool sha256sum coreutils
}

# check_deb DEB ARCH: fails the step unless DEB, made by cpack for the
# Debian architecture ARCH (amd64 or arm64), is the package numtail ships:
# its checksum file beside it, its Architecture, its files, a Depends that
# names libc6 without an architecture qualifier, every time stamp that of
# the changelog's newest entry, the manual pages and the changelog of the
# sources, a program that asks for no symbol version newer than the
# Depends grants and is hardened as Debian hardens its own, and lintian
# with neither errors nor warnings. Runs in a subshell of its own, which
# takes its scratch directory with it.
check_deb() (
  deb="$1"
  arch="$2"
  case "$arch" in
    amd64) gnu=x86_64-linux-gnu ;;
    arm64) gnu=aarch64-linux-gnu ;;
    *)
      echo "check_deb: no GNU system type known for the architecture $arch"
      exit 1
      ;;
  esac
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT

  echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
  (cd "$(dirname "$deb")" && sha256sum -c "$(basename "$deb").sha256")
  dpkg-deb --info "$deb" | sed -n '/^ [A-Z][A-Za-z-]*:/p'
  expect_same "Architecture" "$(dpkg-deb --field "$deb" Architecture)" "$arch"
  expect_same "the package holds" "$(files_in_deb "$deb")" "$deb_files"
  depends=$(dpkg-deb --field "$deb" Depends)
  case "$depends" in
    *libc6*) ;;
    *)
      echo "Depends names no libc6: $depends"
      exit 1
      ;;
  esac
  case "$depends" in
    *:*)
      echo "Depends carries an architecture qualifier: $depends"
      exit 1
      ;;
  esac

  # Every time stamp in the package, of its members and of the files in
  # them, is the date of the changelog's newest entry as Debian's tools read
  # it, unless the builder set SOURCE_DATE_EPOCH.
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

  # The program may ask for no symbol version newer than those minimums
  # give: glibc's from the Depends line, and at most GLIBCXX_3.4.21 and
  # CXXABI_1.3.9 (libstdc++6 5). The native package's Depends is what
  # dpkg-shlibdeps reads from the program; the cross build's is written by
  # hand (cmake/packaging.cmake), and this is what shows that it holds.
  prog="$work/root/usr/bin/numtail"
  libc_min=$(sed -n 's/.*libc6 (>= \([0-9.]*\)).*/\1/p' <<<"$depends")
  versions=$("$gnu-objdump" -T "$prog" | grep -o '\(GLIBC\|GLIBCXX\|CXXABI\)_[0-9.]*' | sort -u)
  newest() { grep "^$1_" <<<"$versions" | sed "s/^$1_//" | sort -V | tail -1; }
  check_at_most() {
    local got
    got=$(newest "$1")
    if [ -n "$got" ] && [ "$(printf '%s\n%s\n' "$got" "$2" | sort -V | tail -1)" != "$2" ]; then
      echo "the $arch program needs $1_$got, newer than $1_$2"
      exit 1
    fi
    echo "  $1: needs ${got:-none}, at most $2"
  }
  echo "symbol versions against Depends ($depends):"
  check_at_most GLIBC "$libc_min"
  check_at_most GLIBCXX 3.4.21
  check_at_most CXXABI 1.3.9

  # The program as Debian hardens it. Control flow integrity (CET) is left
  # out: the start files of Debian 12 lack its note, so not even a
  # hello-world built there has it. For a program of another architecture
  # the host's objdump says, with a blank line, that it cannot disassemble
  # it.
  hardening-check --nocfprotection "$prog" 2> >(grep -v -e "can't disassemble" -e '^$' >&2)

  echo "lintian --pedantic --display-info $(basename "$deb"):"
  # lintian says on standard error that it runs as root; that is CI's way.
  lintian --fail-on error,warning --pedantic --display-info "$deb" \
    2> >(grep -v 'running with root privileges' >&2) | tee "$work/lintian"
  if grep -q 'hardening' "$work/lintian"; then
    echo "lintian finds the program not hardened"
    exit 1
  fi
  echo "lintian: no errors or warnings, no hardening tag"
)
