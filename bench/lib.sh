# Shared steps of the benchmark scripts (sourced, not run): the build in
# build-bench/ (RelWithDebInfo, as scripts/run builds the program, with the
# benchmarks), a private network namespace for the fixed ports, a virtual
# screen with moving content, the program in a scratch folder, and CPU
# readings of a process from /proc.
#
# CPU is the user and system time the kernel counts for the process
# measured (/proc/PID/stat), not wall-clock time: other load on the machine
# slows the rounds down but is not counted in them. It still varies from
# run to run on a busy machine; the scripts alternate and repeat rounds and
# report the median.
#
# VL_BENCH_PROGRAM names another Vellicor binary to measure (an older build,
# for a comparison); the load clients are still the ones of build-bench/.

bench_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench_build="${VELLICOR_BENCH_DIR:-$bench_root/build-bench}"
bench_work=""
bench_pids=()

bench_log() { echo "bench: $*" >&2; }

# Runs the calling script again inside a network namespace of its own when
# the system allows it, so that ports 5000 and 37777 of a running program
# are neither taken nor measured by mistake.
bench_isolate() {
  if [ -z "${VL_BENCH_ISOLATED:-}" ] && unshare -n true 2>/dev/null; then
    export VL_BENCH_ISOLATED=1
    exec unshare -n bash -c 'ip link set lo up && exec "$@"' bench "$0" "$@"
  fi
}

# Builds the targets given, or the program and every load client.
bench_make() {
  local targets=("$@")
  [ ${#targets[@]} -gt 0 ] || targets=(Vellicor vl_bench_rpc_load vl_bench_live_viewers vl_bench_idle vl_bench_zvav
    vl_bench_scan vl_bench_calendar)
  "$bench_root/scripts/setup" >&2 || { bench_log "setup failed"; exit 1; }
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="$bench_root" CCACHE_NOHASHDIR=1
  fi
  if [ ! -f "$bench_build/build.ninja" ]; then
    cmake -S "$bench_root" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLICOR_BENCH=ON \
      -DVELLICOR_TESTS=OFF -DVELLICOR_SANITIZE=OFF "${launcher[@]}" >&2 || exit 1
  fi
  cmake --build "$bench_build" -j "${VELLICOR_JOBS:-$(nproc)}" --target "${targets[@]}" >&2 ||
    { bench_log "build failed"; exit 1; }
}

bench_cleanup() {
  local i
  for ((i = ${#bench_pids[@]} - 1; i >= 0; i--)); do
    kill "${bench_pids[$i]}" 2>/dev/null || true
  done
  for ((i = ${#bench_pids[@]} - 1; i >= 0; i--)); do
    wait "${bench_pids[$i]}" 2>/dev/null || true
  done
  [ -n "$bench_work" ] && rm -rf "$bench_work"
  return 0
}

bench_scratch() {
  bench_work="$(mktemp -d /tmp/vl-bench.XXXXXX)"
  trap bench_cleanup EXIT
}

# A virtual screen of the given size ("1920x1080"); exports DISPLAY.
bench_screen() {
  local fifo="$bench_work/xvfb.fifo" number=""
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  bench_pids+=($!)
  read -r -t 30 number <"$fifo" || true
  [ -n "$number" ] || { bench_log "Xvfb did not start"; exit 1; }
  export DISPLAY=":$number"
}

# Moving content over the whole screen, at 25 pictures per second, drawn
# last so that it lies on top of every other window.
bench_motion() {
  ffmpeg -v error -nostdin -re -stream_loop -1 -f lavfi -i "testsrc2=size=$1:rate=25" -pix_fmt yuv420p \
    -f sdl2 -window_borderless 1 -window_x 0 -window_y 0 -window_size "$1" motion >/dev/null 2>&1 &
  bench_pids+=($!)
  sleep 2
}

# The program in its own folder: one capture task of the whole screen at
# `rate` pictures per second, the account bench/bench, DVRIP on 37777.
bench_program() {
  local rate="$1" dir="$bench_work/device"
  # One program at a time on this machine, as the end-to-end tests take it:
  # a second one only shows its single-instance warning.
  exec {bench_lock}>/tmp/vellicor-e2e.lock
  flock "$bench_lock"
  mkdir -p "$dir"
  cp "${VL_BENCH_PROGRAM:-$bench_build/app/Vellicor}" "$dir/Vellicor"
  # The stored password: each byte XORed with its position ("bench").
  python3 - "$dir" "$rate" <<'EOF'
import json, sys
d, rate = sys.argv[1], int(sys.argv[2])
stored = "".join(chr(ord(c) ^ i) for i, c in enumerate("bench"))
tables = {"Service": {"Name": "bench", "Password": stored},
          "DVRIP": {"TCPPort": 37777, "UDPPort": 37778, "MaxConnections": 128},
          "DevVideoIn": [{"Enable": True, "Screen": 0, "Framerate": rate}]}
json.dump(tables, open(d + "/config1", "w"), indent=1)
open(d + "/ProductDefinition.ini", "w").write("[InputChannel]\r\nMaxLocalChannel=1\r\nMaxNetChannel=0\r\n")
EOF
  (cd "$dir" && exec ./Vellicor >"$dir/out.log" 2>&1) &
  bench_program_pid=$!
  bench_pids+=($bench_program_pid)
  local i
  for i in $(seq 1 300); do
    if python3 -c 'import socket,sys; s=socket.create_connection(("127.0.0.1",int(sys.argv[1])),1)' 37777 2>/dev/null &&
       python3 -c 'import socket,sys; s=socket.create_connection(("127.0.0.1",int(sys.argv[1])),1)' 5000 2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  bench_log "the program did not open its ports"; exit 1
}

# CPU seconds (user + system) of a process so far.
bench_cpu() {
  python3 - "$1" <<'EOF'
import os, sys
with open("/proc/%s/stat" % sys.argv[1]) as f:
    fields = f.read().rsplit(")", 1)[1].split()
print((int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK"))
EOF
}

# The median of the numbers given.
bench_median() {
  python3 -c 'import statistics,sys; print("%.3f" % statistics.median(float(x) for x in sys.argv[1:]))' "$@"
}

# key=value out of a result line.
bench_field() {
  echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"
}
