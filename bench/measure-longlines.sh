#!/bin/bash
# Long lines: the goal table of one run, for this program and, where they can
# be driven the same way, Kate and Geany. Fixtures (made here): a 2.4 MB line
# (five copies of the minified ace.js with its line breaks removed), a 150 KB
# line of CSS (five copies of ace.css likewise), a 20 MB one-line JSON and a
# 10 MB file of 200,000 lines. For each program and round:
#   - memory (measure-app's uniq) open and idle, on the 10 MB file and on the
#     2.4 MB line, and again on the line 3 s and 20 s after 200 keys typed at
#     its start;
#   - Ctrl+End from the line's start: until the screen settles, and whether
#     text stays drawn (the share of dark pixels among those that changed,
#     after over before: near 0 when the text area goes blank);
#   - key to screen (key-latency) at the line's start, middle and end, with
#     the CPU per key; the middle is reached with Go to Line's column, which
#     only this program has;
#   - Ctrl+S right after typing "xyz" at the end: until the file on disk holds
#     exactly the text typed, five times.
# Then, for this program only: the 20 MB JSON (open, Page Down, type, save)
# and Find All over the long lines (bench_findall). Medians of ROUNDS rounds
# are printed as the goal table, with the load of the machine beside them.
#
#   bench/measure-longlines.sh [BUILD_DIR]   (ROUNDS=3 KEYS=50 by default;
#                                             PEERS=0 leaves Kate and Geany out)
#
# Starts its own Xvfb. Needs xvfb-run and xdotool; key-latency needs
# libx11-dev and libxtst-dev (built on first use). Geany is left out of the
# 10 MB file unless GEANY_BIG=1 (no window within a minute in earlier runs).
set -u
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build=$(cd "${1:-$repo/build}" 2>/dev/null && pwd) || { echo "no build folder: ${1:-$repo/build}" >&2; exit 2; }
. "$here/under-xvfb.sh"

rounds=${ROUNDS:-3}
keys=${KEYS:-50}
watch="$here/screen-watch.py"

work=$(mktemp -d /tmp/longlines-XXXXXX)
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$repo/page/node_modules/ace-builds" <<'EOF'
import json, os, sys
d, ace = sys.argv[1:3]
def one_line(path, copies):
    text = open(path, encoding='utf-8').read().replace('\r', '').replace('\n', '')
    return text * copies
open(os.path.join(d, 'long.js'), 'w', encoding='utf-8', newline='').write(
    one_line(os.path.join(ace, 'src-min-noconflict/ace.js'), 5))
open(os.path.join(d, 'long.css'), 'w', encoding='utf-8', newline='').write(
    one_line(os.path.join(ace, 'css/ace.css'), 5))
# JSON as an API hands it out: records with names, numbers, lists and nesting.
records, size, i = [], 0, 0
while size < 20 * 1024 * 1024:
    r = {'id': i, 'name': f'item {i:07d}', 'price': round(i * 0.37 % 1000, 2), 'tags': ['alpha', 'beta', str(i % 97)],
         'owner': {'login': f'user{i % 5000}', 'active': i % 3 != 0, 'score': i % 1013}, 'note': None}
    s = json.dumps(r, separators=(',', ':'))
    records.append(s)
    size += len(s) + 1
    i += 1
open(os.path.join(d, 'big.json'), 'w').write('[' + ','.join(records) + ']')
open(os.path.join(d, 'big.js'), 'w').write(''.join(
    f"function f{i}(a, b) {{ return a * {i % 97} + b; }} // line {i:07d}   \n" for i in range(200000)))
EOF
line_length=$(stat -c %s "$work/long.js")

programs=("zarnik-edit|$build/zarnik-edit")
if [ "${PEERS:-1}" != 0 ]; then
  command -v kate >/dev/null && programs+=("kate|kate")
  command -v geany >/dev/null && programs+=("geany|geany")
fi

load() { cut -d' ' -f1 /proc/loadavg; }

