#!/usr/bin/env python3
"""Whole runs of two numtail builds on one input, in pairs, to see whether one
is faster than the other by more than the machine's noise.

usage: bench/pairs.py [options] A B FILE

A and B are two builds of numtail (or numtail.exe with --wine); FILE is the
input, bench/gen.py's mixed.txt for the judgement of a speed device. Each
pair is one run of A and one of B, in turn (the order swaps every pair, so
that neither is always the one that runs on a warmer machine), each timed
to the microsecond by runstat, and the pair gives the ratio of A's wall
time to B's. Pairs are added until the bootstrap 95 % interval of the
median ratio lies within +-1 % of the median (looked at every 10 pairs from
21 on), or --most pairs are done. Both builds' output.txt must have the
sha256 --sha256 gives, when it is given.

To judge a speed device, A is the build without it and B the build with it:
a median above 1 is what the device saves. The device stays when the lower
end of the interval is above 1.02 on either build, native or under Wine; it
goes when the upper end is below 1.03 on both; in between, the plain form
wins.

  options:
    --runstat PATH   bench/runstat, built (default: build-bench/bench/runstat)
    --cpu N          pin the runs to this CPU (taskset); pick one idle
    --most N         at most N pairs (default 200)
    --work DIR       where the runs write output.txt (default: a new temporary one)
    --sha256 HEX     the output both builds must give
    --times PATH     write every pair's two wall times there, A then B
    --wine WINE64    run A and B as Windows programs under this wine64, with
                     address space randomisation off (setarch -R: Debian's
                     wine64 otherwise fails to start now and then), no debug
                     output, and a prefix of their own in the work directory;
                     its wineserver is started first, persistent, and pinned
                     to --server-cpu
    --wineserver PATH, --server-cpu N   for --wine

Example, native and Wine on two idle CPUs:

  python3 bench/gen.py /tmp/data
  bench/pairs.py --cpu 12 --runstat build-bench/bench/runstat \\
      plain/numtail kept/numtail /tmp/data/mixed.txt
  bench/pairs.py --cpu 13 --wine /usr/lib/wine/wine64 \\
      --wineserver /usr/lib/wine/wineserver64 --server-cpu 14 \\
      --runstat build-bench/bench/runstat \\
      plain-win/numtail.exe kept-win/numtail.exe /tmp/data/mixed.txt

The last line printed is the result:
  KIND: N pairs, median A ... s, B ... s, median ratio A/B R, bootstrap 95% interval [LO, HI]
"""
import argparse
import hashlib
import os
import random
import statistics
import subprocess
import sys
import tempfile


def main():
    p = argparse.ArgumentParser(usage=__doc__.split("\n\n")[1].removeprefix("usage: "))
    p.add_argument("a")
    p.add_argument("b")
    p.add_argument("file")
    p.add_argument("--runstat", default="build-bench/bench/runstat")
    p.add_argument("--cpu")
    p.add_argument("--most", type=int, default=200)
    p.add_argument("--work")
    p.add_argument("--sha256")
    p.add_argument("--times")
    p.add_argument("--wine")
    p.add_argument("--wineserver")
    p.add_argument("--server-cpu")
    o = p.parse_args()
    work = o.work or tempfile.mkdtemp(prefix="pairs-")
    os.makedirs(work, exist_ok=True)
    pin = ["taskset", "-c", o.cpu] if o.cpu else []
    env = dict(os.environ)
    path = os.path.abspath(o.file)
    if o.wine:
        env.update(WINEPREFIX=os.path.join(work, "wineprefix"), WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=")
        quiet = dict(env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)
        if not os.path.isdir(env["WINEPREFIX"]):
            subprocess.run(["setarch", "-R", o.wine, "wineboot", "-u"], check=True, **quiet)
            subprocess.run([o.wineserver, "-w"], check=True, **quiet)
        server = ["taskset", "-c", o.server_cpu] if o.server_cpu else []
        subprocess.run(server + [o.wineserver, "-p"], check=True, **quiet)
        subprocess.run(["setarch", "-R", o.wine, "wineboot"], check=True, **quiet)
        path = "Z:" + path.replace("/", "\\")
    name = os.path.join(work, "name")
    with open(name, "wb") as f:
        f.write(path.encode() + b"\n")

    def command(prog):
        prog = os.path.abspath(prog)
        return ["setarch", "-R", o.wine, prog] if o.wine else [prog]

    def run(prog):
        cmd = pin + [o.runstat, "-i", name, "-o", "/dev/null", "-C", work, "--"] + command(prog)
        out = subprocess.run(cmd, check=True, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True, env=env).stdout.split()
        if out[4] != "0":
            sys.exit("%s ended with %s" % (prog, out[4]))
        return float(out[0])

    def check(prog):
        run(prog)  # untimed: the input into the cache, and the output checked
        if o.sha256:
            with open(os.path.join(work, "output.txt"), "rb") as f:
                got = hashlib.sha256(f.read()).hexdigest()
            if got != o.sha256:
                sys.exit("%s wrote output.txt with sha256 %s" % (prog, got))

    def interval(r, rng):
        meds = sorted(statistics.median(rng.choices(r, k=len(r))) for _ in range(2000))
        return meds[49], meds[1949]

    check(o.a)
    check(o.b)
    rng = random.Random(1)
    ratios, ta, tb = [], [], []
    kind = "wine" if o.wine else "native"
    while len(ratios) < o.most:
        if len(ratios) % 2 == 0:
            x = run(o.a)
            y = run(o.b)
        else:
            y = run(o.b)
            x = run(o.a)
        ta.append(x)
        tb.append(y)
        ratios.append(x / y)
        if len(ratios) >= 21 and len(ratios) % 10 == 1:
            m = statistics.median(ratios)
            lo, hi = interval(ratios, rng)
            print(f"{len(ratios)} pairs: median {m:.4f} [{lo:.4f}, {hi:.4f}]", flush=True)
            if lo >= m * 0.99 and hi <= m * 1.01:
                break
    check(o.a)
    check(o.b)
    if o.wine:
        subprocess.run([o.wineserver, "-k"], env=env)
    if o.times:
        with open(o.times, "w") as f:
            f.writelines(f"{x:.6f} {y:.6f}\n" for x, y in zip(ta, tb))
    m = statistics.median(ratios)
    lo, hi = interval(ratios, rng)
    print(f"{kind}: {len(ratios)} pairs, median A {statistics.median(ta):.4f} s, "
          f"B {statistics.median(tb):.4f} s, median ratio A/B {m:.4f}, "
          f"bootstrap 95% interval [{lo:.4f}, {hi:.4f}]")


if __name__ == "__main__":
    main()
