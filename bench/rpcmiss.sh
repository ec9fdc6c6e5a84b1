#!/usr/bin/env bash
# The cost of a JSON-RPC request that names a service nobody offers, each
# against a control request of the same shape: "system.zz" before login
# against "global.zz", and "nosuch.zz" after login against
# "magicBox.nosuch". The server's CPU per request over REQUESTS requests
# sent at once on one connection; the cases alternate, and each reports the
# median of its rounds. The program is the one built in build-bench/ (or
# VL_BENCH_PROGRAM).
#   bench/rpcmiss.sh [ROUNDS] [REQUESTS]     (default 5 rounds of 20000)
# Target: each case within noise of its control.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_isolate "$@"
rounds="${1:-5}"
requests="${2:-20000}"
bench_make Vellicor vl_bench_rpc_load
bench_scratch
bench_screen 640x480
bench_program 25
cases=("system.zz 0" "global.zz 0" "nosuch.zz 1" "magicBox.nosuch 1")
declare -A got
for ((r = 0; r < rounds; r++)); do
  for c in "${cases[@]}"; do
    read -r method login <<<"$c"
    line="$("$bench_build/bench/vl_bench_rpc_load" --port 5000 --clients 1 --method "$method" --login "$login" \
            --requests "$requests" --user bench --password bench --pid "$bench_program_pid")"
    got["$c"]+=" $(bench_field "$line" server_cpu_us_per_request)"
  done
done
for c in "${cases[@]}"; do
  read -r method login <<<"$c"
  # shellcheck disable=SC2086
  echo "rpcmiss method=$method login=$login server_cpu_us_per_request=$(bench_median ${got[$c]}) rounds=[${got[$c]# }]"
done | tee "$bench_work/rpcmiss.txt"
