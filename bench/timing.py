#!/usr/bin/env python3
"""Whole-process timings for scripts/bench.sh: each figure is printed beside its goal.

  timing.py best GOAL_SECONDS LABEL -- COMMAND...
      the best wall time of REPEATS runs of the command (standard output discarded)
  timing.py ratio GOAL_RATIO LABEL FILE -- COMMAND...
      the command and `iconv -f CP932 -t UTF-8 FILE` run in alternating pairs; prints the
      best time of each and the ratio of the best times
  timing.py versus GOAL_RATIO LABEL FLOOR_LABEL -- FLOOR_COMMAND... -- COMMAND...
      the same against another command as the floor (xmllint for the map reader)
  timing.py memory GOAL_RATIO LABEL FILE -- COMMAND...
      the peak memory (resident set) of the command beside the size of FILE
  timing.py peak GOAL_MB LABEL -- COMMAND...
      the peak memory (resident set) of the command in megabytes

The goal is judged on the wall time; the processor time (user and system, every thread)
is printed beside it, as a figure that a busy machine disturbs less.

REPEATS comes from the environment (KELVARA_BENCH_REPEATS, default 5). A command that fails
is reported as failed and the others go on.
"""

import os
import subprocess
import sys
import time

REPEATS = max(1, int(os.environ.get("KELVARA_BENCH_REPEATS", "5")))


def run_once(command, with_memory=False):
    """Wall time and processor time (user and system, every thread) of one run, and with
    with_memory its peak resident set in bytes."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    took = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise RuntimeError("exit status %d: %s" % (child.returncode, " ".join(command)))
    if with_memory:
        return took, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024
    return took, usage.ru_utime + usage.ru_stime


def verdict(value, goal):
    return "met" if value < goal else "NOT MET"


def best_of(command):
    """The best wall time and the best processor time of REPEATS runs."""
    runs = [run_once(command) for _ in range(REPEATS)]
    return min(r[0] for r in runs), min(r[1] for r in runs)


def best(goal, label, command):
    took, cpu = best_of(command)
    print("%-56s %7.3f s (cpu %6.3f s)   goal < %g s   %s"
          % (label, took, cpu, goal, verdict(took, goal)))


def ratio(goal, label, path, command):
    versus(goal, label, "decode floor: iconv -f CP932 -t UTF-8",
           ["iconv", "-f", "CP932", "-t", "UTF-8", path], command)


def memory(goal, label, path, command):
    peak = min(run_once(command, True)[2] for _ in range(REPEATS))
    size = os.path.getsize(path)
    print("%-56s %7.1f MB peak for %.1f MB: %5.2f x   goal < %g x   %s"
          % (label, peak / 1e6, size / 1e6, peak / size, goal, verdict(peak / size, goal)))


def peak(goal, label, command):
    top = min(run_once(command, True)[2] for _ in range(REPEATS))
    print("%-56s %7.1f MB peak   goal < %g MB   %s"
          % (label, top / 1e6, goal, verdict(top / 1e6, goal)))


def versus(goal, label, floor_label, decode, command):
    decodes, runs = [], []
    for _ in range(REPEATS):
        decodes.append(run_once(decode))
        runs.append(run_once(command))
    floor = min(d[0] for d in decodes), min(d[1] for d in decodes)
    took = min(r[0] for r in runs), min(r[1] for r in runs)
    value = took[0] / floor[0]
    print("%-56s %7.3f s (cpu %6.3f s)" % (floor_label, *floor))
    print("%-56s %7.3f s (cpu %6.3f s)" % (label, *took))
    print("%-56s %7.2f x (cpu %6.2f x)   goal < %g x   %s"
          % ("  to the floor, in alternating pairs", value, took[1] / floor[1], goal,
             verdict(value, goal)))


def main(argv):
    if "--" not in argv or len(argv) < 4:
        sys.exit(__doc__)
    split = argv.index("--")
    head, command = argv[:split], argv[split + 1:]
    try:
        if head[0] == "best" and len(head) == 3:
            best(float(head[1]), head[2], command)
        elif head[0] == "ratio" and len(head) == 4:
            ratio(float(head[1]), head[2], head[3], command)
        elif head[0] == "peak" and len(head) == 3:
            peak(float(head[1]), head[2], command)
        elif head[0] == "memory" and len(head) == 4:
            memory(float(head[1]), head[2], head[3], command)
        elif head[0] == "versus" and len(head) == 4 and "--" in command:
            split = command.index("--")
            versus(float(head[1]), head[2], head[3], command[:split], command[split + 1:])
        else:
            sys.exit(__doc__)
    except RuntimeError as failure:
        print("%-62s failed (%s)" % (head[2], failure))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
