#!/usr/bin/env bash
# Where the toolbox's private memory (USS) goes while idle: zent-shell with every module, its icon
# docked in a tray (so the panel stays hidden), on a private X server and session bus. Measured
# twice: after start-up settled, and after the panel was opened and closed once. Several build
# folders run one after another in the same call, so an old build and a new one are compared side
# by side: the shell per kind of mapping (heap, thread stacks, code, constant and relocated data,
# fonts, ...), the backends per kind and one by one, the whole toolbox, and the shell's largest
# mappings. Run as root, a page counts as private when no other process of the toolbox maps it
# (bench/idle/private-pages.py): the figure the toolbox would have alone on the machine.
#   bench/idle/shell-memory.sh [build dir]...   (default build/release; each holds bin/ and lib/)
# SETTLE (seconds, default 15) is the wait before the first two measurements; a third one follows
# after the panel stayed closed LONG seconds more (default 70). Also timed: from the request to
# open the panel to the panel shown, the first time and after each of the two later measurements.
# TRAY picks the tray that takes the icons: xembed (default; the freedesktop tray of X11 panels)
# or sni (a StatusNotifierItem watcher and host on the session bus, as KDE's panel and GNOME's
# AppIndicator extension are; the shell then hands each picture over D-Bus). TRAFFIC=1 runs each build in
# a network namespace of its own with network traffic that changes every second
# (bench/idle/traffic.py), so the system monitor's tray text changes after every sample as on a
# desktop in use; without it the text stays "↓0B ↑0B" and the shell skips redrawing it (run as
# root, each build has a network namespace of its own either way).
set -euo pipefail
cd "$(dirname "$0")/../.."
[ $# -gt 0 ] || set -- build/release
settle="${SETTLE:-15}"
long="${LONG:-70}"
tray="${TRAY:-xembed}"
traffic="${TRAFFIC:-0}"
case "$tray" in xembed|sni) ;; *) echo "shell-memory: TRAY is xembed or sni" >&2; exit 1;; esac
for build in "$@"; do
  [ -x "$build/bin/zent-shell" ] || { echo "shell-memory: no $build/bin/zent-shell (build it first)" >&2; exit 1; }
done

