"""The program on a pseudo-terminal of 80 x 25, its bytes drawn by pyte, a
VT emulator of its own, independent of tmux.

run(program, workdir, encoding, steps, env, answers) starts the program in
workdir with exactly the environment env, waits for the title screen, then
goes through steps: a text is typed as it stands (in the encoding), bytes
are sent as they are, ("wait", TEXT) waits until
TEXT is on the screen, ("signal", N) sends the program signal N, ("snap",
NAME) keeps the screen as it stands once the program has settled. It
returns the screen as the title showed it ("title") and as the program
left it ("end"), each a list of rows of Cell, the screens kept ("snaps",
by name), the exit code ("exit") and all bytes the program sent
("bytes"). answers maps a question the program may send the terminal
(bytes) to the terminal's answer, sent once when the question comes.
encoding is how the emulator reads the bytes: "utf-8", or "latin-1" for a
terminal of a single-byte set, which also chooses the line-drawing set
with ESC ( 0 as a VT100 does.
"""
import collections
import fcntl
import os
import pty
import select
import struct
import termios
import time

import pyte

COLUMNS, ROWS = 80, 25
TIMEOUT = 15

Cell = collections.namedtuple("Cell", "char fg bg bold reverse")


class Screen(pyte.Screen):
    """pyte's screen with REP (CSI n b), which xterm and its kin have and
    curses uses for runs of one character."""

    last = " "

    def draw(self, data):
        if data:
            self.last = data[-1]
        super().draw(data)

    def repeat_last(self, count=1, *args, **kwargs):
        self.draw(self.last * max(count, 1))

    def select_graphic_rendition(self, *attrs, **kwargs):
        """SGR 90-97 and 100-107 as xterm paints them: its bright eight,
        as 256-colour entries 8-15, where pyte would take them as bold."""
        plain = []
        for attr in attrs:
            if 90 <= attr <= 97:
                plain += [38, 5, attr - 90 + 8]
            elif 100 <= attr <= 107:
                plain += [48, 5, attr - 100 + 8]
            else:
                plain.append(attr)
        super().select_graphic_rendition(*plain, **kwargs)


class Stream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, b="repeat_last")


class Failure(Exception):
    pass


def cells(screen):
    return [[Cell(c.data, c.fg, c.bg, c.bold, c.reverse)
             for c in (screen.buffer[y][x] for x in range(COLUMNS))] for y in range(ROWS)]


def text(screen):
    return "\n".join(screen.display)


def run(program, workdir, encoding, steps, env, answers=None):
    screen = Screen(COLUMNS, ROWS)
    stream = Stream(screen)
    stream.use_utf8 = encoding == "utf-8"
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(workdir)
        os.execve(program, [program], env)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    sent = bytearray()
    answered = set()

    def read_some(seconds):
        """False once the terminal has closed."""
        if not select.select([master], [], [], seconds)[0]:
            return True
        try:
            data = os.read(master, 65536)
        except OSError:
            return False
        sent.extend(data)
        stream.feed(data)
        for question, answer in (answers or {}).items():
            if question in sent and question not in answered:
                answered.add(question)
                os.write(master, answer)
        return bool(data)

    def wait_for(wanted):
        deadline = time.time() + TIMEOUT
        while wanted not in text(screen):
            if time.time() > deadline or not read_some(0.1):
                raise Failure(f"'{wanted}' did not appear; the screen shows:\n{text(screen)}")

    def settle():
        """Until the program has sent nothing for a while."""
        quiet_since = time.time()
        while time.time() - quiet_since < 0.3:
            before = len(sent)
            if not read_some(0.05):
                return
            if len(sent) != before:
                quiet_since = time.time()

    try:
        wait_for("WEITER MIT BELIEBIGER TASTE")
        settle()
        title = cells(screen)
        snaps = {}
        for step in steps:
            if isinstance(step, tuple) and step[0] == "snap":
                settle()
                snaps[step[1]] = cells(screen)
            elif isinstance(step, tuple) and step[0] == "signal":
                os.kill(pid, step[1])
                settle()
            elif isinstance(step, tuple):
                wait_for(step[1])
            else:
                os.write(master, step if isinstance(step, bytes) else step.encode(encoding))
                settle()
        deadline = time.time() + TIMEOUT
        while True:
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                break
            if time.time() > deadline:
                raise Failure("the program did not end; the screen shows:\n" + text(screen))
            read_some(0.05)
        while read_some(0.05) and select.select([master], [], [], 0)[0]:
            pass
    except Failure:
        try:
            os.kill(pid, 9)
            os.waitpid(pid, 0)
        except OSError:
            pass
        raise
    finally:
        os.close(master)
    return {"title": title, "end": cells(screen), "snaps": snaps,
            "exit": os.waitstatus_to_exitcode(status),
            "bytes": bytes(sent)}
