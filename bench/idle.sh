#!/usr/bin/env bash
# Idle connections: 100, 1,000 and 10,000 TCP connections that never send
# a byte, opened at once against the DVRIP port (37777) and then the
# JSON-RPC port (5000), spread over loopback addresses (50 each, within
# what one address may hold without a login). For each: connections the
# program accepted per second, the resident memory each costs it, and how
# long a DVRIP login from another address takes while they are open.
#   bench/idle.sh [COUNTS...]        (default 100 1000 10000)
# VL_BENCH_PROGRAM measures another build (see lib.sh); VL_BENCH_PORTS
# chooses the ports ("37777 5000").
# Targets: accepting and serving cost the same at 10 and 10,000 idle
# connections (the rate at 10,000 within a small factor of the rate at
# 100), a few KB per idle connection, the login answered within a second.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_isolate "$@"
counts=(100 1000 10000)
[ $# -gt 0 ] && counts=("$@")
bench_make
bench_scratch
bench_screen 640x480
bench_program 1
for port in ${VL_BENCH_PORTS:-37777 5000}; do
  for n in "${counts[@]}"; do
    "$bench_build/bench/vl_bench_idle" --port "$port" --connections "$n" --pid "$bench_program_pid" \
      --login-port 37777 --user bench --password bench --wait 150
    sleep 2
  done
done | tee "$bench_work/idle.txt"
