#!/usr/bin/env python3
"""Times numtail against its floor on each build and prints medians with
their spread. Called by bench/run.

The floor is the program that makes numtail's system calls and does nothing
else: 128-byte reads of the input and 128-byte writes of the output.
Natively that is `dd bs=128`; for numtail.exe it is bench/win32/copy128.exe
under the same Wine. Each pair runs numtail, then its floor, and the ratio of
the pair is taken; the table gives the median of the ratios with the lowest
and the highest, since on a shared machine one run can land anywhere in that
spread. The peers (bench/peers: awk, perl, python3, C++ with getline and 64
KiB buffers) run once an input, for comparison, and must write what numtail
writes. Peak memory is given for the one-line inputs as a multiple of the
line. Where valgrind is installed, the instructions numtail runs on the
first 5 MB of mixed.txt, as it is and with every line ending in CR LF, are
counted too: a change of a few percent in numtail's own work is lost in the
spread of the wall ratios, not in these counts.

usage: bench.py BUILD_DIR DATA_DIR PAIRS [WIN_NUMTAIL WIN_COPY WINEPREFIX wine64 wineserver SETARCH]
(SETARCH: as cmake/wine.cmake prints it, empty where Wine runs randomised)
"""
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
INPUTS = ["mixed.txt", "oneline.txt", "empty.txt", "numbers.txt"]
# Inputs of one line, whose peak memory is the queue's: given as a multiple
# of the line.
ONE_LINE_INPUTS = ["oneline.txt", "onebyte.txt", "longword.txt"]


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def wine_path(path):
    return "Z:" + path.replace("/", "\\")


class Runner:
    """Runs one program on one file through runstat, in a scratch directory:
    gives (wall, user, sys, rss KiB) and the path of what it wrote."""

    def __init__(self, build, work):
        self.runstat = os.path.join(build, "bench", "runstat")
        self.work = work

    def run(self, kind, command, path, env=None):
        out = os.path.join(self.work, "out")
        produced = os.path.join(self.work, "output.txt")
        for stale in (out, produced):
            if os.path.exists(stale):
                os.remove(stale)
        windows = kind.startswith("wine")
        place = wine_path if windows else (lambda p: p)
        args = [a.replace("FILE", place(path)).replace("OUT", place(out)) for a in command]
        if kind in ("numtail", "wine numtail"):
            name = os.path.join(self.work, "name")
            with open(name, "wb") as f:
                f.write(os.fsencode(place(path)) + b"\n")
            cmd = [self.runstat, "-i", name, "-o", "/dev/null", "-C", self.work, "--"] + args
        elif kind in ("floor", "wine floor"):
            produced = out
            cmd = [self.runstat, "-o", "/dev/null", "--"] + args
        else:
            produced = out
            cmd = [self.runstat, "-o", out, "--"] + args
        errors = os.path.join(self.work, "stderr")
        with open(errors, "wb") as err:
            line = subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=err, text=True,
                                  env=env).stdout.split()
        wall, user, sys_, rss, status = float(line[0]), float(line[1]), float(line[2]), int(line[3]), int(line[4])
        if status != 0:
            with open(errors, "rb") as err:
                said = err.read().decode("cp1251", "replace")
            raise SystemExit("%s failed on %s with status %d: %s" % (" ".join(args), path, status, said))
        return (wall, user, sys_, rss), produced


