#!/usr/bin/env bash
# The README's first command on a bare machine: the command between the
# markers <!-- build-and-run --> and <!-- /build-and-run --> of README.md,
# read from there as it stands, run as root in a fresh minimal Debian 12
# (mmdebstrap --variant=minbase: no compiler, no CMake, no make, no sudo, no
# git, no python3), in the top folder of a copy of the sources without .git,
# with the name of a text file on its standard input. It must install what
# the build needs, build numtail and run it: output.txt is that file
# rearranged.
#
# The root is made once per machine, from the machine's own apt sources, and
# kept as a tarball outside the clone ($NUMTAIL_ROOT_CACHE, by default
# /var/cache/numtail-ci). Each run unpacks a fresh copy of it and throws the
# copy away afterwards. The copy reads the host's downloaded packages
# (/var/cache/apt/archives) through an overlay, so that its apt takes no
# lock of the host's, and hands back to the host's cache the packages it had
# to download; everything is mounted in a mount namespace of the step's own
# (unshare --mount), which takes its mounts with it however the step ends.
#
# SKIPPED only when the root cannot be had before the command starts: not
# root, no unshare or chroot, or no tarball and none can be made.
source "$(dirname "$0")/../lib.sh"
[ "$(id -u)" = 0 ] || skip "a fresh Debian root needs root (chroot, mounts)"
need_tool unshare util-linux
need_tool chroot coreutils
need_tool mount mount
need_tool tar tar
need_tool flock util-linux
# Inside a chroot whose / is no mount point, no mount namespace can be made
# private, and mounts made in it would show on the machine.
unshare --mount --propagation private true 2>/dev/null ||
  skip "no private mount namespace here (unshare --mount --propagation private fails)"

marker='<!-- build-and-run -->'
end_marker='<!-- /build-and-run -->'
# The lines between the markers, without the fences of the code block.
command=$(sed -n "\\|^$marker\$|,\\|^$end_marker\$|p" README.md | sed '1d;$d' | grep -v '^```' || true)
if [ -z "$command" ]; then
  echo "README.md has no command between $marker and $end_marker"
  exit 1
fi
if [ "$(grep -c "^$marker\$" README.md)" -ne 1 ]; then
  echo "README.md should mark one command with $marker"
  exit 1
fi

cache="${NUMTAIL_ROOT_CACHE:-/var/cache/numtail-ci}"
tarball="$cache/debian12-minbase.tar"
start=$SECONDS
mkdir -p "$cache"
# One maker at a time; the others wait and then take its tarball.
exec 9>"$cache/.lock"
flock 9
if [ ! -s "$tarball" ]; then
  command -v mmdebstrap >/dev/null || skip "no minimal Debian 12 root in $tarball, and no mmdebstrap to make one; install it with: apt-get install mmdebstrap"
  # The machine's own sources, as apt reads them: the root gets the same
  # archive as the host, and no address of one is written here.
  sources=()
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -s "$f" ] && grep -q '^[^#]' "$f" && sources+=("$f")
  done
  [ ${#sources[@]} -gt 0 ] || skip "no apt sources on this machine to make a Debian root from"
  echo "making $tarball (once per machine) from ${sources[*]}"
  if ! mmdebstrap --quiet --variant=minbase --format=tar bookworm "$tarball.part" "${sources[@]}" >"$cache/make.log" 2>&1; then
    rm -f "$tarball.part"
    tail -n 20 "$cache/make.log"
    skip "mmdebstrap could not make a minimal Debian 12 root (log: $cache/make.log)"
  fi
  mv "$tarball.part" "$tarball"
  echo "made in $((SECONDS - start)) s: $(stat -c %s "$tarball") bytes"
fi
flock -u 9
exec 9>&-

# From here on the root is there: whatever fails fails the step.
work=$(mktemp -d /var/tmp/numtail-fresh-debian.XXXXXX)
trap 'rm -rf --one-file-system "$work"' EXIT
root="$work/root"
mkdir "$root" "$work/upper" "$work/overlay-work"
tar -xf "$tarball" -C "$root"
grep -q '^VERSION_ID="12"' "$root/etc/os-release" || {
  echo "$tarball is not Debian 12: $(grep PRETTY_NAME "$root/etc/os-release")"
  exit 1
}
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
# The sources as a tarball of them unpacks: no .git, no build trees.
src="/root/numtail-$version"
mkdir -p "$root$src"
tar -c --exclude-vcs --anchored --exclude='./build*' --exclude=./out --exclude=./output.txt . |
  tar -x -C "$root$src"
printf 'Apples 3 pears 12 plums 7\nx 1 2 y 1 z 3 w\n\n  ends  9  \n' >"$root/root/in.txt"
printf '/root/in.txt\n' >"$work/name"
echo "the command of README.md, in $src of a fresh Debian 12 (minbase), as root:"
sed 's/^/    /' <<<"$command"

status=0
unshare --mount --propagation private -- bash -euo pipefail -c '
  root=$1 work=$2 src=$3 command=$4
  mount --rbind /dev "$root/dev"
  mount -t proc proc "$root/proc"
  if [ -d /var/cache/apt/archives ]; then
    mount -t overlay overlay \
      -o "lowerdir=/var/cache/apt/archives,upperdir=$work/upper,workdir=$work/overlay-work" \
      "$root/var/cache/apt/archives"
  fi
  # The environment of a root login: nothing from the machine or from CI.
  exec chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root TERM=dumb \
    /bin/bash -c "cd \"\$1\" && eval \"\$2\"" bash "$src" "$command"
' bash "$root" "$work" "$src" "$command" <"$work/name" >"$work/log" 2>&1 || status=$?

# The packages that the root had to download go to the host's cache, so
# that the next run finds them there.
given=0
for deb in "$work/upper"/*.deb; do
  [ -f "$deb" ] || continue
  name=$(basename "$deb")
  if [ -d /var/cache/apt/archives ] && [ ! -e "/var/cache/apt/archives/$name" ]; then
    cp "$deb" "/var/cache/apt/archives/.$name.part" && mv "/var/cache/apt/archives/.$name.part" "/var/cache/apt/archives/$name"
    given=$((given + 1))
  fi
done

want='Apples pears plums 3 12 7 \r\nx y z w 1 2 1 3 \r\n\r\nends 9  \r\n'
if [ "$status" != 0 ] || ! cmp -s "$root$src/output.txt" <(printf "$want"); then
  echo "the README's command ended with status $status; its last lines:"
  tail -n 40 "$work/log"
  if [ -e "$root$src/output.txt" ]; then
    echo "output.txt:"
    head -c 320 "$root$src/output.txt" | od -c
  else
    echo "no output.txt"
  fi
  exit 1
fi
echo "installed: $(grep -c "^Setting up " "$work/log") packages; the build: $(grep -c "Building CXX" "$work/log") objects"
echo "output.txt right; $given downloaded packages handed to the host's cache; $((SECONDS - start)) s in all"
