#!/usr/bin/env bash
# Reproducible packages: two clones of the last commit, built and packed
# under conditions that differ as they do between two builders, and a copy
# of the same commit without .git (a source tarball) built where git cannot
# be run, give the same bytes for numtail_1.2.0_amd64.deb,
# numtail_1.2.0_arm64.deb, numtail-1.2.0-win64.zip and numtail.exe. Where a
# pair differs, diffoscope (or cmp) shows where, and the step fails. Then the
# packages go to out/numtail-1.2.0/, each with its NAME.sha256 beside it, and
# a SHA256SUMS file for all of them; sha256sum checks every one.
#
# What differs between the two clones (SOURCE_DATE_EPOCH is set by neither:
# the build takes it from the newest entry of packaging/changelog):
# - the directory: the trees sit at paths of different depth and length;
# - the time: the second build runs 400 days ahead (faketime, when
#   installed) and its sources carry other modification times;
# - the user: root, then nobody (when the step runs as root);
# - the umask: 022, then 077;
# - the time zone: UTC, then UTC+13:45;
# - the locale: C, then ru_RU.UTF-8 (built here with localedef);
# - the host name (as root, in a namespace of its own), HOME, and the
#   number of parallel jobs.
# Only what the packages hold is built: the tests and the benchmarks are
# left out.
source "$(dirname "$0")/../lib.sh"
need_tool git git
need_tool dpkg-deb dpkg
need_tool x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
need_tool aarch64-linux-gnu-g++ g++-aarch64-linux-gnu
need_tool python3 python3
need_tool sha256sum coreutils
need_tool gzip gzip
if ! git rev-parse HEAD >/dev/null 2>&1; then
  skip "the reproducibility check builds clones of the last commit, and this is no git tree"
fi
commit=$(git rev-parse HEAD)
repo=$(git rev-parse --path-format=absolute --git-common-dir)
if [ -n "$(git status --porcelain)" ]; then
  echo "note: the tree has uncommitted changes; the clones build $commit without them"
fi
work="$(mktemp -d)"
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
chmod 755 "$work"

# The build of one tree: what the three packages are made of, and the
# packages. build-set.sh DIR UMASK JOBS
cat >"$work/build-set.sh" <<'SCRIPT'
set -euo pipefail
umask "$2"
cd "$1"
jobs="$3"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DNUMTAIL_BUILD_TESTS=OFF -DNUMTAIL_BUILD_BENCH=OFF
cmake --build build -j "$jobs"
(cd build && cpack -G DEB)
cmake --preset arm64
cmake --build build-arm64 -j "$jobs"
(cd build-arm64 && cpack -G DEB)
cmake --preset windows
cmake --build build-win -j "$jobs"
(cd build-win && cpack -G ZIP)
SCRIPT

# clone DIR OWNER: a fresh clone of the commit at DIR, owned by OWNER.
clone() {
  mkdir -p "$(dirname "$1")"
  git clone -q --no-checkout "$repo" "$1"
  git -C "$1" -c advice.detachedHead=false checkout -q "$commit"
  chown -R "$2" "$1"
}

a="$work/a/numtail"
b="$work/b/home/builder/src/a-longer-directory-name/numtail-${version}"
as_root=no
[ "$(id -u)" = 0 ] && as_root=yes

# The first build: the plain conditions.
clone "$a" "$(id -u):$(id -g)"
mkdir -p "$work/a/home"
start=$SECONDS
env -i PATH="$PATH" HOME="$work/a/home" TZ=UTC LC_ALL=C \
  bash "$work/build-set.sh" "$a" 022 "$JOBS" >"$work/a.log" 2>&1 || { cat "$work/a.log"; exit 1; }
echo "build 1: $a, user $(id -un), umask 022, TZ=UTC, LC_ALL=C, -j$JOBS: $((SECONDS - start)) s"

# The second build: everything above changed.
owner="$(id -u):$(id -g)"
user="$(id -un)"
[ "$as_root" = yes ] && owner=nobody:nogroup && user=nobody
mkdir -p "$work/b/home/builder"
clone "$b" "$owner"
chown -R "$owner" "$work/b"
find "$b" -path "$b/.git" -prune -o -exec touch -h -d '2001-02-03 04:05:06' {} +
localedef -i ru_RU -f UTF-8 "$work/locale/ru_RU.UTF-8" >/dev/null 2>&1 || true
chmod -R a+rX "$work/locale" 2>/dev/null || true
prefix=()
clock="the real clock"
if command -v faketime >/dev/null; then
  prefix=(faketime -f +400d)
  clock="400 days ahead (faketime)"
