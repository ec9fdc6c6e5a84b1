#!/usr/bin/env bash
# A frame that has not ended yet, fed to the readers that cut elementary
# streams by their start codes (raw MPEG-2, raw H.265, the program stream's
# frame cutter) whole, in 1,400-byte pieces and in 1-byte pieces, and a
# 16 MiB one whole and in 1,400-byte pieces
# (build-bench/bench/vl_bench_scan, process CPU time). Prints each time and
# its ratio to the whole feed of the same bytes.
#   bench/scan.sh [--benchmark_filter=REGEX] [--benchmark_repetitions=N]
# Target: a ratio close to 1 (the same bytes cost the same however they
# arrive); the per-call cost of 1-byte pieces makes that feed dearer.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_make vl_bench_scan
bench_scratch
"$bench_build/bench/vl_bench_scan" --benchmark_format=json --benchmark_out="$bench_work/scan.json" \
  --benchmark_out_format=json "$@" >/dev/null
python3 - "$bench_work/scan.json" <<'PY'
import json, sys
# With --benchmark_repetitions, the median of the repetitions.
times = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("error_occurred") or (b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median"):
        continue
    times[b["run_name"].split("/process_time")[0]] = b["cpu_time"]
for name, ms in times.items():
    kind, size, piece = name.split("/")
    whole = times.get("%s/%s/whole" % (kind, size))
    ratio = " %8.1fx whole" % (ms / whole) if whole and piece != "whole" else ""
    print("scan summary: %-6s %-8s %-6s %10.1f ms%s" % (kind, size, piece, ms, ratio))
PY
