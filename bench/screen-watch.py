#!/usr/bin/env python3
"""Sends one key to a window under Xvfb and watches the screen until it settles.

  screen-watch.py FB WINDOW-REGEX KEY [--quiet MS] [--max S] [--threshold BYTES]

FB is the live framebuffer file of an Xvfb started with -fbdir (DIR/Xvfb_screen0).
The window (the largest visible one whose name matches) is focused, the key is sent
with xdotool, and the window's pixels are read until no row of them has changed for
QUIET ms (default 300), at most MAX s (default 10); a change is more than THRESHOLD
changed bytes (default 300, about 150 pixels: a blinking caret changes fewer). Prints:

  settled N ms, first change N ms, ink N (before N, ratio R)

"ink" is the share of dark pixels (green below 128) among the pixels the key changed,
in thousandths, after and before the key: text that vanished (an editor area gone
blank) shows as a ratio near 0, text that scrolled to other text as a ratio near 1.
A key that changes nothing prints "first change none". Standard library only.
"""
import mmap, struct, subprocess, sys, time

DARK = bytes(1 if i < 128 else 0 for i in range(256))


def window(pattern):
    ids = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', pattern],
                         capture_output=True, text=True).stdout.split()
    best = None
    for wid in ids:
        out = subprocess.run(['xdotool', 'getwindowgeometry', '--shell', wid],
                             capture_output=True, text=True).stdout
        g = dict(l.split('=', 1) for l in out.split() if '=' in l)
        try:
            x, y, w, h = (int(g[k]) for k in ('X', 'Y', 'WIDTH', 'HEIGHT'))
        except (KeyError, ValueError):
            continue
        if best is None or w * h > best[3] * best[4]:
            best = (wid, x, y, w, h)
    return best


class Screen:
    def __init__(self, path):
        f = open(path, 'rb')
        self.m = mmap.mmap(f.fileno(), 0, prot=mmap.PROT_READ)
        head = self.m[:100]
        order = '>' if struct.unpack('>I', head[4:8])[0] == 7 else '<'
        h = struct.unpack(order + '25I', head)
        self.width, self.height, self.bpl, self.bypp = h[4], h[5], h[12], h[11] // 8
        self.offset = h[0] + h[19] * 12

    def rows(self, x, y, w, h):
        x, y = max(0, x), max(0, y)
        w, h = min(w, self.width - x), min(h, self.height - y)
        out = []
        for r in range(y, y + h):
            start = self.offset + r * self.bpl + x * self.bypp
            out.append(self.m[start:start + w * self.bypp])
        return out



def ink_of_changes(before, after, bypp):
    """Dark pixels among the pixels that changed (by their green byte: 24/32-bit visuals
    keep it second), before and after, each in thousandths of the changed pixels."""
    changed = dark_before = dark_after = 0
    for a, b in zip(before, after):
        ga, gb = a[1::bypp], b[1::bypp]
        if ga == gb:
            continue
        for p, q in zip(ga, gb):
            if p != q:
                changed += 1
                dark_before += p < 128
                dark_after += q < 128
    if not changed:
        return None
    return 1000.0 * dark_before / changed, 1000.0 * dark_after / changed


def changed_bytes(rows, last):
    n = 0
    for a, b in zip(rows, last):
        if a != b:
            x = (int.from_bytes(a, 'little') ^ int.from_bytes(b, 'little')).to_bytes(len(a), 'little')
            n += len(x) - x.count(0)
    return n


def main():
    args = sys.argv[1:]
    opts = {'--quiet': 300.0, '--max': 10.0, '--threshold': 300.0}
    for name in list(opts):
        if name in args:
            i = args.index(name)
            opts[name] = float(args[i + 1])
            del args[i:i + 2]
    if len(args) != 3:
        sys.exit(__doc__)
    fb, pattern, key = args
    screen = Screen(fb)
    found = window(pattern)
    if not found:
        print('no window')
        return
    wid, x, y, w, h = found
    subprocess.run(['xdotool', 'windowfocus', '--sync', wid], capture_output=True)
    time.sleep(0.3)
    before = screen.rows(x, y, w, h)
    last = before
    t0 = time.monotonic()
    subprocess.run(['xdotool', 'key', key], capture_output=True)
    first = None
    changed_at = None
    calm_since = time.monotonic()
    while time.monotonic() - t0 < opts['--max']:
        time.sleep(0.002)
        now_rows = screen.rows(x, y, w, h)
        if changed_bytes(now_rows, last) > opts['--threshold']:
            t = time.monotonic()
            if first is None:
                first = t
            changed_at = t
            calm_since = t
            last = now_rows
        elif first is not None and time.monotonic() - calm_since >= opts['--quiet'] / 1000.0:
            break
    inks = ink_of_changes(before, last, screen.bypp)
    if first is None or inks is None:
        print('settled none, first change none, ink - (before -, ratio -)')
        return
    ink_before, ink_after = inks
    ratio = ink_after / ink_before if ink_before else 0.0
    print(f'settled {1000 * (changed_at - t0):.0f} ms, first change {1000 * (first - t0):.0f} ms, '
          f'ink {ink_after:.0f} (before {ink_before:.0f}, ratio {ratio:.2f})')


if __name__ == '__main__':
    main()