fi
switch=()
host=""
if [ "$as_root" = yes ]; then
  switch=(unshare --uts -- sh -c 'hostname reproducible-check-b && exec "$@"' sh
    setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  host=", host name reproducible-check-b"
fi
start=$SECONDS
"${switch[@]}" env -i PATH="$PATH" HOME="$work/b/home/builder" TZ='XYZ-13:45' \
  LOCPATH="$work/locale" LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 \
  "${prefix[@]}" bash "$work/build-set.sh" "$b" 077 2 >"$work/b.log" 2>&1 || { cat "$work/b.log"; exit 1; }
echo "build 2: $b, user $user, umask 077, TZ=XYZ-13:45, LC_ALL=ru_RU.UTF-8, -j2, $clock$host: $((SECONDS - start)) s"

# The third build: the commit as a source tarball has it (git archive: no
# .git), built as the first, with a git on the PATH that only records that
# it was called.
c="$work/c/numtail-${version}"
mkdir -p "$c" "$work/c/home" "$work/c/no-git"
git -C "$repo" archive "$commit" | tar -x -C "$c"
printf '#!/bin/sh\necho "git $*" >>"%s"\nexit 1\n' "$work/c/git-called" >"$work/c/no-git/git"
chmod +x "$work/c/no-git/git"
start=$SECONDS
env -i PATH="$work/c/no-git:$PATH" HOME="$work/c/home" TZ=UTC LC_ALL=C \
  bash "$work/build-set.sh" "$c" 022 "$JOBS" >"$work/c.log" 2>&1 || { cat "$work/c.log"; exit 1; }
if [ -e "$work/c/git-called" ]; then
  echo "the build of the tree without .git called git:"
  cat "$work/c/git-called"
  exit 1
fi
echo "build 3: $c, no .git, git not called, as build 1: $((SECONDS - start)) s"

files=("build/numtail_${version}_amd64.deb" "build-arm64/numtail_${version}_arm64.deb"
  "build-win/numtail-${version}-win64.zip" "build-win/numtail.exe")
differ=0
for f in "${files[@]}"; do
  same=yes
  for other in "$b" "$c"; do
    if ! cmp -s "$a/$f" "$other/$f"; then
      echo "DIFFERENT: $f of build 1 and of $other"
      if command -v diffoscope >/dev/null; then
        diffoscope --text - "$a/$f" "$other/$f" | head -n 200 || true
      else
        cmp -l "$a/$f" "$other/$f" | head -n 20 || true
      fi
      same=no
    fi
  done
  if [ "$same" = yes ]; then
    echo "same in all three: $f $(sha256sum <"$a/$f" | cut -d' ' -f1) ($(stat -c %s "$a/$f") bytes)"
  else
    differ=$((differ + 1))
  fi
done
if [ "$differ" -ne 0 ]; then
  echo "$differ of ${#files[@]} files differ between the builds"
  exit 1
fi
echo "time stamp in the packages (SOURCE_DATE_EPOCH from packaging/changelog):" \
  "$(dpkg-deb --fsys-tarfile "$a/${files[0]}" | tar -tv --utc | awk 'NR==1 {print $4, $5}') UTC"

# The release as the README tells the user to check it: each package with
# its NAME.sha256 (as cpack wrote it) beside it, and one SHA256SUMS for all.
out="out/numtail-$version"
rm -rf "$out"
mkdir -p "$out"
for f in "${files[@]:0:3}"; do cp "$a/$f" "$a/$f.sha256" "$out/"; done
(
  cd "$out"
  sha256sum -- *.deb *.zip >SHA256SUMS
  sha256sum -c SHA256SUMS
  for f in *.deb *.zip; do
    # The file's own line of SHA256SUMS: its name without a path, so that
    # sha256sum -c in the folder of the download finds the file.
    expect_same "$f.sha256" "$(cat "$f.sha256")" "$(grep -F "  $f" SHA256SUMS)"
    sha256sum -c "$f.sha256"
  done
)
expect_same "$out holds" "$(cd "$out" && ls)" "SHA256SUMS
numtail-$version-win64.zip
numtail-$version-win64.zip.sha256
numtail_${version}_amd64.deb
numtail_${version}_amd64.deb.sha256
numtail_${version}_arm64.deb
numtail_${version}_arm64.deb.sha256"
echo "$out: $(cd "$out" && ls | xargs)"
