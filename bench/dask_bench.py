"""tovalix.assess over Dask partitions with one and with two worker processes.

    /usr/bin/python3 bench/dask_bench.py [--rows N] [--blocksize BYTES] [--runs R]

bench/patients_table.sh writes the table (default 10,000,000 rows) to build-python-bench/; Dask
reads it as texts (dtype=str, keep_default_na=False) in blocks of --blocksize (default 16 MB: 21
partitions at 10M rows, which two workers share 11 and 10) and
each partition is assessed by tovalix.assess with threads=1, so that the worker processes, not
the engine's threads, share the cores. The workers keep their results and hand back a summary of
each partition (its rows and a sum of its rows' hashes), so the time is reading plus assessing,
not sending 10M rows to this process. The time of reading alone is given beside it.

Exactness: the sum of the rows' hashes of the added columns equals that of tovalix-batch's output
for the same file when the program is built ($TOVALIX_BUILD_DIR, default build/): the same
multiset of rows (the table has no cell that names its line, so partitions do not matter).

Target: two worker processes at least 1.7x as fast as one. The machine's other load counts: the
runs alternate, and the median is reported. Beside the wall time, the CPU time of the busiest
worker: Linux shares a busy machine's cores between sessions (autogroups) before processes, so
while other sessions keep the cores busy, two worker processes get little more time than one and
the wall-time ratio shows the scheduler; the busiest worker's CPU time shows how the work itself
divides.
"""
import argparse
import datetime
import os
import platform
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from python_bench import REPO, ensure_package  # noqa: E402  (installs the package when missing)

ensure_package()

import dask.dataframe as dd  # noqa: E402
import distributed  # noqa: E402
import numpy as np  # noqa: E402
import pandas as pd  # noqa: E402

import tovalix  # noqa: E402

ADDED = list(tovalix.ADDED_COLUMNS)


def row_hash_sum(frame):
    return int(pd.util.hash_pandas_object(frame, index=False).to_numpy().sum(dtype=np.uint64))


def assessed_summary(part):
    result = tovalix.assess(part, threads=1)
    return pd.DataFrame({"rows": [len(result)], "hash": [np.uint64(row_hash_sum(result[ADDED]))]})


def read_summary(part):
    return pd.DataFrame({"rows": [len(part)], "hash": [np.uint64(0)]})


def worker_memory(start):
    """In a worker: its resident size now (MB) and its CPU time (s); with `start`, the peak is
    first made to start again from there (Linux /proc/self/clear_refs), else the peak since then."""
    import resource
    usage = resource.getrusage(resource.RUSAGE_SELF)
    fields = {"cpu": usage.ru_utime + usage.ru_stime}
    if start:
        try:
            with open("/proc/self/clear_refs", "w") as f:
                f.write("5")
        except OSError:
            pass
    with open("/proc/self/status") as status:
        for line in status:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                fields[key] = int(value.split()[0]) / 1024
    return fields