# A file just built counts as written (Private_Dirty) until its pages reach the disk.
sync
work="$(mktemp -d)"
# A document portal the session started may have mounted itself in a runtime folder.
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true
      for doc in "$work"/*/run/doc; do fusermount3 -u "$doc" 2>/dev/null || fusermount -u "$doc" 2>/dev/null || true; done
      rm -rf "$work" 2>/dev/null || true' EXIT
# The shell shows its panel when no tray takes its icon: the tests' tray host takes it.
c++ -O1 Shell/App/Tests/TrayHostProbe.cpp $(pkg-config --cflags --libs x11) -o "$work/tray-host"
if [ "$tray" = sni ]; then
  "$(pkg-config --variable=libexecdir Qt6Core)/moc" bench/idle/StatusNotifierHost.cpp -o "$work/StatusNotifierHost.moc"
  c++ -O1 -fPIC -I"$work" bench/idle/StatusNotifierHost.cpp $(pkg-config --cflags --libs Qt6DBus) -o "$work/status-notifier-host"
fi
# A network namespace of its own where it can have one (root): the monitor's text then changes
# only with the bench's own traffic, not with whatever the machine downloads meanwhile.
isolated=()
if unshare --net true 2>/dev/null; then isolated=(unshare --net); fi
[ "$traffic" = 1 ] && [ ${#isolated[@]} -eq 0 ] && { echo "shell-memory: TRAFFIC=1 needs root (a network namespace)" >&2; exit 1; }

run_one() {  # build label: measures one build, under its own X server and bus
  local build="$1" label="$2"
  HOME="$work/$label/home" XDG_CONFIG_HOME="$work/$label/config" XDG_DATA_HOME="$work/$label/data" \
  XDG_CACHE_HOME="$work/$label/cache" XDG_RUNTIME_DIR="$work/$label/run" LD_LIBRARY_PATH="$build/lib" \
  "${isolated[@]}" xvfb-run -a -s "-screen 0 1366x768x24 -nolisten tcp" dbus-run-session -- bash -c '
    set -eu
    work="$1" build="$2" label="$3" modules="$4" settle="$5" long="$6" tray="$7" traffic="$8"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    trap "kill \$(jobs -p) 2>/dev/null || true" EXIT
    openbox >/dev/null 2>&1 &
    if [ "$traffic" = 1 ]; then
      python3 bench/idle/traffic.py >/dev/null 2>&1 &
      for _ in $(seq 100); do ip link show eth1 >/dev/null 2>&1 && break; sleep 0.1; done
    fi
    if [ "$tray" = sni ]; then
      # The shell looks for the watcher once, when it makes its tray.
      "$work/status-notifier-host" 2>"$work/$label.sni" &
      host=$!
      for _ in $(seq 100); do grep -q watching "$work/$label.sni" && break; sleep 0.1; done
    else
      "$work/tray-host" 1100 0 grey 2>/dev/null &
    fi
    "$build/bin/zent-shell" --modules "$modules" --hidden >"$work/$label.log" 2>&1 &
    shell=$!
    for _ in $(seq 150); do [ "$(pgrep -P "$shell" | wc -l)" -ge 10 ] && break; sleep 0.2; done
    [ "$(pgrep -P "$shell" | wc -l)" -ge 10 ] || { echo "shell-memory: $label: the backends did not start" >&2; exit 1; }
    # The X server holds the shell'"'"'s shared pictures: their pages are no one'"'"'s own.
    measure() { python3 bench/idle/private-pages.py "$1" "$shell" $(pgrep -P "$shell") -- $(pgrep -f "^Xvfb $DISPLAY "); }
    # Opens the panel as the desktop does (a second start hands "raise" to the running shell),
    # adds to $label.opens the milliseconds until it shows, and closes it again.
    open_and_close() {
      local start panel="" shown
      start=$(date +%s%N)
      "$build/bin/zent-shell" --modules "$modules" >/dev/null 2>&1 &
      while [ -z "$panel" ]; do
        panel="$(xdotool search --onlyvisible --name "^Zent$" 2>/dev/null | head -n 1)" || true
        [ $(( $(date +%s%N) - start )) -lt 30000000000 ] || { echo "shell-memory: $label: the panel did not open" >&2; exit 1; }
      done
      shown=$(( ($(date +%s%N) - start) / 1000000 ))
      wait $!
      echo -n "$shown " >>"$work/$label.opens"
      sleep 2
      xdotool windowactivate --sync "$panel" key --clearmodifiers alt+F4
      for _ in $(seq 150); do
        xdotool search --onlyvisible --name "^Zent$" >/dev/null 2>&1 || break; sleep 0.2
      done
    }
    sleep "$settle"
    measure "$work/$label.started.json"
    open_and_close
    sleep "$settle"
    measure "$work/$label.reopened.json"
    # Shown again after the idle release: what giving back costs the next opening.
    open_and_close
    # Closed for longer, the shell gives back its fonts too.
    sleep "$long"
    measure "$work/$label.closed.json"
    open_and_close
    if [ "$tray" = sni ]; then kill "$host"; wait "$host" 2>/dev/null || true; fi
    kill "$shell"; wait "$shell" 2>/dev/null || true
  ' _ "$work" "$(realpath "$build")" "$label" "$PWD/Modules" "$settle" "$long" "$tray" "$traffic"
}

labels=()
i=0
for build in "$@"; do
  i=$((i + 1)); label="b$i"; labels+=("$label")
  run_one "$build" "$label"
done

echo "tray: $tray, network traffic: $([ "$traffic" = 1 ] && echo changing || echo none)"
python3 - "$work" "$@" <<'PY'
import collections, json, os, sys
work, builds = sys.argv[1], sys.argv[2:]
labels = [f'b{i + 1}' for i in range(len(builds))]
mib = lambda b: b / 2**20
def row(title, values, fmt='{:>24.2f}'):
    print(f'{title:<38}' + ''.join(fmt.format(v) for v in values))
for stage, title in (('started', 'after start-up, panel never shown'),
                     ('reopened', 'after the panel was opened and closed once'),
                     ('closed', 'after it was shown again and stayed closed a minute')):
    data = [json.load(open(f'{work}/{l}.{stage}.json')) for l in labels]
    if not all(d['exact'] for d in data):
        print('(not root: pages shared with programs beside the bench are left out of each figure)')
    shells = [d['processes'][0] for d in data]
    backends = [d['processes'][1:] for d in data]
    print(f'USS as if alone (MiB), {title}')
    print(f'{"":<38}' + ''.join(f'{b[-22:]:>24}' for b in builds))
    print('zent-shell')
    kinds = sorted({k for s in shells for k in s['kinds']}, key=lambda k: -shells[0]['kinds'].get(k, 0))
    for k in kinds:
        row(f'  {k}', [mib(s['kinds'].get(k, 0)) for s in shells])
    row('  total', [mib(sum(s['kinds'].values())) for s in shells])
    row('  threads', [s['threads'] for s in shells], '{:>24}')
    totals = [collections.Counter() for _ in data]
    for t, procs in zip(totals, backends):
        for p in procs: t.update(p['kinds'])
    print(f'backends ({", ".join(str(len(b)) for b in backends)})')
    for k in sorted({k for t in totals for k in t}, key=lambda k: -totals[0].get(k, 0)):
        row(f'  {k}', [mib(t.get(k, 0)) for t in totals])
    print('  one by one')
    for name in sorted({p['name'] for procs in backends for p in procs}):
        row(f'    {name}', [mib(sum(next((p['kinds'] for p in procs if p['name'] == name), {}).values())) for procs in backends])
    row('  total', [mib(sum(t.values())) for t in totals])
    row('whole toolbox', [mib(sum(s['kinds'].values()) + sum(t.values())) for s, t in zip(shells, totals)])
    for b, s in zip(builds, shells):
        print(f'  largest in the shell, {b}: ' + ', '.join(f'{name} {mib(size):.1f}' for name, size in s['mappings'][:8]))
    print()
for b, label in zip(builds, labels):
    first, again, late = open(f'{work}/{label}.opens').read().split()
    print(f'panel shown (ms), {b}: first {first}, after the second measurement {again}, after the third {late}')
    if os.path.exists(f'{work}/{label}.sni'):
        print(f'  {open(f"{work}/{label}.sni").read().splitlines()[-1]} (by the tray host)')
PY
