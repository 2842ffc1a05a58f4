#!/usr/bin/env python3
"""Times everyday edits on large documents through the corvane_engine program.

For each document size N this writes one page script per edit (the rows below) and a
plain load of the same document, runs corvane_engine on each (wall time of the whole
process, best of a few runs) and prints a table of the edit's time: the script's time
minus the plain load's.

Rows (the documents hold N short stroked paths, on a square grid 10 world units apart,
or stacked at one place for the eraser; the view is 800 x 800 and shows all of them):
  select_remove100  edit tool: rubber band around everything, then removeElement x 100
  eraser_stack      magic eraser: one stroke across N elements stacked at one place
  add_below         add_element x N, each below the one added before
  add_undo_redo     add_element x N, then undo x N, then redo x N
  remove_undo       removeElement x N from the top down, then undo x N
  select_all        edit tool: rubber band around everything
  delete_selection  edit tool: rubber band around everything, then removeElement of every
                    element, one uuid each, bottom first (a delete button on the selection)
  delete_unselected the same removeElement lines with nothing selected
Every script loads its document (the add rows load an empty one), sets the camera, runs
to idle, does its edit and runs to idle again. The plain loads (load_grid, load_stack)
stop before the edit; the add rows subtract the load of the document they end with.

Run it after building the program (by default the one in build/x86-64 of this tree):
  ninja -C build/x86-64 -j4 corvane_engine
  python3 bench/edit_scripts.py                      # N = 10000 and 40000, 3 runs each
  python3 bench/edit_scripts.py -n 1000 -n 10000 --runs 5 --rows select_all,eraser_stack
  python3 bench/edit_scripts.py --engine ../other-tree/build/x86-64/corvane_engine
  python3 bench/edit_scripts.py --write-only --out /tmp/edit-scripts -n 10000
  python3 bench/edit_scripts.py --check -n 1000      # each edit leaves the right document
A run is stopped after --skip-over seconds (default 180) and shown as skipped; a run is not
even started when its time, foreseen from the same row at the next smaller N as growing
with the square of N, is more than three times that.
Slow scripts (one run over --single-run-over seconds, default 20) run once. Scripts go in
--out (default: a temporary folder, removed at the end); page events go to /dev/null.
Standard library only: the protobuf messages are encoded here (see proto/*.proto).
"""

import argparse
import base64
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

VIEW = 800
PITCH = 10.0
ROWS = ["select_remove100", "eraser_stack", "add_below", "add_undo_redo", "remove_undo",
        "select_all", "delete_selection", "delete_unselected"]
# The plain load each row subtracts.
BASELINE = {"eraser_stack": "load_stack"}

# --- protobuf wire format -------------------------------------------------------------


def varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def key(field, wire_type):
    return varint(field << 3 | wire_type)


def f_varint(field, value):
    return key(field, 0) + varint(value)


def f_double(field, value):
    return key(field, 1) + struct.pack("<d", value)


def f_float(field, value):
    return key(field, 5) + struct.pack("<f", value)


def f_bytes(field, data):
    if isinstance(data, str):
        data = data.encode()
    return key(field, 2) + varint(len(data)) + data


# --- the documents --------------------------------------------------------------------


def uuid(i):
    return "%08x-7a3c-4e11-9b2d-5f0e6c1a2b3c" % i


def grid_columns(n):
    return max(1, math.ceil(math.sqrt(n)))