def run(workers, path, blocksize, job):
    """Seconds, rows, hash sum, partitions, the workers' largest rise of resident memory above
    what each held before the job (MB), and the CPU time of the busiest worker (s)."""
    with distributed.LocalCluster(n_workers=workers, processes=True, threads_per_worker=1,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        client.run(lambda: __import__("tovalix"))  # the workers' imports are not timed
        table = dd.read_csv(str(path), dtype=str, keep_default_na=False, blocksize=blocksize)
        meta = pd.DataFrame({"rows": pd.Series(dtype=np.int64), "hash": pd.Series(dtype=np.uint64)})
        before = client.run(worker_memory, True)
        start = time.perf_counter()
        summary = table.map_partitions(job, meta=meta).compute()
        seconds = time.perf_counter() - start
        after = client.run(worker_memory, False)
        rise = max(after[w]["VmHWM"] - before[w]["VmRSS"] for w in after)
        busiest = max(after[w]["cpu"] - before[w]["cpu"] for w in after)
        return (seconds, int(summary["rows"].sum()), int(summary["hash"].to_numpy().sum(dtype=np.uint64)),
                table.npartitions, rise, busiest)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, default=10_000_000)
    parser.add_argument("--blocksize", type=int, default=16 * 2**20)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()

    commit = subprocess.run(["git", "-C", str(REPO), "rev-parse", "--short", "HEAD"], capture_output=True,
                            text=True).stdout.strip() or "?"
    print(f"{datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC, commit {commit}, "
          f"{platform.node()}, {os.cpu_count()} cores, dask {__import__('dask').__version__}, "
          f"distributed {distributed.__version__}")
    work = REPO / "build-python-bench"
    work.mkdir(exist_ok=True)
    path = work / f"patients-{args.rows}.csv"
    if not path.exists():
        with open(path, "wb") as out:
            subprocess.run([str(REPO / "bench" / "patients_table.sh"), str(args.rows)], stdout=out, check=True)
    print(f"table: {args.rows:,} rows, {path.stat().st_size / 2**20:.0f} MB ({path})")

    times = {1: [], 2: []}
    reading = {1: [], 2: []}
    peaks = {1: [], 2: []}
    busiest = {1: [], 2: []}
    sums = set()
    for r in range(args.runs):
        for workers in (1, 2):
            print(f"  run {r + 1}, {workers} worker process{'es' if workers > 1 else ''}: load average "
                  f"{os.getloadavg()[0]:.1f}, ", end="", flush=True)
            seconds, rows, hashes, partitions, peak, cpu = run(workers, path, args.blocksize, assessed_summary)
            read_seconds, _, _, _, read_peak, _ = run(workers, path, args.blocksize, read_summary)
            assert rows == args.rows, rows
            sums.add(hashes)
            times[workers].append(seconds)
            reading[workers].append(read_seconds)
            peaks[workers].append((peak, read_peak))
            busiest[workers].append(cpu)
            print(f"{seconds:6.1f} s over {partitions} partitions, the busiest worker's CPU time {cpu:6.1f} s "
                  f"(reading alone {read_seconds:5.1f} s); a "
                  f"worker's peak rise {peak:.0f} MB (reading alone {read_peak:.0f} MB)", flush=True)

    def median(values):
        return sorted(values)[len(values) // 2]

    one, two = median(times[1]), median(times[2])
    print(f"medians: 1 worker {one:.1f} s ({args.rows / one / 1e6:.2f} M rows/s), 2 workers {two:.1f} s "
          f"({args.rows / two / 1e6:.2f} M rows/s); reading alone {median(reading[1]):.1f} s and "
          f"{median(reading[2]):.1f} s")
    print(f"memory: a worker's resident size rose at most {max(p for p, _ in peaks[1] + peaks[2]):.0f} MB "
          f"while assessing ({max(p for _, p in peaks[1] + peaks[2]):.0f} MB while only reading): "
          f"a partition's input and result and assess's working set, whatever the table's size")
    print(f"2 workers / 1 worker: {one / two:.2f}x (target 1.7x: {'met' if one / two >= 1.7 else 'NOT met'})")
    cpu_one, cpu_two = median(busiest[1]), median(busiest[2])
    print(f"the busiest worker's CPU time: {cpu_one:.1f} s alone, {cpu_two:.1f} s of two: {cpu_one / cpu_two:.2f}x "
          f"(the wall-time ratio two free cores would give, less the scheduler's waits; the machine's "
          f"other sessions share the cores by session, not by process, so on a busy machine two "
          f"processes get no more time than one)")
    assert len(sums) == 1, "runs gave different cells"

    program = Path(os.environ.get("TOVALIX_BUILD_DIR", REPO / "build")) / "batch" / "tovalix-batch"
    if program.exists():
        cli = subprocess.Popen([str(program), "--decimal-separator", ".", str(path)], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
        total = 0
        for chunk in pd.read_csv(cli.stdout, dtype=str, keep_default_na=False, chunksize=1_000_000):
            total = (total + row_hash_sum(chunk[ADDED])) % 2**64
        cli.wait()
        print(f"exactness: the added cells {'equal' if total == sums.pop() else 'DIFFER from'} "
              f"tovalix-batch's (sums of row hashes)")
    else:
        print(f"exactness not checked: {program} is not built")


if __name__ == "__main__":
    main()
