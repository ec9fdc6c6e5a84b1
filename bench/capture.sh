#!/usr/bin/env bash
# Capture and encoding: the program's CPU per delivered frame against
# FFmpeg's x11grab with libx264 (veryfast, zero latency, no B-frames,
# 2 Mbit/s) on the same 1920x1080 virtual screen with moving content, both
# at 25 pictures per second. Rounds alternate between the two (the program
# captures only while its one DVRIP viewer watches), three of each by
# default; the medians and their ratio are printed.
#   bench/capture.sh [SECONDS] [ROUNDS]        (default 15 seconds, 3 rounds)
# Target: at most 0.8 times FFmpeg's CPU per frame.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_isolate "$@"
seconds="${1:-15}"
rounds="${2:-3}"
bench_make
bench_scratch
bench_screen 1920x1080
bench_program 25
bench_motion 1920x1080
ours=()
theirs=()
for round in $(seq 1 "$rounds"); do
  line="$("$bench_build/bench/vl_bench_live_viewers" --port 37777 --viewers 1 --seconds "$seconds" \
          --user bench --password bench --pid "$bench_program_pid")"
  frames="$(bench_field "$line" delivered)"
  cores="$(bench_field "$line" server_cores)"
  secs="$(bench_field "$line" seconds)"
  per="$(python3 -c 'import sys; print("%.3f" % (float(sys.argv[1]) * float(sys.argv[2]) * 1000 / float(sys.argv[3])))' \
         "$cores" "$secs" "$frames")"
  echo "capture round $round: Vellicor $frames frames in $secs s, $cores cores, $per ms CPU per frame"
  ours+=("$per")
  sleep 2
  # FFmpeg: the same screen and rate; its CPU over the frames it encoded
  # after a two-second start, from /proc as for the program.
  ffmpeg -v error -nostdin -y -stats_period 0.1 -progress "$bench_work/progress" -f x11grab -framerate 25 -video_size 1920x1080 \
    -i "$DISPLAY" -c:v libx264 -preset veryfast -tune zerolatency -bf 0 -b:v 2M -maxrate 2M -bufsize 2M \
    -f h264 /dev/null &
  ff=$!
  bench_pids+=($ff)
  sleep 2
  count() { sed -n 's/^frame=//p' "$bench_work/progress" | tail -1; }
  c0="$(bench_cpu "$ff")"; f0="$(count)"; t0="$(date +%s.%N)"
  sleep "$seconds"
  c1="$(bench_cpu "$ff")"; f1="$(count)"; t1="$(date +%s.%N)"
  kill "$ff"; wait "$ff" 2>/dev/null || true
  bench_pids=("${bench_pids[@]/$ff}")
  per="$(python3 -c 'import sys; c0,c1,f0,f1,t0,t1=map(float,sys.argv[1:]); print("%.3f" % ((c1-c0)*1000/(f1-f0)))' \
         "$c0" "$c1" "$f0" "$f1" "$t0" "$t1")"
  cores="$(python3 -c 'import sys; c0,c1,t0,t1=map(float,sys.argv[1:]); print("%.3f" % ((c1-c0)/(t1-t0)))' \
           "$c0" "$c1" "$t0" "$t1")"
  echo "capture round $round: FFmpeg $((f1 - f0)) frames, $cores cores, $per ms CPU per frame"
  theirs+=("$per")
  sleep 2
done
a="$(bench_median "${ours[@]}")"
b="$(bench_median "${theirs[@]}")"
python3 -c 'import sys; a,b=map(float,sys.argv[1:]); print("capture summary: Vellicor %.2f ms, FFmpeg %.2f ms CPU per frame (medians): %.2fx FFmpeg, target 0.8x" % (a, b, a/b))' "$a" "$b"