# Types "xyz" at the caret (the end of the line) and presses Ctrl+S at once,
# TRIES times; prints the milliseconds from Ctrl+S until the file held
# exactly the text expected, or "failed" after 20 s.
save_test() {
  python3 - "$1" "$2" "$3" <<'EOF'
import os, subprocess, sys, time
path, pattern, tries = sys.argv[1], sys.argv[2], int(sys.argv[3])
wid = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', pattern],
                     capture_output=True, text=True).stdout.split()
if not wid:
    print('save: no window'); sys.exit()
subprocess.run(['xdotool', 'windowfocus', '--sync', wid[-1]])
expected = open(path, 'rb').read()
out = []
for _ in range(tries):
    expected += b'xyz'
    subprocess.run(['xdotool', 'type', '--delay', '20', 'xyz'])
    t0 = time.monotonic()
    subprocess.run(['xdotool', 'key', 'ctrl+s'])
    done = None
    while time.monotonic() - t0 < 20:
        try:
            if os.path.getsize(path) == len(expected) and open(path, 'rb').read() == expected:
                done = time.monotonic() - t0
                break
        except OSError:
            pass
        time.sleep(0.005)
    out.append('failed' if done is None else f'{1000 * done:.0f}')
    if done is None:
        subprocess.run(['xdotool', 'key', 'Escape'])
        expected = open(path, 'rb').read()
    time.sleep(1)
print('save ms: ' + ' '.join(out))
EOF
}

# Go to Line (Ctrl+G) with line 1 and a column: the line's middle.
go_to_column() {
  xdotool key ctrl+g; sleep 1.5
  xdotool type 1; xdotool key Tab; xdotool type "$1"; xdotool key Return
  sleep 2
}

