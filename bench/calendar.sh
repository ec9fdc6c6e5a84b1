#!/usr/bin/env bash
# The program-stream reader's dating of packets that wait for the pictures
# (build-bench/bench/vl_bench_calendar): the CPU time of 200 steps back
# ahead of the pictures with 2,100 packets behind each, and the peak memory
# one call of a million waiting packets adds.
#   bench/calendar.sh [--benchmark_filter=REGEX]
# Target: the step backs cost about what the same packets cost without them
# (no walk over the waiting packets per packet); peak_mb about the input's
# size (input_mb), not a record per packet.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_make vl_bench_calendar
"$bench_build/bench/vl_bench_calendar" "$@"
