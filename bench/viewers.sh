#!/usr/bin/env bash
# Live viewers of one channel: 1, 8, 32 and 100 DVRIP viewers of the capture
# task (a 1920x1080 virtual screen with moving content, 25 pictures per
# second), every viewer's frames counted against the ZVAV sequence numbers;
# the program's CPU by thread, and the serving cost per delivered frame: the
# CPU of the channel workers that send the frames, per delivered frame;
# and, as a cross-check that also counts the encoder thread's hand-over of
# each frame to the viewers' queues, the CPU the program uses beyond one
# viewer's, per frame delivered beyond one viewer's (noisy: it is the
# difference of two much larger numbers, so it means something only with
# many viewers). Thread CPU comes in 10 ms ticks: give long rounds.
#   bench/viewers.sh [SECONDS]        (default 15 seconds per count)
# Targets: every viewer of 100 receives every frame (lost=0); serving cost
# at most 60 µs of CPU per delivered frame.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_isolate "$@"
seconds="${1:-15}"
bench_make
bench_scratch
bench_screen 1920x1080
bench_program 25
bench_motion 1920x1080
for n in ${VL_BENCH_VIEWERS:-1 8 32 100}; do
  "$bench_build/bench/vl_bench_live_viewers" --port 37777 --viewers "$n" --seconds "$seconds" \
    --user bench --password bench --pid "$bench_program_pid"
  sleep 2
done | tee "$bench_work/viewers.txt"
python3 - "$bench_work/viewers.txt" <<'PY'
import sys
rows = []
for line in open(sys.argv[1]):
    f = dict(kv.split("=", 1) for kv in line.split() if "=" in kv)
    rows.append(f)
base = rows[0]
print("viewers summary: 1 viewer, %s lost, serving cost %s us CPU per delivered frame"
      % (base["lost"], base["serving_cpu_us_per_delivered_frame"]))
bcores = float(base["server_cores"]); bfps = float(base["delivered"]) / float(base["seconds"])
for f in rows[1:]:
    cores = float(f["server_cores"]); fps = float(f["delivered"]) / float(f["seconds"])
    cost = (cores - bcores) / (fps - bfps) * 1e6 if fps > bfps else float("nan")
    print("viewers summary: %s viewers, %s lost, %.1f delivered frames/s, serving cost %s us CPU per delivered "
          "frame (target 60; %.1f us beyond one viewer's, all threads)"
          % (f["viewers"], f["lost"], fps, f["serving_cpu_us_per_delivered_frame"], cost))
PY
