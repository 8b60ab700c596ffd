#!/usr/bin/env bash
# The program's own bytes drawn by a second emulator beside tmux: pyte
# (Debian's python3-pyte), fed what the program writes to its
# pseudo-terminal. As a table: the title screen's colours for each kind of
# terminal (direct colour, also by COLORTERM, 256, 16 and 8 colours,
# NO_COLOR), the title screen under a Latin-1 locale, the screen the
# program leaves behind under
# vt100, linux and xterm-256color, and the Linux console's bell set for each
# tone under linux and nowhere else; what is sent on leaving; and, under
# each terminal type of 8 or 16 colours, the contrast of every character
# on the title screen, page 2, the help, the run window and a STOP box,
# against the same cells under direct colour (the PC's own); a paste, the
# modes of xterm's kin on every way out, and Latin-1 keys and names. pyte names a terminal's own palette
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
# xterm-16color as ncurses describes it (not every system has the entry):
# xterm with the bright eight as SGR 90-97 and 100-107.
cat >"$E2E_WORKDIR/sixteen.src" <<'ENTRY'
xterm-16color|xterm with 16 colours,
	colors#16, pairs#0x100,
	setaf=\E[%?%p1%{8}%<%t%p1%{30}%+%e%p1%{82}%+%;%dm,
	setab=\E[%?%p1%{8}%<%t%p1%{40}%+%e%p1%{92}%+%;%dm,
	use=xterm,
ENTRY
tic -x -o "$terminfo" "$E2E_WORKDIR/sixteen.src" || e2e_fail "tic could not compile the 16-colour entry"

# For the screens of a run: a source, a pipe as the target that takes
# what fits and then keeps the run waiting, and a pipe as a source, which
# the form refuses with a STOP box.
head -c 3000000 /dev/urandom >"$E2E_WORKDIR/daten.bin"
mkfifo "$E2E_WORKDIR/rohr" "$E2E_WORKDIR/quelle"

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
import subprocess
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
# The terminal's own colours, reckoned in xterm's palette: where a PC pair
# would lose its contrast there, its text takes the nearest colour that
# keeps it (the frame and the title dark grey, bold black with 8 colours).
OWN_16 = {"frame": ("7f7f7f", "ffffff", False, False), "title": ("7f7f7f", "e5e5e5", False, False),
          "inside": ("000000", "e5e5e5", False, False),
          "box frame": ("e5e5e5", "0000ee", False, False),
          "box text": ("ffffff", "0000ee", False, False)}
OWN_8 = {"frame": ("black", "white", False, False), "title": ("black", "white", True, False),
         "inside": ("black", "white", False, False), "box frame": ("white", "blue", False, False),
         "box text": ("white", "blue", True, False)}
# The Linux console paints the VGA's palette: the PC's pairs as they are.
CONSOLE_8 = {**OWN_8, "title": ("white", "white", True, False)}
MONOCHROME = {"frame": ("default", "default", False, True),
              "title": ("default", "default", False, True),
              "inside": ("default", "default", False, True),
              "box frame": ("default", "default", False, False),
              "box text": ("default", "default", True, False)}

UTF8 = {"LANG": "C.UTF-8"}
# The folder where the program makes its entry for COLORTERM, empty again
# once it has started.
private_tmp = os.path.join(workdir, "tmp")
os.makedirs(private_tmp, exist_ok=True)
TRUECOLOR = {**UTF8, "TMPDIR": private_tmp}
# name, TERM, encoding, environment, work folder, steps, title colours,
# rows of the title screen as text, the console's bell settings in order
# (a tone's with the bell that sounds it), the exit code (minus the signal
# that ended it).
KILL = lambda number: ["x", ("wait", "Datei ver- oder entschl"), ("signal", number)]
cases = [
    ("direct", "xterm-direct", "utf-8", {**UTF8, "TERMINFO": terminfo}, "", ["x"] + LEAVE,
     DIRECT, {}, [], 0),
    ("256", "xterm-256color", "utf-8", UTF8, "", REFUSAL, PALETTE_256, {}, [], 0),
    # COLORTERM says RGB colours where the entry knows eight, or 256.
    ("COLORTERM=truecolor, 8", "xterm", "utf-8", {**TRUECOLOR, "COLORTERM": "truecolor"}, "",
     ["x"] + LEAVE, DIRECT, {}, [], 0),
    ("COLORTERM=24bit, 8", "screen", "utf-8", {**TRUECOLOR, "COLORTERM": "24bit"}, "",
     ["x"] + LEAVE, DIRECT, {}, [], 0),
    ("COLORTERM=truecolor, 256", "xterm-256color", "utf-8",
     {**TRUECOLOR, "COLORTERM": "truecolor"}, "", ["x"] + LEAVE, DIRECT, {}, [], 0),
    ("COLORTERM=truecolor, NO_COLOR", "xterm", "utf-8",
     {**UTF8, "COLORTERM": "truecolor", "NO_COLOR": "1"}, "", ["x"] + LEAVE, MONOCHROME, {}, [], 0),
    ("16", "rxvt-unicode", "utf-8", UTF8, "", ["x"] + LEAVE, OWN_16, {}, [], 0),
    ("8", "xterm", "utf-8", UTF8, "", ["x"] + LEAVE, OWN_8, {}, [], 0),
    ("NO_COLOR", "xterm-256color", "utf-8", {**UTF8, "NO_COLOR": "1"}, "", ["x"] + LEAVE,
     MONOCHROME, {}, [], 0),
    ("vt100", "vt100", "utf-8", UTF8, "", REFUSAL, MONOCHROME, {}, [], 0),
    ("vt100, SIGTERM", "vt100", "utf-8", UTF8, "", KILL(signal.SIGTERM), MONOCHROME, {}, [], 143),
    ("vt100, SIGSEGV", "vt100", "utf-8", UTF8, "", KILL(signal.SIGSEGV), MONOCHROME, {}, [],
     -signal.SIGSEGV),
    ("linux", "linux", "utf-8", UTF8, "", REFUSAL, CONSOLE_8, {},
     ["\x1b[10;220]\x1b[11;40]\x07", "\x1b[10]\x1b[11]"], 0),
    ("linux, SIGSEGV", "linux", "utf-8", UTF8, "", KILL(signal.SIGSEGV), CONSOLE_8, {},
     ["\x1b[10]\x1b[11]"], -signal.SIGSEGV),
    ("linux, the end of a long search", "linux", "utf-8", UTF8, "long-search", LONG_SEARCH,
     CONSOLE_8,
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

def capability(term, env, name):
    """A terminfo string of term, as tput sends it (-x: clear alone, without
    the scrollback)."""
    return subprocess.run(["tput", "-x", "-T", term, name], env={**os.environ, **env},
                          capture_output=True).stdout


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
    # Leaving: attributes off, then the terminal's own colours where the
    # program had started colours, then the screen cleared.
    coloured = colours is not MONOCHROME
    leaving = (capability(term, env, "sgr0") + (capability(term, env, "op") if coloured else b"") +
               capability(term, env, "clear"))
    if leaving not in got["bytes"]:
        failures.append(f"{name}: {leaving!r} was not sent on leaving")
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
    if os.listdir(private_tmp):
        failures.append(f"{name}: {os.listdir(private_tmp)} left in TMPDIR")
    print(f"{name}: checked")

# The contrast of every character the program draws on its screens under
# each terminal type of 8 or 16 colours, in xterm's palette with bold 0-7
# painted as 8-15, against the same cell under direct colour, which shows
# the PC's own colours: at least the PC's, or WCAG's 4.5:1 for text where
# the PC has more.
XTERM = ["000000", "cd0000", "00cd00", "cdcd00", "0000ee", "cd00cd", "00cdcd", "e5e5e5",
         "7f7f7f", "ff0000", "00ff00", "ffff00", "5c5cff", "ff00ff", "00ffff", "ffffff"]
NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]


def rgb(colour, bold=False):
    if colour in NAMES:
        return XTERM[NAMES.index(colour) + (8 if bold else 0)]
    return colour


def luminance(colour):
    def linear(channel):
        c = int(channel, 16) / 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    return (0.2126 * linear(colour[0:2]) + 0.7152 * linear(colour[2:4]) +
            0.0722 * linear(colour[4:6]))


def contrast(cell):
    lights = sorted((luminance(rgb(cell.fg, cell.bold)), luminance(rgb(cell.bg))))
    return (lights[1] + 0.05) / (lights[0] + 0.05)


SCREENS = ["\r", ("wait", "Datei ver- oder entschlüsseln (V/E)"), "v",
           ("wait", "Name der zu verschlüsselenden Datei"), ("snap", "page 2"),
           F1, ("wait", "Ende=ESC"), ("snap", "help"), ESC,
           ("wait", "Name der zu verschlüsselenden Datei"), "daten.bin\r", "rohr\r",
           ("wait", "Eingabe des Verfahrens"), "a", ("wait", "Eingabe der Kodierungsart"), "a3",
           ("wait", "Anzahl der Verschlüsselten Zeichen"), ("snap", "run"),
           "x", ("wait", "Verschlüsselung Beenden? j"), "j",
           ("wait", "Noch eine Datei ver- oder entschlüsseln? j"), "j",
           ("wait", "Datei ver- oder entschlüsseln (V/E)"), "v",
           ("wait", "Name der zu verschlüsselenden Datei"), "quelle\r",
           ("wait", "IOResult = 29"), ("snap", "STOP"), "\r"] + LEAVE
# The pipe's reader, for every run: it takes what fits and reads nothing.
reader = os.open(os.path.join(workdir, "rohr"), os.O_RDWR | os.O_NONBLOCK)


def screens(term, env):
    got = run(program, workdir, "utf-8", SCREENS, {**UTF8, **env, "TERM": term})
    while True:
        try:
            if not os.read(reader, 65536):
                break
        except BlockingIOError:
            break
    return {"title": got["title"], **got["snaps"]}


try:
    pc = screens("xterm-direct", {"TERMINFO": terminfo})
    for term in ["xterm", "xterm-16color", "screen", "rxvt-unicode"]:
        shown = screens(term, {"TERMINFO": terminfo})
        faint = []
        for screen, rows in shown.items():
            for y, row in enumerate(rows):
                for x, cell in enumerate(row):
                    if cell.char.strip() == "":
                        continue
                    on_pc = pc[screen][y][x]
                    wanted = min(contrast(on_pc._replace(fg=rgb(on_pc.fg), bg=rgb(on_pc.bg))), 4.5)
                    if contrast(cell) < wanted - 0.005:
                        faint.append(f"{screen} {x + 1},{y + 1} '{cell.char}' {rgb(cell.fg, cell.bold)}"
                                     f" on {rgb(cell.bg)}: {contrast(cell):.2f} < {wanted:.2f}")
        if faint:
            failures.append(f"{term}: {len(faint)} characters too faint, e.g. " + "; ".join(faint[:3]))
        title = shown["title"][4][40]
        print(f"{term}: every character readable; a window title "
              f"{rgb(title.fg, title.bold)} on {rgb(title.bg)}, {contrast(title):.2f}:1")
except Failure as failure:
    failures.append(f"the screens' contrast: {failure}")

# Typing and pasting. Where terminfo names bracketed paste (xterm and its
# kin), the program turns it on, asks for the alternate-scroll mode, turns
# that off and, on every way out, paste off again and alternate scroll on
# where the terminal answered that it was.
PASTE_ON, PASTE_OFF = b"\x1b[?2004h", b"\x1b[?2004l"
SCROLL_QUERY, SCROLL_OFF, SCROLL_ON = b"\x1b[?1007$p", b"\x1b[?1007l", b"\x1b[?1007h"
SCROLL_WAS_ON = {SCROLL_QUERY: b"\x1b[?1007;1$y"}
PAGE_2 = ["\r", ("wait", "Datei ver- oder entschlüsseln (V/E)"), "v",
          ("wait", "Name der zu verschlüsselenden Datei")]


def field(screen, row):
    return "".join(cell.char for cell in screen[row - 1][5:75])


def modes_checked(name, got, restored):
    sent = got["bytes"]
    title_at = sent.find(b"WEITER MIT BELIEBIGER TASTE")
    for what, mode in [("paste on", PASTE_ON), ("alternate scroll off", SCROLL_OFF)]:
        if not 0 <= sent.find(mode) < title_at:
            failures.append(f"{name}: {what} was not sent before the title screen")
    if not 0 <= sent.find(SCROLL_QUERY) < sent.find(SCROLL_OFF):
        failures.append(f"{name}: the alternate-scroll mode was not asked for before it was turned off")
    if sent.rfind(PASTE_OFF) < sent.rfind(PASTE_ON):
        failures.append(f"{name}: bracketed paste was left on")
    if (sent.rfind(SCROLL_ON) > sent.rfind(SCROLL_OFF)) != restored:
        failures.append(f"{name}: alternate scroll was {'not ' if restored else ''}set on at the end")


# A paste of a name too long for the field, with a line end inside: the
# field takes its first 70 characters, no line end acts as Enter, and the
# form stays on page 3 until Enter is pressed.
long_name = "ziel-" + "".join(f"{n:02d}" for n in range(50)) + "x"
assert len(long_name) == 106
paste = b"\x1b[200~" + long_name[:50].encode() + b"\r\n" + long_name[50:].encode() + b"\x1b[201~"
try:
    got = run(program, workdir, "utf-8",
              PAGE_2 + ["daten.bin\r", paste, ("snap", "pasted"), "\r",
                        ("wait", "Eingabe des Verfahrens")] + LEAVE,
              {**UTF8, "TERM": "xterm-256color"}, SCROLL_WAS_ON)
    pasted = got["snaps"]["pasted"]
    wanted = (long_name[:50] + long_name[50:])[:70]
    if field(pasted, 17) != wanted:
        failures.append(f"a paste: page 3's field holds '{field(pasted, 17)}', expected '{wanted}'")
    if any("Eingabe des Verfahrens" in "".join(c.char for c in row) for row in pasted):
        failures.append("a paste: it went on to the method page")
    modes_checked("a paste", got, True)
    print("a paste: checked")
except Failure as failure:
    failures.append(f"a paste: {failure}")

# Every end turns paste off and alternate scroll back on, a signal's and a
# crash's too; a terminal that does not answer keeps it off.
for name, number, answers, restored in [
        ("SIGTERM", signal.SIGTERM, SCROLL_WAS_ON, True),
        ("SIGSEGV", signal.SIGSEGV, SCROLL_WAS_ON, True),
        ("SIGTERM, no answer", signal.SIGTERM, {}, False)]:
    try:
        got = run(program, workdir, "utf-8", KILL(number), {**UTF8, "TERM": "xterm-256color"},
                  answers)
        modes_checked(f"xterm-256color, {name}", got, restored)
        print(f"xterm-256color, {name}: checked")
    except Failure as failure:
        failures.append(f"xterm-256color, {name}: {failure}")

# Keys and names in a Latin-1 terminal: umlauts typed as Latin-1 bytes
# reach the field, and Tab completes a name of Latin-1 bytes, which then
# opens.
if latin1:
    folder = os.path.join(workdir, "latin1")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder.encode(), b"L\xe4nge.txt"), "wb") as named:
        named.write(b"Inhalt")
    steps = PAGE_2 + ["Übergröße mit", ("snap", "typed"), "\x7f" * 13, "L\t", ("snap", "completed"),
                      "\r", ("snap", "opened")] + LEAVE
    try:
        got = run(program, folder, "latin-1", steps,
                  {"LOCPATH": locales, "LC_ALL": "de_DE.ISO-8859-1", "TERM": "xterm-256color"})
        for snap, wanted in [("typed", "Übergröße mit"), ("completed", "Länge.txt")]:
            shown = field(got["snaps"][snap], 11).rstrip(".")
            if shown != wanted:
                failures.append(f"Latin-1: the field shows '{shown}' {snap}, expected '{wanted}'")
        opened = "\n".join("".join(c.char for c in row) for row in got["snaps"]["opened"])
        if "IOResult" in opened or got["snaps"]["opened"][16][5].char != ".":
            failures.append(f"Latin-1: the completed name did not open:\n{opened}")
        print("Latin-1, typed and completed: checked")
    except Failure as failure:
        failures.append(f"Latin-1, typed and completed: {failure}")

if failures:
    sys.exit("FAIL: " + "\nFAIL: ".join(failures))
PY
echo "PASS"
