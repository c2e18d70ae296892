# Sourced by the idle benches: the whole toolbox of one build on a private X server and session
# bus, its panel closed as a user would close it. Sets $work (a scratch folder, removed on exit)
# and $shell (the shell's process id).
#   start_toolbox BUILD NAME   (NAME starts the messages)
start_toolbox() {
  local build="$1" me="$2"
  work="$(mktemp -d)"
  shell="" server=""
  # The shell too: dbus-run-session leaves it behind when xvfb-run ends. A document portal the
  # session started may have mounted itself in the runtime folder.
  # The X server too: xvfb-run stops it only when it ends on its own, not when it is killed.
  trap 'kill $shell 2>/dev/null || true; [ -z "$server" ] || pkill -P "$server" 2>/dev/null || true
        kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true
        fusermount3 -u "$work/run/doc" 2>/dev/null || fusermount -u "$work/run/doc" 2>/dev/null || true
        rm -rf "$work" 2>/dev/null || true' EXIT
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
         XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

  # Without a tray host the shell opens its panel after 2 s, so a window manager runs and the
  # panel is closed as a user would close it: what is measured is the toolbox with its panel hidden.
  xvfb-run -a -s "-screen 0 1366x768x24 -nolisten tcp" bash -c '
    openbox >/dev/null 2>&1 &
    dbus-run-session -- "$0" --modules "$1" --hidden &
    for _ in $(seq 150); do
      panel="$(xdotool search --onlyvisible --name "^Zent$" 2>/dev/null | head -n 1)"
      [ -n "$panel" ] && { xdotool windowactivate --sync "$panel" key --clearmodifiers alt+F4; break; }
      sleep 0.2
    done
    wait' "$build/bin/zent-shell" "$PWD/Modules" >"$work/shell.log" 2>&1 &
  server=$!

  for _ in $(seq 100); do
    # Our own shell: another checkout's bench may run beside this one.
    shell="$(pgrep -n -f "$build/bin/zent-shell --modules $PWD/Modules" || true)"
    [ -n "$shell" ] && [ "$(pgrep -P "$shell" | wc -l)" -ge 10 ] && break
    sleep 0.2
  done
  [ -n "$shell" ] || { echo "$me: the shell did not start" >&2; cat "$work/shell.log" >&2; exit 1; }
}
