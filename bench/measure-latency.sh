#!/bin/bash
# Typing beside the native editors installed here (Kate, Geany), all in one
# run: for each program and case, the program is started through
# measure-app (window, idle, memory), then key-latency types KEYS keys and
# as many BackSpaces into it and watches the screen until each shows, and
# counts the processor time of the program's whole process tree. Cases: one
# small file, a 10 MB file of 200,000 lines (its first line), one file of
# 24 KB, and ten such files, each shown once before the typing. The medians
# of ROUNDS rounds are printed as the goal table, with each figure over
# Kate's where the goal is a ratio.
#
#   bench/measure-latency.sh [BUILD_DIR]     (ROUNDS=3 KEYS=50 by default)
#
# Starts its own Xvfb (key-latency reads the screen from its -fbdir file).
# Needs xvfb-run, xdotool, libx11-dev and libxtst-dev (key-latency is built
# on first use). The machine's load is printed with every figure: other work
# on the machine makes every time longer, ours and the peers' alike, which
# is why the goals compare programs measured in the same run.
set -u
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build=$(cd "${1:-$repo/build}" 2>/dev/null && pwd) || { echo "no build folder: ${1:-$repo/build}" >&2; exit 2; }
. "$here/under-xvfb.sh"

rounds=${ROUNDS:-3}
keys=${KEYS:-50}
warmup=${WARMUP:-10}

work=$(mktemp -d /tmp/latency-XXXXXX)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'EOF'
import os, sys
d = sys.argv[1]
def js(lines):
    return "".join(f"function f{i}(a, b) {{ return a * {i % 97} + b; }} // line {i:07d}   \n" for i in range(lines))
open(os.path.join(d, "small.js"), "w").write(js(40))
open(os.path.join(d, "big.js"), "w").write(js(200000))
os.mkdir(os.path.join(d, "one"))
os.mkdir(os.path.join(d, "ten"))
body = js(400)[:24 * 1024]
open(os.path.join(d, "one", "part.js"), "w").write(body)
for n in range(10):
    open(os.path.join(d, "ten", f"part{n}.js"), "w").write(body)
EOF

# name|command; the window is found by the file's name (Kate's plain X
# window name stops at the dash before "Kate").
programs=("zarnik-edit|$build/zarnik-edit")
command -v kate >/dev/null && programs+=("kate|kate")
command -v geany >/dev/null && programs+=("geany|geany")
# label|files|window pattern
cases=("small|$work/small.js|small\\.js"
       "10 MB|$work/big.js|big\\.js"
       "24 KB|$work/one/part.js|part\\.js"
       "10 x 24 KB|$(ls "$work"/ten/*.js | tr '\n' ' ')|part[0-9]\\.js")

# Waits (at most 30 s) until the process tree of $1 has been quiet for two
# seconds, quiet as measure-app counts it: at most one clock tick in each
# half second. Some seconds after the documents were shown the engine
# collects the heap their pages share.
quiet() {
  python3 - "$tools/measure-app" "$1" <<'EOF'
import importlib.machinery, importlib.util, sys, time
loader = importlib.machinery.SourceFileLoader('measure_app', sys.argv[1])
spec = importlib.util.spec_from_loader('measure_app', loader)
m = importlib.util.module_from_spec(spec); loader.exec_module(m)
pid, last, calm, t0 = int(sys.argv[2]), -1, 0, time.monotonic()
while time.monotonic() - t0 < 30 and calm < 4:
    pids, _ = m.tree(pid); c = m.cpu(pids)
    calm = calm + 1 if last >= 0 and c - last <= 1 else 0
    last = c; time.sleep(0.5)
EOF
}

load() { cut -d' ' -f1 /proc/loadavg; }

results="$work/results"
: >"$results"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 1; r <= rounds; r++)); do
  for c in "${cases[@]}"; do
    IFS='|' read -r label files pattern <<<"$c"
    for p in "${programs[@]}"; do
      IFS='|' read -r name cmd <<<"$p"
      if [ "$name" = geany ] && [ "$label" = "10 MB" ] && [ -z "${GEANY_BIG:-}" ]; then
        continue # no window within a minute in earlier runs; GEANY_BIG=1 tries
      fi
      # shellcheck disable=SC2086
      start=$(MEASURE_KEEP=1 "$tools/measure-app" "$pattern" -- $cmd $files 2>&1)
      line=$(grep -E '^[^ ]+: window' <<<"$start" | tail -1)
      pid=$(sed -n 's/^pid \([0-9]*\)$/\1/p' <<<"$start" | tail -1)
      shown=
      if [ -n "$pid" ] && [[ "$line" != *"window None"* ]]; then
        if [ "$label" = "10 x 24 KB" ]; then
          # Every document shown once, round to the first again.
          win=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | tail -1)
          [ -n "$win" ] && xdotool windowfocus --sync "$win" 2>/dev/null
          for _ in $(seq 1 10); do xdotool key ctrl+Next; sleep 1; done
          sleep 3
          quiet "$pid"
          shown=$(uniq_of "$pid")
        fi
        typed=$("$tools/key-latency" --fb "$fb" --pid "$pid" -n "$keys" --warmup "$warmup" "$pattern" 2>&1)
      else
        typed="no window"
      fi
      [ -n "$pid" ] && kill -9 -- "-$pid" 2>/dev/null
      sleep 1
      flat=$(tr '\n' ' ' <<<"$typed")
      echo "round $r, $label, $name (load $(load)): $line | shown ${shown:-} | $flat" | sed 's/  */ /g'
      echo "$label|$name|$(load)|$line|${shown:-}|$flat" >>"$results"
    done
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$results" <<'EOF'
import re, sys, statistics as st
rows = {}
for l in open(sys.argv[1]):
    case, name, load, start, shown, typed = l.rstrip('\n').split('|', 5)
    r = {'load': float(load)}
    m = re.search(r'uniq (\d+) MB', start)
    if m: r['uniq'] = float(m.group(1))
    if shown.strip().isdigit(): r['shown'] = float(shown)
    m = re.search(r"typed '[^']*'\s+min \S+\s+median (\S+)\s+p95 (\S+)", typed)
    if m: r['typed'], r['typed95'] = float(m.group(1)), float(m.group(2))
    m = re.search(r'BackSpace\s+min \S+\s+median (\S+)\s+p95 (\S+)', typed)
    if m: r['bs'], r['bs95'] = float(m.group(1)), float(m.group(2))
    m = re.search(r'used (\S+) ms per key', typed)
    if m: r['cpu'] = float(m.group(1))
    rows.setdefault(case, {}).setdefault(name, []).append(r)

