#!/usr/bin/env python3
"""Helpers of bench/compare.sh: makes the corpora, reads strace summaries and writes the
report. Subcommands:

  tree SRC DEST CAP_MB         copy of a tree's regular files (CAP_MB 0: all of them)
  tiny DEST COUNT BYTES        COUNT files of BYTES bytes, 1,000 to a directory
  big DEST MB                  one file of MB megabytes
  size DIR                     the regular files and bytes under DIR, as the stats of a corpus
  time COMMANDS WARMUP ROUNDS  times the commands (name TAB command line, one a line) in turn,
                               round after round, as JSON: each command's median and σ
  report RESULTS_DIR           the markdown report on standard output

Every made file holds text of the C headers under /usr/include. A copied path is kept
only if it is printable ASCII with no hidden part (long paths are kept: every tool
searches them), so every tool searches the same files.
"""

import json
import os
import shlex
import shutil
import stat
import statistics
import subprocess
import sys
import time

MB = 1_000_000
TEXT_SOURCE = "/usr/include"
TEXT_LIMIT = 32 * MB
FILES_PER_DIR = 1000


def nameable(name):
    return (not name.startswith(".") and all(" " <= c <= "~" for c in name)
            and not any(c in name for c in "\\*?"))


def tree_files(src):
    """(host path, size) of the regular files under src in walk order."""
    for dirpath, dirnames, filenames in os.walk(src):
        dirnames[:] = sorted(d for d in dirnames if nameable(d))
        for name in sorted(filenames):
            if not nameable(name):
                continue
            path = os.path.join(dirpath, name)
            try:
                st = os.lstat(path)
            except OSError:
                continue
            if stat.S_ISREG(st.st_mode) and os.access(path, os.R_OK):
                yield path, st.st_size


def print_stats(files, size):
    print(json.dumps({"files": files, "bytes": size}))


def make_tree(src, dest, cap_mb):
    cap = cap_mb * MB
    files = size = 0
    for path, length in tree_files(src):
        target = os.path.join(dest, os.path.relpath(path, src))
        if cap and size + length > cap:
            continue
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(path, target)
        files += 1
        size += length
    print_stats(files, size)


def source_text():
    chunks, total = [], 0
    for path, length in tree_files(TEXT_SOURCE):
        if total >= TEXT_LIMIT:
            break
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError:
            continue
        chunks.append(data)
        total += len(data)
    text = b"".join(chunks)
    if not text:
        sys.exit(f"no text under {TEXT_SOURCE} to build the corpora from")
    return text