def bundle(i, n, stack):
    """Element i: a stroked path (proto Path) from (x + 1, y + 1) to (x + 7, y + 5), 2 units
    wide, with the identity transform; (x, y) is its grid cell, or (0, 0) in the stack."""
    x = y = 0.0
    if not stack:
        x = PITCH * (i % grid_columns(n))
        y = PITCH * (i // grid_columns(n))
    path = (f_varint(1, 1) + f_varint(2, 1) + f_varint(1, 2) + f_varint(2, 1)  # MOVE_TO, LINE_TO
            + b"".join(f_double(3, v) for v in (x + 1, y + 1, x + 7, y + 5))
            + f_double(4, 1.0) + f_varint(5, 0x3366CCFF))
    element = f_bytes(9, path)
    return f_bytes(1, uuid(i)) + f_bytes(2, element) + f_bytes(3, b"")


def snapshot(n, stack):
    return b"".join(f_bytes(2, bundle(i, n, stack)) for i in range(n))


def camera_window(n, stack):
    if stack:
        return (-46.0, -47.0, 54.0, 53.0)  # the stack's middle (4, 3) at the view's middle
    extent = PITCH * grid_columns(max(n, 1))
    return (-PITCH, -PITCH, extent + PITCH, extent + PITCH)


# --- script lines ---------------------------------------------------------------------


def line(**fields):
    return json.dumps(fields, separators=(",", ":"))


def b64(data):
    return {"base64": base64.b64encode(data).decode()}


def command(*parts):
    return line(cmd="message", name="handleCommand", param=b64(b"".join(parts)))


def camera_command(n, stack):
    x0, y0, x1, y1 = camera_window(n, stack)
    rect = f_float(1, x0) + f_float(2, x1) + f_float(3, y0) + f_float(4, y1)
    return command(f_bytes(4, rect))


def tool_command(tool):
    # ToolParams.tool: EDIT 2, MAGIC_ERASER 3.
    return command(f_bytes(2, f_varint(1, tool)))


UNDO = command(f_bytes(23, b""))
REDO = command(f_bytes(24, b""))
IDLE = line(cmd="idle")


def start(n, stack, load=True):
    lines = [line(cmd="attributes", values=[["width", str(VIEW)], ["height", str(VIEW)]]),
             line(cmd="view", width=VIEW, height=VIEW)]
    if load:
        lines.append(line(cmd="message", name="loadFromSnapshot", param=b64(snapshot(n, stack))))
    lines += [camera_command(n, stack), IDLE]
    return lines


class Mouse:
    """Left-button mouse lines, 50 ms apart, one frame after each."""

    def __init__(self):
        self.time = 1.0

    def sample(self, kind, x, y):
        self.time += 0.05
        return [line(cmd="mouse", type=kind, x=round(x), y=round(y), button="left",
                     time=round(self.time, 3)),
                line(cmd="frames", count=1)]

    def drag(self, x0, y0, x1, y1, steps):
        lines = self.sample("down", x0, y0)
        for s in range(1, steps + 1):
            t = s / steps
            lines += self.sample("move", x0 + (x1 - x0) * t, y0 + (y1 - y0) * t)
        return lines + self.sample("up", x1, y1)


def rubber_band_around_everything():
    return Mouse().drag(2, 2, VIEW - 2, VIEW - 2, 8)


def remove(i):
    return line(cmd="message", name="removeElement", param=uuid(i))


def add_commands(n, below_previous):
    for i in range(n):
        add = f_bytes(1, bundle(i, n, False))
        if below_previous and i > 0:
            add += f_bytes(2, uuid(i - 1))
        yield command(f_bytes(9, add))


def script(row, n):
    if row == "load_grid":
        return start(n, False)
    if row == "load_stack":
        return start(n, True)
    if row == "select_all":
        return start(n, False) + [tool_command(2)] + rubber_band_around_everything() + [IDLE]
    if row == "select_remove100":
        return (start(n, False) + [tool_command(2)] + rubber_band_around_everything()
                + [remove(k * (n // 100)) for k in range(100)] + [IDLE])
    if row == "delete_selection":
        return (start(n, False) + [tool_command(2)] + rubber_band_around_everything()
                + [remove(i) for i in range(n)] + [IDLE])
    if row == "delete_unselected":
        return start(n, False) + [tool_command(2)] + [remove(i) for i in range(n)] + [IDLE]
    if row == "eraser_stack":
        return (start(n, True) + [tool_command(3)]
                + Mouse().drag(VIEW / 4, VIEW / 2, 3 * VIEW / 4, VIEW / 2, 10) + [IDLE])
    if row == "add_below":
        return start(n, False, load=False) + list(add_commands(n, True)) + [IDLE]
    if row == "add_undo_redo":
        return (start(n, False, load=False) + list(add_commands(n, False)) + [UNDO] * n
                + [REDO] * n + [IDLE])
    if row == "remove_undo":
        return (start(n, False) + [remove(i) for i in range(n - 1, -1, -1)] + [UNDO] * n
                + [IDLE])
    raise ValueError(row)


def read_varint(data, pos):
    value = shift = 0
    while True:
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, pos


def fields(data):
    """The (field, value) pairs of a serialized message; length-delimited values as bytes."""
    pos = 0
    while pos < len(data):
        tag, pos = read_varint(data, pos)
        field, wire_type = tag >> 3, tag & 7
        if wire_type == 0:
            value, pos = read_varint(data, pos)
        elif wire_type in (1, 5):
            size = 8 if wire_type == 1 else 4
            value, pos = data[pos:pos + size], pos + size
        elif wire_type == 2:
            length, pos = read_varint(data, pos)
            value, pos = data[pos:pos + length], pos + length
        else:
            raise ValueError("unexpected wire type %d" % wire_type)
        yield field, value


def alive_uuids(snapshot_bytes):
    """The uuids of Snapshot.alive_elements (field 2), bottom to top."""
    return [value.decode() for field, bundle in fields(snapshot_bytes) if field == 2
            for field_in, value in fields(bundle) if field_in == 1]


def expected_uuids(row, n):
    """The live elements, bottom to top, that the row's script leaves in the document."""
    if row in ("eraser_stack", "delete_selection", "delete_unselected"):
        return []
    if row == "add_below":
        return [uuid(i) for i in range(n - 1, -1, -1)]
    gone = {k * (n // 100) for k in range(100)} if row == "select_remove100" else set()
    return [uuid(i) for i in range(n) if i not in gone]


def check(engine, folder, row, n):
    """Runs the row's script once with getSnapshot at its end and compares the live
    elements of the document, in order, with what the edit must leave (and, for the
    rubber band, moves the selection to see that it holds all of them); false when they
    differ or the program logged an error."""
    path = write_script(folder, row, n)
    with open(path, "a") as out:
        if row.startswith("select"):
            # Dragging from the middle of the view moves what the rubber band selected.
            out.write("\n".join(Mouse().drag(VIEW / 2, VIEW / 2, VIEW / 2 + 40, VIEW / 2, 4)
                                 + [IDLE]) + "\n")
        out.write(line(cmd="message", name="getSnapshot") + "\n")
    events = os.path.join(folder, "events.jsonl")
    result = subprocess.run([engine, "--events", events, "--step-limit", "1000000000", path],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    errors = [l for l in result.stderr.decode(errors="replace").splitlines()
              if "rror" in l]
    alive = None
    moved = 0
    expected = expected_uuids(row, n)
    with open(events) as lines:
        for event in lines:
            if event.startswith('{"event_type":"snapshot_gotten"'):
                alive = alive_uuids(base64.b64decode(json.loads(event)["snapshot"]["base64"]))
            elif event.startswith('{"event_type":"elements_mutated"'):
                moved = event.count("-7a3c-4e11-")
    ok = result.returncode == 0 and not errors and alive == expected
    note = ""
    if row.startswith("select"):
        ok = ok and moved == len(expected)
        note = ", %d moved as the selection" % moved
    print("%-17s N=%-7d %s: %s live elements (expected %d)%s%s%s" % (
        row, n, "ok" if ok else "FAILED", "no" if alive is None else len(alive), len(expected),
        "" if alive is None or alive == expected or len(alive) != len(expected)
        else " in another order", note, "".join("\n  " + e for e in errors[:5])))
    return ok


def write_script(folder, row, n):
    path = os.path.join(folder, "%s_%d.jsonl" % (row, n))
    with open(path, "w") as out:
        out.write("\n".join(script(row, n)) + "\n")
    return path


# --- timing ---------------------------------------------------------------------------


def run_once(engine, path, limit):
    """The wall time of one run, or None when it was stopped at `limit` seconds."""
    # The step limit is raised: a large document takes many frames to load.
    begin = time.monotonic()
    try:
        result = subprocess.run([engine, "--events", os.devnull, "--step-limit", "1000000000",
                                 path], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                timeout=limit)
    except subprocess.TimeoutExpired:
        return None
    took = time.monotonic() - begin
    if result.returncode != 0:
        sys.exit("%s failed (status %d) on %s:\n%s" % (engine, result.returncode, path,
                                                        result.stderr.decode()[-2000:]))
    return took


def best_time(engine, path, runs, single_run_over, limit):
    """The best of `runs` runs (one when it is slow), or None when the first one was
    stopped at `limit` seconds."""
    best = run_once(engine, path, limit)
    for _ in range(runs - 1):
        if best is None or best > single_run_over:
            break
        again = run_once(engine, path, limit)
        if again is not None:
            best = min(best, again)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("-n", type=int, action="append", help="document size (repeatable; "
                        "default 10000 and 40000)")
    parser.add_argument("--rows", default=",".join(ROWS), help="comma-separated rows")
    parser.add_argument("--engine", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "build", "x86-64", "corvane_engine"))
    parser.add_argument("--runs", type=int, default=3, help="runs per script (best taken)")
    parser.add_argument("--skip-over", type=float, default=180.0,
                        help="stop a run that takes longer, and do not start one foreseen to "
                        "take three times as long (seconds)")
    parser.add_argument("--single-run-over", type=float, default=20.0,
                        help="run a script once when its first run took longer (seconds)")
    parser.add_argument("--out", help="folder for the scripts (kept)")
    parser.add_argument("--write-only", action="store_true", help="write the scripts only")
    parser.add_argument("--check", action="store_true", help="run each script once and check "
                        "the document it leaves instead of timing")
    args = parser.parse_args()
    sizes = sorted(args.n or [10000, 40000])
    rows = [r for r in args.rows.split(",") if r]
    for r in rows:
        if r not in ROWS:
            parser.error("unknown row %s (rows: %s)" % (r, ", ".join(ROWS)))
    if min(sizes) < 100:
        parser.error("N must be at least 100")

    folder = args.out or tempfile.mkdtemp(prefix="edit-scripts-")
    os.makedirs(folder, exist_ok=True)
    try:
        if args.write_only:
            for n in sizes:
                for row in ["load_grid", "load_stack"] + rows:
                    write_script(folder, row, n)
            print("scripts written to", folder)
            return
        if not os.access(args.engine, os.X_OK):
            sys.exit("no program at %s (build corvane_engine first)" % args.engine)
        if args.check:
            results = [check(args.engine, folder, row, n) for n in sizes for row in rows]
            sys.exit(0 if all(results) else 1)
        raw = {}      # (row, n) -> seconds, or None when skipped
        edit = {}     # (row, n) -> seconds minus the plain load
        bases = sorted({BASELINE.get(r, "load_grid") for r in rows})
        for n in sizes:
            loads = {}
            for base in bases:
                loads[base] = best_time(args.engine, write_script(folder, base, n), args.runs,
                                        args.single_run_over, None)
                raw[(base, n)] = loads[base]
                print("%-17s N=%-7d %8.2f s" % (base, n, loads[base]), file=sys.stderr)
            for row in rows:
                smaller = [m for m in sizes if m < n and raw.get((row, m)) is not None]
                if smaller:
                    m = max(smaller)
                    foreseen = raw[(row, m)] * (n / m) ** 2
                    if foreseen > 3 * args.skip_over:
                        raw[(row, n)] = None
                        print("%-17s N=%-7d skipped: foreseen %.0f s" % (row, n, foreseen),
                              file=sys.stderr)
                        continue
                path = write_script(folder, row, n)
                raw[(row, n)] = best_time(args.engine, path, args.runs, args.single_run_over,
                                          args.skip_over)
                if raw[(row, n)] is None:
                    print("%-17s N=%-7d stopped after %.0f s" % (row, n, args.skip_over),
                          file=sys.stderr)
                    continue
                edit[(row, n)] = raw[(row, n)] - loads[BASELINE.get(row, "load_grid")]
                print("%-17s N=%-7d %8.2f s (edit %.2f s)" % (row, n, raw[(row, n)],
                                                              edit[(row, n)]), file=sys.stderr)

        print("\nedit time in seconds (wall time minus the plain load of the same document), "
              "engine %s" % args.engine)
        print("%-17s" % "row" + "".join("%12s" % ("N=%d" % n) for n in sizes))
        for row in rows:
            print("%-17s" % row + "".join(
                "%12s" % ("skipped" if raw.get((row, n)) is None else "%.2f" % edit[(row, n)])
                for n in sizes))
        print("whole program runs, seconds (best of %d):" % args.runs)
        for row in bases + rows:
            print("%-17s" % row + "".join(
                "%12s" % ("skipped" if raw.get((row, n)) is None else "%.2f" % raw[(row, n)])
                for n in sizes))
    finally:
        if not args.out:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