def med(case, name, key):
    v = [r[key] for r in rows.get(case, {}).get(name, []) if key in r]
    return st.median(v) if v else None

def fmt(v, unit=''):
    return '-' if v is None else f'{v:.1f}{unit}'

names = ['zarnik-edit', 'kate', 'geany']
print()
print('medians of the rounds (load: median load average while measured)')
print(f"{'case':12} {'program':12} {'typed ms':>9} {'p95':>6} {'BackSp ms':>10} {'p95':>6} {'cpu ms/key':>11} "
      f"{'uniq MB':>8} {'load':>5}")
for case in rows:
    for name in names:
        if name not in rows[case]:
            continue
        g = lambda k: med(case, name, k)
        print(f"{case:12} {name:12} {fmt(g('typed')):>9} {fmt(g('typed95')):>6} {fmt(g('bs')):>10} "
              f"{fmt(g('bs95')):>6} {fmt(g('cpu')):>11} {fmt(g('uniq')):>8} {fmt(g('load')):>5}")

def ratio(a, b):
    return None if a is None or not b else a / b

Z, K = 'zarnik-edit', 'kate'
print()
print('goal table (ours, Kate, ours over Kate)')
def line(what, ours, kate, goal, met):
    r = ratio(ours, kate)
    verdict = '?' if met is None else ('met' if met else 'not met')
    print(f"  {what:44} {fmt(ours):>7} {fmt(kate):>7} {('-' if r is None else f'{r:.2f}x'):>7}  {goal}: {verdict}")
for case in ('small', '10 MB'):
    t, t95, k = med(case, Z, 'typed'), med(case, Z, 'typed95'), med(case, K, 'typed')
    met = None if t is None or t95 is None or k is None else (t <= 2 * k and t95 <= 17)
    line(f'typed key to screen, {case} (median ms)', t, k, '<= 2 x Kate, p95 <= 17', met)
    floor = None if t is None or t95 is None else (t <= 17 and t95 <= 25)
    line(f'  (p95: {fmt(t95)} ms)  no wait for a frame', t, None, 'median <= 17, p95 <= 25', floor)
b = med('small', Z, 'bs')
line('BackSpace to screen, small (median ms)', b, med('small', K, 'bs'), '<= 10 ms', None if b is None else b <= 10)
for case in ('small', '10 MB', '24 KB', '10 x 24 KB'):
    c, k = med(case, Z, 'cpu'), med(case, K, 'cpu')
    line(f'CPU per key, {case} (ms)', c, k, '<= 2 x Kate', None if c is None or k is None else c <= 2 * k)
for key, what in (('typed', 'typed key'), ('bs', 'BackSpace'), ('cpu', 'CPU per key')):
    one, ten = med('24 KB', Z, key), med('10 x 24 KB', Z, key)
    r = ratio(ten, one)
    print(f"  {what + ', 10 x 24 KB over one 24 KB':44} {fmt(ten):>7} {fmt(one):>7} "
          f"{('-' if r is None else f'{r:.2f}x'):>7}  within 10 %: "
          f"{'?' if r is None else ('met' if r <= 1.10 else 'not met')}")
u = med('small', Z, 'uniq')
line('memory, one small file (uniq MB)', u, med('small', K, 'uniq'), '<= 180 MB', None if u is None else u <= 180)
for name in names:
    one, shown = med('10 x 24 KB', name, 'uniq'), med('10 x 24 KB', name, 'shown')
    if one is not None and shown is not None:
        each = (shown - one) / 9
        goal = ('<= 4 MB: ' + ('met' if each <= 4 else 'not met')) if name == Z else ''
        print(f"  {'each further document shown (MB), ' + name:44} {each:7.1f}   ({one:.0f} -> {shown:.0f} MB)  {goal}")
EOF
