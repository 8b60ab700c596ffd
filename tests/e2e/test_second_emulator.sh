#!/usr/bin/env bash
# The program's own bytes drawn by a second emulator beside tmux: pyte
# (Debian's python3-pyte), fed what the program writes to its
# pseudo-terminal. As a table: the title screen's colours for each kind of
# terminal (direct colour, 256, 16 and 8 colours, NO_COLOR), the title
# screen under a Latin-1 locale, the screen the program leaves behind under
# vt100, linux and xterm-256color, and the Linux console's bell set for each
# tone under linux and nowhere else. pyte names a terminal's own palette
# entries by xterm's default colours (7 is e5e5e5) and the first eight of
# SGR 30-37 by name.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

python=""
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c "import pyte" 2>/dev/null; then python=$candidate && break; fi
done
[ -n "$python" ] || e2e_fail "a python3 with pyte is needed: apt-get install python3-pyte"

# A terminal type that takes its colours as RGB values, as xterm-direct
# does (the first eight from the terminal's palette), compiled into the
# test's own terminfo folder.
terminfo=$E2E_WORKDIR/terminfo
cat >"$E2E_WORKDIR/direct.src" <<'ENTRY'
xterm-direct|xterm with its colours as RGB values,
	RGB, colors#0x1000000, pairs#0x10000, ccc@, initc@, oc@, setf@, setb@,
	setaf=\E[%?%p1%{8}%<%t3%p1%d%e38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;m,
	setab=\E[%?%p1%{8}%<%t4%p1%d%e48;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;m,
	use=xterm-256color,
ENTRY
tic -x -o "$terminfo" "$E2E_WORKDIR/direct.src" || e2e_fail "tic could not compile the direct-colour entry"

# A help file without the page F1 asks for: the search goes round until
# ESC breaks it off, and the end-of-search tones follow.
mkdir -p "$E2E_WORKDIR/long-search"
record() { printf "\\$(printf '%03o' ${#1})%s%*s" "$1" $((80 - ${#1})) ""; }
{
  record "## 2 1 1##0* 1"
  record "Information"
  record "##"
} >"$E2E_WORKDIR/long-search/hilfdoma"

# -B: the emulator's module is imported from the source tree, which no
# test writes to (no __pycache__ there).
PYTHONPATH=$(dirname "$0") "$python" -B - "$E2E_PROGRAM" "$E2E_WORKDIR" "$E2E_BUILD_DIR/test-locales" <<'PY' || exit 1
import os
import re
import signal
import sys

from emulator_screen import Failure, run

program, workdir, locales = sys.argv[1:4]
terminfo = os.path.join(workdir, "terminfo")
latin1 = os.path.isdir(os.path.join(locales, "de_DE.ISO-8859-1"))

ESC, F1 = "\x1b", "\x1bOP"
LEAVE = [ESC, ("wait", "Eingaben der Seite überprüfen ?"), "n"]
# After the title: a refused mode (the beep), the notice closed, the end.
REFUSAL = ["x", "x", ("wait", "Nur Eingabe V oder E erlaubt."), "\r"] + LEAVE
LONG_SEARCH = ["\r", F1, ("wait", "Falls Suche nach Hilfetext zu lang"), ESC,
               ("wait", "Suche abgebrochen"), ESC, ("wait", "Eingaben der Seite überprüfen ?"), "n"]

# Title screen cells: the outer frame (light grey on bright white), the
# title of the window in it (white on light grey), the window's inside
# (black on light grey), the box's frame (light grey on blue) and its text
# (white on blue). Each as (fg, bg, bold, reverse).
CELLS = {"frame": (1, 1), "title": (5, 41), "inside": (5, 2), "box frame": (17, 5),
         "box text": (17, 21)}
DIRECT = {"frame": ("aaaaaa", "ffffff", False, False), "title": ("ffffff", "aaaaaa", False, False),
          "inside": ("black", "aaaaaa", False, False),
          "box frame": ("aaaaaa", "0000aa", False, False),
          "box text": ("ffffff", "0000aa", False, False)}
PALETTE_256 = {"frame": ("a8a8a8", "ffffff", False, False),
               "title": ("ffffff", "a8a8a8", False, False),
               "inside": ("000000", "a8a8a8", False, False),
               "box frame": ("a8a8a8", "0000af", False, False),
               "box text": ("ffffff", "0000af", False, False)}
OWN_16 = {"frame": ("e5e5e5", "ffffff", False, False), "title": ("ffffff", "e5e5e5", False, False),
          "inside": ("000000", "e5e5e5", False, False),
          "box frame": ("e5e5e5", "0000ee", False, False),
          "box text": ("ffffff", "0000ee", False, False)}
OWN_8 = {"frame": ("black", "white", False, False), "title": ("white", "white", True, False),
         "inside": ("black", "white", False, False), "box frame": ("white", "blue", False, False),
         "box text": ("white", "blue", True, False)}
MONOCHROME = {"frame": ("default", "default", False, True),
              "title": ("default", "default", False, True),
              "inside": ("default", "default", False, True),
              "box frame": ("default", "default", False, False),
              "box text": ("default", "default", True, False)}

UTF8 = {"LANG": "C.UTF-8"}
# name, TERM, encoding, environment, work folder, steps, title colours,
# rows of the title screen as text, the console's bell settings in order
# (a tone's with the bell that sounds it), the exit code (minus the signal
# that ended it).
KILL = lambda number: ["x", ("wait", "Datei ver- oder entschl"), ("signal", number)]
cases = [
    ("direct", "xterm-direct", "utf-8", {**UTF8, "TERMINFO": terminfo}, "", ["x"] + LEAVE,
     DIRECT, {}, [], 0),
    ("256", "xterm-256color", "utf-8", UTF8, "", REFUSAL, PALETTE_256, {}, [], 0),
    ("16", "rxvt-unicode", "utf-8", UTF8, "", ["x"] + LEAVE, OWN_16, {}, [], 0),
    ("8", "xterm", "utf-8", UTF8, "", ["x"] + LEAVE, OWN_8, {}, [], 0),
    ("NO_COLOR", "xterm-256color", "utf-8", {**UTF8, "NO_COLOR": "1"}, "", ["x"] + LEAVE,
     MONOCHROME, {}, [], 0),
    ("vt100", "vt100", "utf-8", UTF8, "", REFUSAL, MONOCHROME, {}, [], 0),
    ("vt100, SIGTERM", "vt100", "utf-8", UTF8, "", KILL(signal.SIGTERM), MONOCHROME, {}, [], 143),
    ("vt100, SIGSEGV", "vt100", "utf-8", UTF8, "", KILL(signal.SIGSEGV), MONOCHROME, {}, [],
     -signal.SIGSEGV),
    ("linux", "linux", "utf-8", UTF8, "", REFUSAL, OWN_8, {},
     ["\x1b[10;220]\x1b[11;40]\x07", "\x1b[10]\x1b[11]"], 0),
    ("linux, SIGSEGV", "linux", "utf-8", UTF8, "", KILL(signal.SIGSEGV), OWN_8, {},
     ["\x1b[10]\x1b[11]"], -signal.SIGSEGV),
    ("linux, the end of a long search", "linux", "utf-8", UTF8, "long-search", LONG_SEARCH, OWN_8,
     {}, [f"\x1b[10;{88 * n}]\x1b[11;10]\x07" for n in range(1, 11)] + ["\x1b[10]\x1b[11]"], 0),
    ("xterm-256color, the end of a long search", "xterm-256color", "utf-8", UTF8, "long-search",
     LONG_SEARCH, PALETTE_256, {}, [], 0),
]
if latin1:
    # Umlauts as Latin-1 bytes (UTF-8 would read as "Ã¼"), the double
    # frames as the terminal's single lines of its line-drawing set.
    latin1_rows = {
        1: "┌" + "─" * 33 + "DOMAVEX 2.01" + "─" * 33 + "┐",
        5: "│   ┌" + "─" * 28 + "DOMAVEX 2.01" + "─" * 29 + "┐    │",
        7: "│   │ DOMAVEX 2.01 - Ver- und Entschlüsselung von Dateien                 │    │",
        14: "│   │ Hält Neugierige fern, schützt aber nicht vor gezielten Angriffen    │    │",
        25: "└" + "─" * 78 + "┘",
    }
    cases.append(("Latin-1", "xterm-256color", "latin-1",
                  {"LOCPATH": locales, "LC_ALL": "de_DE.ISO-8859-1"}, "", ["x"] + LEAVE,
                  PALETTE_256, latin1_rows, [], 0))
else:
    print("NOTE: no Latin-1 case: the tests' de_DE.ISO-8859-1 locale is not built")

failures = []
for name, term, encoding, env, folder, steps, colours, rows, bells, code in cases:
    try:
        got = run(program, os.path.join(workdir, folder), encoding, steps, {**env, "TERM": term})
    except Failure as failure:
        failures.append(f"{name}: {failure}")
        continue
    if got["exit"] != code:
        failures.append(f"{name}: exit code {got['exit']}, expected {code}")
    for cell, (row, column) in CELLS.items():
        shown = got["title"][row - 1][column - 1]
        if tuple(shown[1:]) != colours[cell]:
            failures.append(f"{name}: the title screen's {cell} at {column},{row} is "
                            f"{tuple(shown[1:])}, expected {colours[cell]}")
    for row, expected in rows.items():
        line = "".join(cell.char for cell in got["title"][row - 1])
        if line != expected:
            failures.append(f"{name}: title row {row} is '{line}', expected '{expected}'")
    # No program colour, no reverse or bold, no character left.
    left = {tuple(cell) for line in got["end"] for cell in line}
    if left != {(" ", "default", "default", False, False)}:
        failures.append(f"{name}: the screen after the end holds {sorted(left)[:4]}")
    sent = got["bytes"].decode("latin-1")
    at = 0
    for setting in bells:
        found = sent.find(setting, at)
        if found < 0:
            failures.append(f"{name}: {setting!r} was not sent (after byte {at})")
            break
        at = found + len(setting)
    if not bells and re.search(r"\x1b\[1[01](;[0-9]*)?\]", sent):
        failures.append(f"{name}: the console's bell was set on a terminal that is not the console")
    print(f"{name}: checked")

if failures:
    sys.exit("FAIL: " + "\nFAIL: ".join(failures))
PY
echo "PASS"