results="$work/results"
: >"$results"
note() { echo "$*" | sed 's/  */ /g'; echo "$*" >>"$results"; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 1; r <= rounds; r++)); do
  for p in "${programs[@]}"; do
    IFS='|' read -r name cmd <<<"$p"
    if [ "$name" != geany ] || [ -n "${GEANY_BIG:-}" ]; then # no window within a minute before
      big=$("$tools/measure-app" 'big\.js' -- $cmd "$work/big.js" 2>&1 | grep -E '^[^ ]+: window' | tail -1)
      note "$r|$name|big|$(load)|$big"
    fi

    mkdir -p "$work/run" && cp "$work/long.js" "$work/run/long.js"
    start=$(MEASURE_KEEP=1 "$tools/measure-app" 'long\.js' -- $cmd "$work/run/long.js" 2>&1)
    line=$(grep -E '^[^ ]+: window' <<<"$start" | tail -1)
    pid=$(sed -n 's/^pid \([0-9]*\)$/\1/p' <<<"$start" | tail -1)
    note "$r|$name|open|$(load)|$line"
    if [ -z "$pid" ] || [[ "$line" == *"window None"* ]]; then
      [ -n "$pid" ] && kill -9 -- "-$pid" 2>/dev/null
      continue
    fi
    python3 "$watch" "$fb" 'long\.js' ctrl+Home >/dev/null
    note "$r|$name|ctrl-end|$(load)|$(python3 "$watch" "$fb" 'long\.js' ctrl+End)"
    if [ "$name" = kate ]; then # Kate opens the line read-only: no key shows
      note "$r|$name|read-only|$(load)|opens it read-only"
      kill -9 -- "-$pid" 2>/dev/null
      sleep 1
      continue
    fi
    typed=$("$tools/key-latency" --fb "$fb" --pid "$pid" --timeout 3000 -n 90 --warmup 10 'long\.js' 2>&1 | tr '\n' ' ') # 200 keys
    note "$r|$name|start|$(load)|$typed"
    sleep 3
    note "$r|$name|after-typing|$(load)|uniq $(uniq_of "$pid") MB"
    sleep 17 # the script engine's garbage of the copies typed, collected once idle
    note "$r|$name|after-typing-settled|$(load)|uniq $(uniq_of "$pid") MB"
    if [ "$name" = zarnik-edit ]; then
      go_to_column $((line_length / 2))
      typed=$("$tools/key-latency" --fb "$fb" --pid "$pid" --timeout 3000 --no-home -n "$keys" --warmup 5 'long\.js' 2>&1 | tr '\n' ' ')
      note "$r|$name|middle|$(load)|$typed"
    fi
    xdotool key ctrl+End; sleep 2
    typed=$("$tools/key-latency" --fb "$fb" --pid "$pid" --timeout 3000 --no-home -n "$keys" --warmup 5 'long\.js' 2>&1 | tr '\n' ' ')
    note "$r|$name|end|$(load)|$typed"
    xdotool key ctrl+End; sleep 1
    note "$r|$name|save|$(load)|$(save_test "$work/run/long.js" 'long\.js' 5)"
    kill -9 -- "-$pid" 2>/dev/null
    sleep 1
  done

  # This program alone: the 20 MB JSON, and Find All.
  cp "$work/big.json" "$work/run/big.json"
  start=$(MEASURE_KEEP=1 "$tools/measure-app" 'big\.json' -- "$build/zarnik-edit" "$work/run/big.json" 2>&1)
  pid=$(sed -n 's/^pid \([0-9]*\)$/\1/p' <<<"$start" | tail -1)
  note "$r|zarnik-edit|json-open|$(load)|$(grep -E '^[^ ]+: window' <<<"$start" | tail -1)"
  if [ -n "$pid" ]; then
    python3 "$watch" "$fb" 'big\.json' ctrl+Home >/dev/null
    pages=
    for _ in 1 2 3 4 5; do pages+="$(python3 "$watch" "$fb" 'big\.json' Next | cut -d, -f1); "; done
    note "$r|zarnik-edit|json-scroll|$(load)|$pages"
    typed=$("$tools/key-latency" --fb "$fb" --pid "$pid" -n 20 --warmup 5 --timeout 3000 'big\.json' 2>&1 | tr '\n' ' ')
    note "$r|zarnik-edit|json-type|$(load)|$typed"
    xdotool key ctrl+End; sleep 2
    note "$r|zarnik-edit|json-save|$(load)|$(save_test "$work/run/big.json" 'big\.json' 2)"
    kill -9 -- "-$pid" 2>/dev/null
    sleep 1
  fi
  if [ -x "$build/bench/bench_findall" ]; then
    found=$(QT_QPA_PLATFORM=offscreen "$build/bench/bench_findall" 2>/dev/null | tr '\n' ' ')
    note "$r|zarnik-edit|findall|$(load)|$found"
  fi
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$results" "$line_length" <<'EOF'
import re, sys, statistics as st
rows = {}
for l in open(sys.argv[1]):
    parts = l.rstrip('\n').split('|', 4)
    if len(parts) == 5:
        rnd, name, what, load, text = parts
        rows.setdefault((name, what), []).append((float(load), text))

def nums(name, what, pattern, group=1):
    out = []
    for _, text in rows.get((name, what), []):
        for m in re.finditer(pattern, text):
            try:
                out.append(float(m.group(group)))
            except ValueError:
                pass
    return out

def med(v):
    return st.median(v) if v else None

def fmt(v, unit=''):
    return '-' if v is None else (f'{v:.0f}{unit}' if abs(v) >= 10 else f'{v:.1f}{unit}')

def loads(name, what):
    v = [ld for ld, _ in rows.get((name, what), [])]
    return f'{min(v):.0f}-{max(v):.0f}' if v else '-'

names = []
for (name, _) in rows:
    if name not in names:
        names.append(name)
