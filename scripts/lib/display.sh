# Sourced by the scripts that run tests: one virtual display for the tests
# that need a desktop (tests that need a special screen layout start their
# own). start_test_display exports DISPLAY and sets an EXIT trap that ends it.

xvfb_pid=""

start_test_display() {
  [ -z "${DISPLAY:-}" ] || return 0
  command -v Xvfb >/dev/null 2>&1 || return 0
  # Xvfb picks a free display number itself and writes it, with a newline,
  # once it accepts connections: no race with another run choosing the
  # same number, and no guess at how long a busy machine takes to start it.
  local number_file number
  number_file="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 600); do
    [ "$(wc -l <"$number_file")" -ge 1 ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  number="$(head -n 1 "$number_file")"
  rm -f "$number_file"
  if [ -n "$number" ]; then
    export DISPLAY=":$number"
  else
    echo "test: Xvfb did not start; tests of the shared display are skipped" >&2
  fi
  trap stop_test_display EXIT
}

# Xvfb may note a SIGTERM only at its next wake-up, minutes away when idle:
# after two seconds it is killed.
stop_test_display() {
  [ -n "$xvfb_pid" ] || return 0
  kill "$xvfb_pid" 2>/dev/null
  for _ in $(seq 1 20); do
    kill -0 "$xvfb_pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$xvfb_pid" 2>/dev/null
  return 0
}
