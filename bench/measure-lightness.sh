#!/bin/bash
# Window, idle, steady CPU and memory of the editor beside the native editors
# installed here, for three cases: one small file, ten files of 24 KB and a
# 10 MB JavaScript file of 200,000 lines. Each program is started on the same
# files through measure-app (one at a time, ROUNDS rounds), then a table of
# medians is printed with each peer's figure over ours.
#
#   bench/measure-lightness.sh [BUILD_DIR]     (ROUNDS=3 by default)
#
# Needs an X display (run it under xvfb-run -a -s "-screen 0 1400x900x24"
# when there is none) and xdotool. Run it with no other instance of the
# program on the machine: shared libraries otherwise lower every PSS.
set -u
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build=$(cd "${1:-$repo/build}" 2>/dev/null && pwd) || { echo "no build folder: ${1:-$repo/build}" >&2; exit 2; }
measure="$repo/../shared/tools/measure-app"
rounds=${ROUNDS:-3}

if [ ! -x "$measure" ]; then
  echo "measure-app not found at $measure (expected beside the repository, in ../shared/tools)." >&2
  exit 2
fi
command -v xdotool >/dev/null || { echo "xdotool is needed (apt-get install xdotool)." >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run -a -s \"-screen 0 1400x900x24\"" >&2; exit 2; }
[ -x "$build/zarnik-edit" ] || { echo "no $build/zarnik-edit: build it first." >&2; exit 2; }

# As root the web engine runs only without its sandbox.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

work=$(mktemp -d /tmp/lightness-XXXXXX)
trap 'rm -rf "$work"' EXIT

# Fixtures: JavaScript that looks like code, so that every editor colours it.
python3 - "$work" <<'EOF'
import os, sys
d = sys.argv[1]
def js(lines):
    out = []
    for i in range(lines):
        out.append(f"function f{i}(a, b) {{ return a * {i % 97} + b; }} // line {i:07d}   \n")
    return "".join(out)
open(os.path.join(d, "small.js"), "w").write(js(40))
os.mkdir(os.path.join(d, "ten"))
body = js(400)[:24 * 1024]
for n in range(10):
    open(os.path.join(d, "ten", f"part{n}.js"), "w").write(body)
big = js(200000)
open(os.path.join(d, "big.js"), "w").write(big)
EOF

# Program name, window name pattern, command. The bare web view (an empty
# page, with the program's engine switches) is the floor under our figures;
# it is given no files.
programs=("zarnik-edit|Zarnik|$build/zarnik-edit")
[ -x "$build/bench/bench_bareview" ] && programs+=("bare-webview|Bare web view|$build/bench/bench_bareview")
command -v geany >/dev/null && programs+=("geany|Geany|geany")
# Kate's title ends in " — Kate"; Qt cuts the plain X window name (the one
# xdotool matches) at the dash, leaving the file's name.
command -v kate >/dev/null && programs+=("kate|\\.js|kate")

cases=("1 small file|$work/small.js" "10 files of 24 KB|$(ls "$work"/ten/*.js | tr '\n' ' ')" "10 MB, 200,000 lines|$work/big.js")

results="$work/results"
: >"$results"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 1; r <= rounds; r++)); do
  for c in "${cases[@]}"; do
    label=${c%%|*}
    files=${c#*|}
    for p in "${programs[@]}"; do
      IFS='|' read -r name pattern cmd <<<"$p"
      args=$files
      [ "$name" = bare-webview ] && args=
      # shellcheck disable=SC2086
      line=$("$measure" "$pattern" -- $cmd $args 2>&1 | tail -1)
      echo "round $r, $label: $line"
      echo "$label|$name|$line" >>"$results"
    done
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$results" "${programs[@]}" <<'EOF'
import re, sys, statistics
rows = {}
for l in open(sys.argv[1]):
    case, name, line = l.rstrip('\n').split('|', 2)
    m = re.search(r'window (\S+) s, idle (\S+) s, steady cpu (\S+) %, rss (\d+) MB, pss (\d+) MB, procs (\d+)', line)
    if not m:
        continue
    vals = [None if v == 'None' else float(v) for v in m.groups()]
    rows.setdefault(case, {}).setdefault(name, []).append(vals)
names = [p.split('|')[0] for p in sys.argv[2:]]
ours = names[0]
heads = ['window s', 'idle s', 'cpu %', 'pss MB', 'procs']
cols = [0, 1, 2, 4, 5]
def med(samples, i):
    v = [s[i] for s in samples if s[i] is not None]
    if not v:
        return None
    return statistics.median(v)
print()
print('medians; "never" = not within the tool\'s limit; (x) = peer over ours')
print(f"{'case':24} {'program':12} " + " ".join(f"{h:>16}" for h in heads))
for case, by in rows.items():
    for name in names:
        if name not in by:
            continue
        cells = []
        for i in cols:
            v = med(by[name], i)
            if v is None:
                cells.append(f"{'never':>16}")
                continue
            text = f"{v:.2f}" if i < 3 else f"{v:.0f}"
            base = med(by.get(ours, []), i) if ours in by else None
            if name != ours and base:
                text += f" ({v / base:.2f}x)"
            cells.append(f"{text:>16}")
        print(f"{case:24} {name:12} " + " ".join(cells))
EOF