def make_tiny(dest, count, length):
    text = source_text()
    text = text * (length // len(text) + 2)
    offset = 0
    for k in range(count):
        if k % FILES_PER_DIR == 0:
            directory = os.path.join(dest, f"d{k // FILES_PER_DIR:03d}")
            os.makedirs(directory)
        if offset + length > len(text):
            offset = 0
        with open(os.path.join(directory, f"f{k % FILES_PER_DIR:03d}.txt"), "wb") as f:
            f.write(text[offset:offset + length])
        offset += length
    print_stats(count, count * length)


def make_big(dest, mb):
    text = source_text()
    size = mb * MB
    os.makedirs(dest)
    with open(os.path.join(dest, "big.txt"), "wb") as f:
        left = size
        while left > 0:
            f.write(text[:left])
            left -= min(left, len(text))
    print_stats(1, size)


def tree_size(src):
    files = size = 0
    for dirpath, _, filenames in os.walk(src):
        for name in filenames:
            try:
                st = os.lstat(os.path.join(dirpath, name))
            except OSError:
                continue
            if stat.S_ISREG(st.st_mode):
                files += 1
                size += st.st_size
    print_stats(files, size)


def time_commands(commands_path, warmup, rounds):
    """Every command once a round, in turn; the warm-up rounds are not counted. Each
    command's output goes to /dev/null, so no tool pays for a reader the others lack."""
    commands = read_tsv(commands_path)
    times = {name: [] for name, _ in commands}
    for k in range(warmup + rounds):
        for name, line in commands:
            start = time.perf_counter()
            subprocess.run(shlex.split(line), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if k >= warmup:
                times[name].append(time.perf_counter() - start)
        print(f"compare.py: round {k + 1} of {warmup + rounds}", file=sys.stderr)
    results = [{"command": name, "median": statistics.median(t), "stddev": statistics.pstdev(t), "times": t}
               for name, t in times.items()]
    print(json.dumps({"results": results}))


def strace_calls(path):
    """{syscall: calls} of an strace -c summary, failed calls included."""
    calls = {}
    with open(path) as f:
        for line in f:
            fields = line.split()
            if len(fields) in (5, 6) and fields[0][0].isdigit() and fields[-1] != "total":
                calls[fields[-1]] = calls.get(fields[-1], 0) + int(fields[3])
    return calls


# The report.

CORPORA = [
    ("inc", "/usr/include copy"),
    ("doc", "/usr/share/doc copy"),
    ("utf8", "translated manual pages (fr, de, ru; UTF-8)"),
    ("tiny", "small files"),
    ("big", "one big file"),
    ("usr", "all of /usr, in place"),
]


def read_tsv(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]


class Row:
    """One command of one corpus: tool, mode, thread count and its figures."""

    def __init__(self, result):
        self.name = result["command"]
        self.tool, self.mode, threads = self.name.split("|")
        self.threads = int(threads)
        self.median = result["median"]
        self.stddev = result.get("stddev") or 0.0
        self.rss_kb = None

    def label(self):
        return f"{self.tool} {self.mode}".strip()

    def thread_text(self, single_only):
        """The thread count; a program without --jobs runs one thread, only unpinned."""
        if single_only and self.tool == "tolvenix-search" and self.threads > 1:
            return "1, unpinned"
        return str(self.threads)


def fmt_time(seconds):
    return f"{seconds:.3f}" if seconds >= 0.01 else f"{seconds:.4f}"


def fmt_ratio(value):
    return "–" if value is None else f"{value:.2f}"


def report(results):
    meta = dict(read_tsv(os.path.join(results, "meta.tsv")))
    jobs = int(meta["jobs"])
    have_jobs = meta["have_jobs"] == "yes"
    corpora = []
    for key, title in CORPORA:
        stats_path = os.path.join(results, f"{key}.stats")
        times_path = os.path.join(results, f"{key}.json")
        if not (os.path.exists(stats_path) and os.path.exists(times_path)):
            continue
        stats = json.load(open(stats_path))
        rows = [Row(r) for r in json.load(open(times_path))["results"]]
        corpora.append((key, title, stats, rows))
    for corpus, name, kb in read_tsv(os.path.join(results, "rss.tsv")):
        for key, _, _, rows in corpora:
            for row in rows:
                if key == corpus and row.name == name:
                    row.rss_kb = int(kb)

    def find(rows, tool, mode, threads):
        for row in rows:
            if row.tool == tool and row.mode == mode and row.threads == threads:
                return row
        return None

    out = []
    w = out.append
    w("# tolvenix-search against ugrep and ripgrep")
    w("")
    w(f"- machine: {meta['cpu']}, {jobs} cores used for the all-core rows; single-core rows "
      f"pinned to CPU {meta['core']} with taskset; load average at the start {meta['load']}")
    w(f"- tolvenix-search {meta['commit']}; {meta['ugrep']}; {meta['rg']}")
    w(f"- {meta['warmup']} warm-up rounds and {meta['runs']} counted rounds ({meta['usr_runs']} for all of /usr), "
      "each command once a round in turn, output to /dev/null, warm cache; times are medians in seconds")
    w(f"- requests: fuzzy \"{meta['fuzzy']}\" for tolvenix-search (Formatted `--mode 1`, "
      f"Stream `--mode 0`) and `ugrep -Z2 -i`; exact \"{meta['exact']}\" for `rg -i`")
    if have_jobs:
        w(f"- tolvenix-search runs `--jobs 1` and `--jobs {jobs}`")
    else:
        w("- **tolvenix-search has no `--jobs` option yet: its all-core rows run the same "
          "single-thread program, only not pinned to one core**")
    w("")
    w("| corpus | files | MB |")
    w("|---|---:|---:|")
    for _, title, stats, _ in corpora:
        w(f"| {title} | {stats['files']:,} | {stats['bytes'] / MB:,.1f} |")
    w("")

    columns = [("tolvenix-search", "Formatted", 1), ("tolvenix-search", "Stream", 1)]
    columns += [("tolvenix-search", "Formatted", n) for n in (2, 4, 8) if n < jobs]
    columns += [("tolvenix-search", "Formatted", jobs), ("tolvenix-search", "Stream", jobs),
               ("ugrep -Z2", "", 1), ("ugrep -Z2", "", jobs),
               ("rg -i (exact)", "", 1), ("rg -i (exact)", "", jobs)]
    w("## Wall time, median seconds")
    w("")
    head = [f"{t} {m}".strip() + (", 1 thr unpinned" if t == "tolvenix-search" and n > 1 and not have_jobs
                                  else f", {n} thr") for t, m, n in columns]
    w("| corpus | " + " | ".join(head) + " |")
    w("|---|" + "---:|" * len(columns))
    for _, title, _, rows in corpora:
        cells = []
        for tool, mode, threads in columns:
            row = find(rows, tool, mode, threads)
            cells.append(fmt_time(row.median) if row else "–")
        w(f"| {title} | " + " | ".join(cells) + " |")
    w("")

    for _, title, stats, rows in corpora:
        w(f"## {title}: {stats['files']:,} files, {stats['bytes'] / MB:,.1f} MB")
        w("")
        w("| command | threads | median s | σ s | MB/s | t ÷ rg | ugrep ÷ t | peak RSS MB |")
        w("|---|---:|---:|---:|---:|---:|---:|---:|")
        for row in rows:
            rg = find(rows, "rg -i (exact)", "", row.threads)
            ug = find(rows, "ugrep -Z2", "", row.threads)
            vs_rg = row.median / rg.median if rg else None
            vs_ug = ug.median / row.median if ug else None
            rate = stats["bytes"] / MB / row.median
            rss = f"{row.rss_kb / 1024:.1f}" if row.rss_kb is not None else "–"
            w(f"| {row.label()} | {row.thread_text(not have_jobs)} | {fmt_time(row.median)} | {fmt_time(row.stddev)} "
              f"| {rate:,.0f} | {fmt_ratio(vs_rg)} | {fmt_ratio(vs_ug)} | {rss} |")
        w("")
    w("t ÷ rg: this time over rg's at the same thread count; ugrep ÷ t: ugrep's time over "
      "this one (how many times faster than ugrep).")
    w("")

    calls = read_tsv(os.path.join(results, "calls.tsv"))
    per_file = {}
    if calls:
        small, large = int(meta["calls_small"]), int(meta["calls_large"])
        w(f"## System calls per small file")
        w("")
        w(f"`strace -c -f`: calls over {large:,} files minus calls over {small:,} files "
          f"(each under 4 KB), divided by {large - small:,}.")
        w("")
        w("| command | threads | calls per file | of which |")
        w("|---|---:|---:|---|")
        runs = {}
        for name, files, path in calls:
            runs.setdefault(name, {})[int(files)] = strace_calls(path)
        for name, by_count in runs.items():
            tool, mode, threads = name.split("|")
            a, b = by_count[small], by_count[large]
            diff = {k: (b.get(k, 0) - a.get(k, 0)) / (large - small) for k in set(a) | set(b)}
            total = sum(diff.values())
            per_file[(tool, int(threads))] = total
            parts = sorted(((v, k) for k, v in diff.items() if abs(v) >= 0.05), reverse=True)
            detail = ", ".join(f"{k} {v:.2f}" for v, k in parts)
            w(f"| {f'{tool} {mode}'.strip()} | {threads} | {total:.2f} | {detail} |")
        w("")

    w("## Targets")
    w("")
    by_key = {key: (stats, rows) for key, _, stats, rows in corpora}
    titles = dict(CORPORA)

    def target(text, value, unit, ok):
        shown = "–" if value is None else (f"{value:,.0f}" if unit == " MB/s" else f"{value:.2f}")
        verdict = ("skipped (not measured)" if value is None else "measured, no target" if ok is None
                   else "pass" if ok else "FAIL")
        w(f"- {verdict}: {text}: {shown}{unit if value is not None else ''}")

    def time_of(key, tool, mode, threads):
        if key not in by_key:
            return None
        row = find(by_key[key][1], tool, mode, threads)
        return row.median if row else None

    def ratio(a, b):
        return a / b if a and b else None

    rg = "rg -i (exact)"
    tvx = "tolvenix-search"
    for key, mode, against in [("inc", "Formatted", rg), ("doc", "Formatted, --no-decompress", rg),
                               ("doc", "Formatted", "rg -i -z (exact)"), ("tiny", "Formatted", rg)]:
        v = ratio(time_of(key, tvx, mode, jobs), time_of(key, against, "", jobs))
        target(f"{titles[key]}, {mode}, {jobs} jobs, at most 1.2 × `{against}`", v, "×", v is not None and v <= 1.2)
    for mode in ["Formatted", "Stream"]:
        v = ratio(time_of("big", tvx, mode, jobs), time_of("big", rg, "", jobs))
        target(f"{titles['big']}, {mode}, {jobs} jobs, at most 1.0 × `{rg}`", v, "×", v is not None and v <= 1.0)
    for key in ["inc", "tiny"]:
        v = ratio(time_of(key, tvx, "Formatted", 1), time_of(key, tvx, "Formatted", 8))
        target(f"{titles[key]}, Formatted: 8 jobs at least 5 × as fast as 1", v, "×", v is not None and v >= 5)
    # UTF-8 prose against the mostly ASCII doc tree, on one core.
    for mode in ["Formatted", "Stream"]:
        t8, td = time_of("utf8", tvx, mode, 1), time_of("doc", tvx, mode, 1)
        share = (by_key["utf8"][0]["bytes"] / t8) / (by_key["doc"][0]["bytes"] / td) if t8 and td else None
        target(f"UTF-8 manual pages, {mode}, 1 core: at least 0.5 × the doc tree's MB/s", share, "×",
               share is not None and share >= 0.5)
    for mode, floor in [("Formatted", 1400), ("Stream", 2500)]:
        t = time_of("big", tvx, mode, 1)
        rate = by_key["big"][0]["bytes"] / MB / t if t else None
        target(f"{titles['big']}, {mode}, 1 core: at least {floor:,} MB/s", rate, " MB/s",
               rate is not None and rate >= floor)
    # ugrep reads compressed files as they are stored unless told -z: the doc copy is timed
    # both ways, each against the same bytes.
    for key, mode, against in [("inc", "Formatted", "ugrep -Z2"), ("doc", "Formatted, --no-decompress", "ugrep -Z2"),
                               ("doc", "Formatted", "ugrep -Z2 -z"), ("tiny", "Formatted", "ugrep -Z2"),
                               ("big", "Formatted", "ugrep -Z2")]:
        v = ratio(time_of(key, against, "", jobs), time_of(key, tvx, mode, jobs))
        target(f"{titles[key]}, {mode}, {jobs} jobs: at least 5 × as fast as `{against}`", v, "×",
               v is not None and v >= 5)
    for mode, against in [("Formatted", rg), ("Formatted, no rules", "rg -i -uuu (exact)")]:
        v = ratio(time_of("usr", tvx, mode, jobs), time_of("usr", against, "", jobs))
        target(f"{titles['usr']}, {mode}, {jobs} jobs, over `{against}`", v, "×", None)
    worst = None
    for key, _, _, rows in corpora:
        for row in rows:
            if row.tool == tvx and row.threads == jobs and row.rss_kb is not None and key != "usr":
                worst = max(worst or 0, row.rss_kb / 1024)
    target(f"tolvenix-search peak RSS at {jobs} jobs, every made corpus: under 32 MB", worst, " MB",
           worst is not None and worst < 32)
    v = per_file.get((tvx, 1))
    target("tolvenix-search system calls per small file at most 5", v, "", v is not None and v <= 5.005)
    print("\n".join(out))


def main(argv):
    command, args = argv[1], argv[2:]
    if command == "tree":
        make_tree(args[0], args[1], int(args[2]))
    elif command == "tiny":
        make_tiny(args[0], int(args[1]), int(args[2]))
    elif command == "big":
        make_big(args[0], int(args[1]))
    elif command == "size":
        tree_size(args[0])
    elif command == "time":
        time_commands(args[0], int(args[1]), int(args[2]))
    elif command == "report":
        report(args[0])
    else:
        sys.exit(f"unknown subcommand {command}")


if __name__ == "__main__":
    main(sys.argv)
