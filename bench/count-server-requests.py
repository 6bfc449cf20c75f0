#!/usr/bin/env python3
"""Counts the wine server requests each process made between the workload's
two markers, from a trace of a wine server run with its debug output kept
(`wineserver -f -p -d1 2>trace.log`: the persistent server of the bench
stopped first; WINEDEBUG=+server on the clients alone gave no trace here),
while `lmbench --workload TARGET N` ran. Usage: count-server-requests.py trace.log N
(N: the repetitions given to --workload)

Prints, per process, the number of requests per repetition of the workload
(a NOP, a PRINTCOUNT or a dialog) and the kinds that make them up; then per
thread that existed before the workload began. Threads started during it
(one per dialog) are summed up as one line."""
import collections
import re
import sys

line_re = re.compile(r"^([0-9a-f]{4}): ([a-z_]+)\((?!\) = )")  # requests, not their replies
first_re = re.compile(r"^([0-9a-f]{4}): init_first_thread\(\) = 0 \{ pid=([0-9a-f]+), tid=([0-9a-f]+)")
new_re = re.compile(r"^([0-9a-f]{4}): new_thread\( process=([0-9a-f]+),")
new_reply_re = re.compile(r"^([0-9a-f]{4}): new_thread\(\) = 0 \{ tid=([0-9a-f]+)")


def main():
    path, nops = sys.argv[1], int(sys.argv[2])
    pid_of = {}
    pending_same = {}
    counting = False
    counts = collections.defaultdict(collections.Counter)
    before = set()  # threads seen before the workload began
    with open(path, errors="replace") as trace:
        for line in trace:
            if "lmbench-workload-begin" in line:
                counting = True
                continue
            if "lmbench-workload-end" in line:
                break
            m = first_re.match(line)
            if m:
                pid_of[m.group(3)] = m.group(2)
                continue
            m = new_re.match(line)
            if m:
                # A thread created in the creator's own process (pseudo-handle).
                pending_same[m.group(1)] = m.group(2) == "ffffffffffffffff" or m.group(2).startswith("ffff")
                continue
            m = new_reply_re.match(line)
            if m:
                if pending_same.pop(m.group(1), False) and m.group(1) in pid_of:
                    pid_of[m.group(2)] = pid_of[m.group(1)]
                continue
            m = line_re.match(line)
            if m:
                if counting:
                    counts[m.group(1)][m.group(2)] += 1
                else:
                    before.add(m.group(1))
    by_pid = collections.defaultdict(list)
    for tid, c in counts.items():
        by_pid[pid_of.get(tid, "?")].append((tid, c))

    def top(c, k=8):
        return ", ".join(f"{name} {v / nops:.2f}" for name, v in c.most_common(k))

    for pid, threads in sorted(by_pid.items()):
        together = collections.Counter()
        for _, c in threads:
            together.update(c)
        print(f"process {pid}: {sum(together.values()) / nops:.2f} requests per repetition ({top(together, 10)})")
        short = collections.Counter()
        short_n = 0
        for tid, c in sorted(threads, key=lambda t: -sum(t[1].values())):
            n = sum(c.values())
            if tid in before:
                print(f"  thread {tid}: {n / nops:.2f} ({top(c)})")
            else:
                short.update(c)
                short_n += 1
        if short_n:
            print(f"  {short_n} other threads: {sum(short.values()) / nops:.2f} ({top(short)})")

if __name__ == "__main__":
    main()