def slices(data):
    """The first 5 MB of mixed.txt, cut at a line end, as it is and with
    every line ending in CR LF, as a text file from Windows has them; made
    beside the inputs, anew each time, so that they follow mixed.txt when
    gen.py makes that anew."""
    with open(os.path.join(data, "mixed.txt"), "rb") as f:
        text = f.read(5_000_000)
    text = text[:text.rfind(b"\n") + 1]
    made = []
    for name, body in (("mixed-5mb.txt", text),
                       ("mixed-5mb-crlf.txt", text.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"))):
        path = os.path.join(data, name)
        with open(path, "wb") as f:
            f.write(body)
        made.append((name, path))
    return made


def instructions(numtail, path, work):
    """The instructions numtail runs on the file, counted by callgrind: a
    figure that does not move with the machine's load."""
    name = os.path.join(work, "name")
    with open(name, "wb") as f:
        f.write(os.fsencode(path) + b"\n")
    with open(name, "rb") as stdin:
        done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", numtail],
                              cwd=work, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              text=True, check=True)
    for line in done.stderr.splitlines():
        if "Collected :" in line:
            return int(line.split("Collected :")[1].replace(",", ""))
    raise SystemExit("callgrind gave no count for %s" % path)


def median_spread(values):
    return statistics.median(values), min(values), max(values)


def pairs(runner, pair, path, count, env=None):
    """Runs numtail and its floor in turn count times; gives the samples of
    each and the digest of numtail's output."""
    (_, nkind, ncmd), (_, fkind, fcmd) = pair
    got = {"numtail": [], "floor": []}
    sha = None
    for i in range(count):
        stat, produced = runner.run(nkind, ncmd, path, env)
        got["numtail"].append(stat)
        if i == 0:
            sha = digest(produced)
        stat, _ = runner.run(fkind, fcmd, path, env)
        got["floor"].append(stat)
    return got, sha


def ratios(got, field):
    return [n[field] / f[field] for n, f in zip(got["numtail"], got["floor"])]


def cpu(stat):
    return stat[1] + stat[2]


def print_pair_table(title, label, results, data):
    print(title)
    header = "%-12s %-16s %8s %8s %8s %9s %8s   %-18s %-18s" % (
        "input", "program", "wall s", "user s", "sys s", "RSS MiB", "MB/s", "wall ratio (spread)", "CPU ratio (spread)")
    print(header)
    print("-" * len(header))
    for name in INPUTS:
        got, _ = results[name]
        mb = os.path.getsize(os.path.join(data, name)) / 1e6
        wall_r = median_spread(ratios(got, 0))
        cpu_r = median_spread([cpu(n) / cpu(f) for n, f in zip(got["numtail"], got["floor"])])
        for who, pname in (("numtail", label[0]), ("floor", label[1])):
            s = got[who]
            wall = statistics.median(x[0] for x in s)
            cols = "%-12s %-16s %8.3f %8.3f %8.3f %9.1f %8.1f" % (
                name, pname, wall, statistics.median(x[1] for x in s), statistics.median(x[2] for x in s),
                max(x[3] for x in s) / 1024, mb / wall)
            if who == "numtail":
                cols += "   %.2f (%.2f-%.2f)     %.2f (%.2f-%.2f)" % (wall_r + cpu_r)
            print(cols)
    print()


def main():
    build, data, count = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), int(sys.argv[3])
    wine = sys.argv[4:10] if len(sys.argv) >= 10 else None
    numtail = os.path.join(build, "numtail")
    peers = os.path.join(HERE, "peers")
    native_pair = [
        ("numtail", "numtail", [numtail]),
        ("dd bs=128", "floor", ["dd", "if=FILE", "of=OUT", "bs=128", "status=none"]),
    ]
    peer_list = [
        ("awk", "peer", ["env", "LC_ALL=C", "awk", "-f", os.path.join(peers, "rearrange.awk"), "FILE"]),
        ("perl", "peer", ["perl", os.path.join(peers, "rearrange.pl"), "FILE"]),
        ("python3", "peer", ["python3", os.path.join(peers, "rearrange.py"), "FILE"]),
        ("c++ getline", "peer", [os.path.join(build, "bench", "rearrange_peer"), "FILE"]),
    ]
    work = tempfile.mkdtemp(prefix="numtail-bench.")
    runner = Runner(build, work)
    native, peer_runs, wine_runs, memory = {}, {}, {}, {}
    mismatches = []
    wine_env = None
    try:
        for name in INPUTS:
            path = os.path.join(data, name)
            native[name] = pairs(runner, native_pair, path, count)
            for pname, kind, command in peer_list:
                stat, produced = runner.run(kind, command, path)
                peer_runs[(name, pname)] = stat
                if digest(produced) != native[name][1]:
                    mismatches.append("%s on %s" % (pname, name))
        for name in ONE_LINE_INPUTS:
            path = os.path.join(data, name)
            stat, _ = runner.run("numtail", [numtail], path)
            memory[name] = (os.path.getsize(path), stat[3])
        counted = []
        if shutil.which("valgrind"):
            counted = [(name, instructions(numtail, path, work)) for name, path in slices(data)]
        if wine:
            wexe, wcopy, prefix, wine64, wineserver, setarch = wine
            # Started as cmake/wine.cmake says: unrandomised where it can be.
            wine64 = ([setarch, "-R"] if setarch else []) + [wine64]
            wine_env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
            if not os.path.exists(os.path.join(prefix, "system.reg")):
                subprocess.run(wine64 + ["wineboot", "-u"], env=wine_env, check=True,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                subprocess.run([wineserver, "-w"], env=wine_env, check=True)
            # One server for every run, as on Windows no program pays for
            # starting the system; it is stopped at the end.
            # Wine's own background processes start under it here, with no
            # stream of ours: one that kept runstat's output open would stall
            # the reading of it.
            quiet = dict(env=wine_env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
            subprocess.run([wineserver, "-p"], check=True, **quiet)
            subprocess.run(wine64 + ["wineboot"], check=True, **quiet)
            wine_pair = [
                ("numtail.exe", "wine numtail", wine64 + [wexe]),
                ("copy128.exe", "wine floor", wine64 + [wcopy, "FILE", "OUT"]),
            ]
            # A first run of each, untimed, brings Wine's files into the cache.
            pairs(runner, wine_pair, os.path.join(data, "empty.txt"), 1, wine_env)
            for name in INPUTS:
                wine_runs[name] = pairs(runner, wine_pair, os.path.join(data, name), count, wine_env)
                if wine_runs[name][1] != native[name][1]:
                    mismatches.append("numtail.exe on %s" % name)
    finally:
        if wine_env is not None:
            subprocess.run([wineserver, "-k"], env=wine_env)
        shutil.rmtree(work, ignore_errors=True)

    print("nproc: %d   pairs: %d an input (numtail, then its floor); peers: one run an input" % (
        os.cpu_count(), count))
    print()
    print_pair_table("native numtail against dd bs=128", ("numtail", "dd bs=128"), native, data)
    print("peers (one run each) beside numtail and dd (their medians); x peer: over the fastest peer")
    header = "%-12s %-16s %8s %8s %8s %9s %8s %8s" % (
        "input", "program", "wall s", "user s", "sys s", "RSS MiB", "x dd", "x peer")
    print(header)
    print("-" * len(header))
    for name in INPUTS:
        got = native[name][0]
        rows = [(label, (statistics.median(x[0] for x in got[who]), statistics.median(x[1] for x in got[who]),
                         statistics.median(x[2] for x in got[who]), max(x[3] for x in got[who])))
                for who, label in (("numtail", "numtail"), ("floor", "dd bs=128"))]
        rows += [(p, peer_runs[(name, p)]) for p, _, _ in peer_list]
        floor = rows[1][1][0]
        fastest = min(peer_runs[(name, p)][0] for p, _, _ in peer_list)
        for pname, (wall, user, sys_, rss) in rows:
            print("%-12s %-16s %8.3f %8.3f %8.3f %9.1f %8.2f %8.2f" % (
                name, pname, wall, user, sys_, rss / 1024, wall / floor, wall / fastest))
    print()
    if wine:
        print_pair_table("numtail.exe against copy128.exe (128-byte ReadFile/WriteFile), under the same Wine",
                         ("numtail.exe", "copy128.exe"), wine_runs, data)
    else:
        print("numtail.exe against copy128.exe under Wine: SKIPPED (needs x86_64-w64-mingw32-g++-posix and wine64)")
        print()

    print("memory on one-line inputs: numtail's peak RSS as a multiple of the line")
    for name in ONE_LINE_INPUTS:
        size, rss = memory[name]
        print("  %-12s line %6.1f MB  peak %6.1f MiB  = %.2f x the line" % (name, size / 1e6, rss / 1024, rss * 1024 / size))
    print()
    if counted:
        print("instructions of numtail (valgrind --tool=callgrind), the judge of a change too small for the")
        print("wall ratios to show")
        for name, count in counted:
            print("  %-20s %8.1f M" % (name, count / 1e6))
    else:
        print("instructions of numtail: SKIPPED (needs valgrind)")
    print()
    print("goals:")
    m = median_spread(ratios(native["mixed.txt"][0], 0))
    print("  native mixed.txt: numtail / dd bs=128       = %.2f (%.2f-%.2f)  goal <= 1.25, aim 1.15" % m)
    if wine:
        w = median_spread(ratios(wine_runs["mixed.txt"][0], 0))
        print("  wine   mixed.txt: numtail.exe / copy128.exe = %.2f (%.2f-%.2f)  goal <= 1.25, aim 1.15" % w)
    size, rss = memory["oneline.txt"]
    print("  oneline.txt peak                            = %.2f x the line  goal <= 4" % (rss * 1024 / size))
    size, rss = memory["longword.txt"]
    print("  longword.txt peak                           = %.2f x the line  goal <= 2" % (rss * 1024 / size))
    print()
    print("sha256 of numtail's output:")
    for name in INPUTS:
        print("  %s  %s" % (native[name][1], name))
    if mismatches:
        print("OUTPUT DIFFERS from numtail's: " + ", ".join(mismatches))
        sys.exit(1)
    print("every peer's output%s equals numtail's, byte for byte, on every input" % (
        " and numtail.exe's" if wine else ""))


if __name__ == "__main__":
    main()
