#!/usr/bin/env bash
# ZVAV packaging and parsing throughput on the live path's components
# (build-bench/bench/vl_bench_zvav, over the process's CPU time) against
# "ffmpeg -c copy" of the same H.264 stream to MPEG-TS (its CPU time too).
# The input: 20 seconds of 1920x1080 moving content at 25 pictures per
# second, encoded by ffmpeg with x264 as the program encodes (no B-frames,
# zero latency, 2 Mbit/s).
#   bench/zvav.sh
# Target: at least 1 GB/s for packing and for parsing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_make
bench_scratch
input="$bench_work/in.h264"
ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -t 20 -c:v libx264 -preset veryfast \
  -tune zerolatency -bf 0 -b:v 2M -g 25 -f h264 "$input"
VL_BENCH_H264="$input" "$bench_build/bench/vl_bench_zvav" --benchmark_format=json \
  --benchmark_out="$bench_work/zvav.json" --benchmark_out_format=json >/dev/null
python3 - "$input" "$bench_work/zvav.json" <<'PY'
import json, os, resource, subprocess, sys
path, results = sys.argv[1], json.load(open(sys.argv[2]))
size = os.path.getsize(path)
rates = {b["name"].split("/")[0]: b["bytes_per_second"] for b in results["benchmarks"]}
loops = 10  # the input ten times over: ffmpeg's start-up is not what is measured
def ffmpeg_cpu():
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-stream_loop", str(loops - 1), "-f", "h264",
                    "-i", path, "-c", "copy", "-f", "mpegts", os.devnull], check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
ff = size * loops / min(ffmpeg_cpu() for _ in range(3))
for name in ("ZvavPack", "ZvavParse"):
    r = rates[name]
    print("zvav summary: %s %.0f MB/s of CPU time, %.2fx ffmpeg -c copy to MPEG-TS (%.0f MB/s), target 1000 MB/s"
          % (name, r / 1e6, r / ff, ff / 1e6))
PY