Z = 'zarnik-edit'
print()
print('medians of the rounds; load = the load average while measured (15 cores)')
for name in names:
    print(f'\n{name}')
    big = med(nums(name, 'big', r'uniq (\d+) MB'))
    opened = med(nums(name, 'open', r'uniq (\d+) MB'))
    typed = med(nums(name, 'after-typing', r'uniq (\d+) MB'))
    ratio = f'{opened / big:.2f} x the 10 MB file' if big and opened else '-'
    settled = med(nums(name, 'after-typing-settled', r'uniq (\d+) MB'))
    growth = f'{100 * (typed / opened - 1):+.0f} % 3 s after 200 keys' if typed and opened else '-'
    if settled and opened:
        growth += f', {fmt(settled)} MB {100 * (settled / opened - 1):+.0f} % 20 s after'
    print(f'  memory open and idle: 2.4 MB line {fmt(opened)} MB, 10 MB file {fmt(big)} MB ({ratio}); '
          f'{fmt(typed)} MB, {growth}   [load {loads(name, "open")}]')
    print(f'  idle reached on the 2.4 MB line: {fmt(med(nums(name, "open", r"idle ([0-9.]+) s")))} s')
    for where in ('start', 'middle', 'end'):
        if (name, where) not in rows:
            continue
        t = med(nums(name, where, r"typed '[^']*'\s+min \S+\s+median (\S+)"))
        t95 = med(nums(name, where, r"typed '[^']*'\s+min \S+\s+median \S+\s+p95 (\S+)"))
        b = med(nums(name, where, r"BackSpace\s+min \S+\s+median (\S+)"))
        outs = nums(name, where, r"typed '[^']*'.*?time-outs (\d+)")
        cpu = med(nums(name, where, r'used (\S+) ms per key'))
        print(f'  key at the {where:6}: typed median {fmt(t)} ms, p95 {fmt(t95)} ms, BackSpace {fmt(b)} ms, '
              f'time-outs {sum(outs):.0f}, CPU {fmt(cpu)} ms a key   [load {loads(name, where)}]')
    if (name, 'read-only') in rows:
        print('  typing and saving: opens the line read-only')
    end = med(nums(name, 'ctrl-end', r'settled (\d+) ms'))
    ink = med(nums(name, 'ctrl-end', r'ratio ([0-9.]+)'))
    if (name, 'ctrl-end') in rows:
        print(f'  Ctrl+End: settled in {fmt(end)} ms, text kept drawn (ink ratio) {fmt(ink)}   '
              f'[load {loads(name, "ctrl-end")}]')
    saves = [t for _, text in rows.get((name, 'save'), []) for t in text.split(':', 1)[-1].split()]
    if saves:
        ok = [float(s) for s in saves if s != 'failed']
        print(f'  Ctrl+S after typing: {len(ok)} of {len(saves)} exact, median {fmt(med(ok))} ms, '
              f'slowest {fmt(max(ok) if ok else None)} ms   [load {loads(name, "save")}]')

if (Z, 'json-open') in rows:
    UNIQ, WINDOW, IDLE = r'uniq (\d+) MB', r'window ([0-9.]+) s', r'idle ([0-9.]+) s'
    TYPED, OUTS, CPU = r"typed '[^']*'\s+min \S+\s+median (\S+)", r'typed .*?time-outs (\d+)', r'used (\S+) ms per key'
    print('\n20 MB one-line JSON (this program):')
    print('  open: window %s s, idle %s s, uniq %s MB' % (fmt(med(nums(Z, 'json-open', WINDOW))),
          fmt(med(nums(Z, 'json-open', IDLE))), fmt(med(nums(Z, 'json-open', UNIQ)))))
    print('  Page Down settled: median %s ms' % fmt(med(nums(Z, 'json-scroll', r'settled (\d+) ms'))))
    print('  key at the start: median %s ms, time-outs %.0f, CPU %s ms a key' % (
        fmt(med(nums(Z, 'json-type', TYPED))), sum(nums(Z, 'json-type', OUTS)), fmt(med(nums(Z, 'json-type', CPU)))))
    saves = [t for _, text in rows.get((Z, 'json-save'), []) for t in text.split(':', 1)[-1].split()]
    ok = [float(s) for s in saves if s != 'failed']
    print('  Ctrl+S after typing: %d of %d exact, median %s ms' % (len(ok), len(saves), fmt(med(ok))))

if (Z, 'findall') in rows:
    print('\nFind All (bench_findall, this program):')
    for label in ('150 KB CSS line', '2.4 MB JS line'):
        shown = med(nums(Z, 'findall', re.escape(label) + r'.*?rows shown\s+(\d+) ms'))
        peak = med(nums(Z, 'findall', re.escape(label) + r'.*?rows shown.*?peak\s+(\d+) MB'))
        print(f'  {label}: rows shown {fmt(shown)} ms, results page peak {fmt(peak)} MB')
EOF
