#!/usr/bin/env python3
"""Times numtail against the I/O floor (dd with 128-byte blocks) and against
peer scripts on the same inputs, in the same run, alternating the programs
within each repetition, and prints medians. Called by bench/run.

usage: bench.py BUILD_DIR DATA_DIR [REPETITIONS]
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
# A program whose first run on an input takes longer than this runs once
# there: awk on the single 50 MB line.
SLOW_SECONDS = 15.0


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def programs(build):
    peers = os.path.join(HERE, "peers")
    numtail = os.path.join(build, "numtail")
    cpp = os.path.join(build, "bench", "rearrange_peer")
    return [
        # name, kind, command (FILE and OUT are filled in)
        ("numtail", "numtail", [numtail]),
        ("dd bs=128", "floor", ["dd", "if=FILE", "of=OUT", "bs=128", "status=none"]),
        ("awk", "peer", ["env", "LC_ALL=C", "awk", "-f", os.path.join(peers, "rearrange.awk"), "FILE"]),
        ("perl", "peer", ["perl", os.path.join(peers, "rearrange.pl"), "FILE"]),
        ("python3", "peer", ["python3", os.path.join(peers, "rearrange.py"), "FILE"]),
        ("c++ getline", "peer", [cpp, "FILE"]),
    ]


def run_once(runstat, kind, command, path, work):
    """Runs one program on one file; gives (wall, user, sys, rss KiB) and
    the path of what it wrote."""
    out = os.path.join(work, "out")
    if os.path.exists(out):
        os.remove(out)
    args = [a.replace("FILE", path).replace("OUT", out) for a in command]
    if kind == "numtail":
        produced = os.path.join(work, "output.txt")
        if os.path.exists(produced):
            os.remove(produced)
        name = os.path.join(work, "name")
        with open(name, "wb") as f:
            f.write(os.fsencode(path) + b"\n")
        cmd = [runstat, "-i", name, "-o", "/dev/null", "-C", work, "--"] + args
    elif kind == "floor":
        produced = out
        cmd = [runstat, "--"] + args
    else:
        produced = out
        cmd = [runstat, "-o", out, "--"] + args
    line = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout.split()
    wall, user, sys_, rss, status = float(line[0]), float(line[1]), float(line[2]), int(line[3]), int(line[4])
    if status != 0:
        raise SystemExit("%s failed on %s with status %d" % (args[0], path, status))
    return (wall, user, sys_, rss), produced


def count_words(path):
    with open(path, "rb") as f:
        return sum(len([w for w in line.split(b" ") if w]) for line in f)


def main():
    build, data = sys.argv[1], sys.argv[2]
    reps = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    runstat = os.path.join(build, "bench", "runstat")
    progs = programs(build)
    work = tempfile.mkdtemp(prefix="numtail-bench.")
    results = {}
    mismatches = []
    try:
        for name in INPUTS:
            path = os.path.join(data, name)
            samples = {p[0]: [] for p in progs}
            for rep in range(reps):
                for pname, kind, command in progs:
                    s = samples[pname]
                    if rep > 0 and s and s[0][0] > SLOW_SECONDS:
                        continue
                    stat, produced = run_once(runstat, kind, command, path, work)
                    s.append(stat)
                    if rep == 0:
                        h = digest(produced)
                        if kind == "numtail":
                            expected = h
                        elif kind == "peer" and h != expected:
                            mismatches.append("%s on %s" % (pname, name))
            results[name] = samples
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print("nproc: %d   repetitions: %d (a run over %.0f s is not repeated)" % (os.cpu_count(), reps, SLOW_SECONDS))
    print()
    header = "%-12s %-12s %8s %8s %8s %7s %8s %9s %8s %3s" % (
        "input", "program", "wall s", "user s", "sys s", "x dd", "x peer", "RSS MiB", "MB/s", "n")
    print(header)
    print("-" * len(header))
    summary = {}
    for name in INPUTS:
        path = os.path.join(data, name)
        mb = os.path.getsize(path) / 1e6
        med = {}
        for pname, kind, _ in progs:
            s = results[name][pname]
            med[pname] = (
                statistics.median(x[0] for x in s),
                statistics.median(x[1] for x in s),
                statistics.median(x[2] for x in s),
                max(x[3] for x in s),
                len(s),
            )
        floor = med["dd bs=128"][0]
        fastest = min(med[p][0] for p, k, _ in progs if k == "peer")
        for pname, kind, _ in progs:
            wall, user, sys_, rss, n = med[pname]
            print("%-12s %-12s %8.3f %8.3f %8.3f %7.2f %8.2f %9.1f %8.1f %3d" % (
                name, pname, wall, user, sys_, wall / floor, wall / fastest, rss / 1024, mb / wall, n))
        print()
        summary[name] = (mb, med, floor, fastest)

    mb, med, floor, fastest = summary["mixed.txt"]
    nt = med["numtail"]
    print("targets:")
    print("  mixed: numtail / dd bs=128      = %.2f (target <= 1.25)" % (nt[0] / floor))
    print("  mixed: numtail / fastest peer   = %.2f (target <= 0.60)" % (nt[0] / fastest))
    print("  mixed: numtail peak RSS         = %.1f MiB (target <= 8)" % (nt[3] / 1024))
    mixed_per_mb = nt[0] / mb
    omb, omed, _, _ = summary["oneline.txt"]
    one_per_mb = omed["numtail"][0] / omb
    print("  one line: s/MB over mixed s/MB  = %.2f (target <= 1.5; %.1f ms/MB vs %.1f ms/MB)" % (
        one_per_mb / mixed_per_mb, one_per_mb * 1e3, mixed_per_mb * 1e3))
    words = count_words(os.path.join(data, "oneline.txt"))
    base = summary["empty.txt"][1]["numtail"][3]
    rss = omed["numtail"][3]
    print("  one line: %d words, peak RSS %.1f MiB: %.1f bytes per word (%.1f over the empty-file run)" % (
        words, rss / 1024, rss * 1024 / words, (rss - base) * 1024 / words))
    if mismatches:
        print("OUTPUT DIFFERS from numtail's: " + ", ".join(mismatches))
        sys.exit(1)
    print("every peer's output equals numtail's, byte for byte, on every input")


if __name__ == "__main__":
    main()
