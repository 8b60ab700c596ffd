#!/usr/bin/env bash
# zul as a filter: a tar stream through encrypt and decrypt without FILE
# comes back whole; and on a terminal, as at a prompt, encrypt does not
# write encrypted bytes to it and decrypt does not wait for them to be
# typed: each ends at once with a line that says what to do. Text typed
# into encrypt is taken, and decrypted bytes are shown. Needs python3 for
# the pseudo-terminal.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
zul="$E2E_BUILD_DIR/zul"
cd "$E2E_WORKDIR" || exit 1
command -v python3 >/dev/null || e2e_fail "python3 is needed to open a pseudo-terminal"

mkdir -p baum/unter
printf 'erste Datei\n' >baum/a.txt
head -c 300000 /dev/urandom >baum/unter/b.bin
: >baum/leer
tar c baum >baum.tar
before=$(ls)
expected=$(tar tf baum.tar)
listed=$(tar c baum | "$zul" encrypt -t A3 | "$zul" decrypt | tar t) ||
  e2e_fail "the pipeline failed"
[ "$listed" = "$expected" ] || e2e_fail "the pipeline lists"$'\n'"$listed"$'\n'"expected"$'\n'"$expected"
"$zul" encrypt -t A3 <baum.tar | "$zul" decrypt | cmp - baum.tar || e2e_fail "the stream came back changed"
[ "$(ls)" = "$before" ] || e2e_fail "the filter left files: $(ls)"

python3 - "$zul" <<'PY' || exit 1
import os, pty, select, sys, time

zul = sys.argv[1]
env = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "PATH": os.environ["PATH"]}

# Runs zul on a new pseudo-terminal (its controlling one, on all three
# streams), types what is given, and gives the exit code and everything
# the terminal showed; fails when zul has not ended within ten seconds.
def on_terminal(args, typed=b""):
    pid, master = pty.fork()
    if pid == 0:
        os.execve(zul, [zul] + args, env)
    if typed:
        os.write(master, typed)
    shown, deadline = b"", time.time() + 10
    done, status = 0, 0
    while True:
        # Reaped once: output may still wait on the terminal after the end.
        if not done:
            done, status = os.waitpid(pid, os.WNOHANG)
        ready = select.select([master], [], [], 0.05)[0]
        if ready:
            try:
                shown += os.read(master, 65536)
            except OSError:  # the terminal's other side is gone
                ready = []
        if done and not ready:
            os.close(master)
            return os.waitstatus_to_exitcode(status), shown.decode(errors="replace")
        if time.time() > deadline:
            if not done:
                os.kill(pid, 9)
                os.waitpid(pid, 0)
            sys.exit(f"FAIL: zul {' '.join(args)} on a terminal did not end: {shown!r}")

refusals = {
    "standard output": "zul: standard input: standard output is a terminal: encrypted bytes are "
                       "not written to one (redirect or pipe them)",
    "standard input": "zul: standard input: a terminal gives no encrypted bytes (name a FILE, or "
                      "redirect or pipe one in)",
}
for args, refusal in [(["encrypt"], "standard output"), (["encrypt", "-"], "standard output"),
                      (["decrypt"], "standard input"), (["decrypt", "-t", "A3", "-"], "standard input")]:
    code, shown = on_terminal(args)
    line = refusals[refusal]
    if code != 1 or shown.replace("\r\n", "\n") != line + "\n":
        sys.exit(f"FAIL: zul {' '.join(args)} on a terminal: exit {code}, showed {shown!r}, "
                 f"expected exit 1 and {line!r}")

# Typed text is encrypted into a file; end of input is Ctrl-D.
code, shown = on_terminal(["encrypt", "-o", "getippt.zul"], b"hallo\n\x04")
if code != 0:
    sys.exit(f"FAIL: typed text was not encrypted: exit {code}, {shown!r}")
code, shown = on_terminal(["decrypt", "-c", "getippt.zul"])
if code != 0 or not shown.endswith("hallo\r\n"):
    sys.exit(f"FAIL: decrypt -c to a terminal: exit {code}, showed {shown!r}")
PY
echo "PASS: zul is a filter in a pipeline and refuses terminals with a reason"
