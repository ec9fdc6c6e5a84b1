#!/usr/bin/env bash
# JSON-RPC requests per second: 1, 4 and 16 clients, each logged in and
# sending "configManager.getConfig" one request after the other, against
# the program built in build-bench/; with the server's CPU per request.
#   bench/rpc.sh [SECONDS]        (default 10 seconds per client count)
# Target: at least 20,000 requests per second with 16 clients.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_isolate "$@"
seconds="${1:-10}"
bench_make
bench_scratch
bench_screen 640x480
bench_program 25
for clients in 1 4 16; do
  line="$("$bench_build/bench/vl_bench_rpc_load" --port 5000 --clients "$clients" --seconds "$seconds" \
          --user bench --password bench --pid "$bench_program_pid")"
  echo "$line"
done | tee "$bench_work/rpc.txt"
rps16="$(bench_field "$(grep 'clients=16 ' "$bench_work/rpc.txt")" requests_per_s)"
python3 -c 'import sys; r=float(sys.argv[1]); print("rpc summary: 16 clients %.0f requests/s, %.2fx the target of 20000" % (r, r/20000))' "$rps16"
