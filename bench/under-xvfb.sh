# Sourced by the benches that type into programs and watch the screen
# (measure-latency.sh, measure-longlines.sh), with `repo` and `build` set.
# Finds the shared tools (measure-app, key-latency) as `tools`: beside the
# repository (../shared/tools) or beside the folder of work trees it is
# checked out in; ZARNIK_TOOLS overrides. Then runs the calling script
# again under an Xvfb of its own, whose screen key-latency reads from the
# file `fb`. Gives uniq_of PID, the memory of a process tree as
# measure-app counts it ("uniq", MB).
tools=
for dir in "${ZARNIK_TOOLS:-}" "$repo/../shared/tools" "$repo/../../shared/tools"; do
  [ -n "$dir" ] && [ -x "$dir/measure-app" ] && [ -x "$dir/key-latency" ] && { tools=$(cd "$dir" && pwd); break; }
done
[ -n "$tools" ] || { echo "measure-app and key-latency not found in ../shared/tools (set ZARNIK_TOOLS)" >&2; exit 2; }

if [ -z "${ZARNIK_BENCH_FB:-}" ]; then
  for tool in xvfb-run xdotool; do
    command -v $tool >/dev/null || { echo "$tool is needed (apt-get install xvfb xdotool)." >&2; exit 2; }
  done
  [ -x "$build/zarnik-edit" ] || { echo "no $build/zarnik-edit: build it first." >&2; exit 2; }
  bench_fb=$(mktemp -d /tmp/bench-fb-XXXXXX)
  trap 'rm -rf "$bench_fb"' EXIT
  ZARNIK_BENCH_FB=$bench_fb xvfb-run -a -s "-screen 0 1400x900x24 -fbdir $bench_fb" "$0" "$build"
  exit
fi
fb="$ZARNIK_BENCH_FB/Xvfb_screen0"
# As root the web engine runs only without its sandbox.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

uniq_of() {
  python3 - "$tools/measure-app" "$1" <<'EOF'
import importlib.machinery, importlib.util, sys
loader = importlib.machinery.SourceFileLoader('measure_app', sys.argv[1])
spec = importlib.util.spec_from_loader('measure_app', loader)
m = importlib.util.module_from_spec(spec); loader.exec_module(m)
pids, _ = m.tree(int(sys.argv[2]))
pages = m.uniq_pages(pids)
print('n/a' if pages is None else f'{pages * m.PAGE / 2**20:.0f}')
EOF
}
