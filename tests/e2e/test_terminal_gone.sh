# When the terminal goes away the program ends at once with the hangup's
# exit code 129: with the hangup signal (its controlling terminal closed)
# and without one (only end of input and EIO tell). Needs python3 for the
# pseudo-terminal.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
command -v python3 >/dev/null || e2e_fail "python3 is needed to open a pseudo-terminal"

python3 - "$E2E_PROGRAM" "$E2E_WORKDIR" <<'PY' || exit 1
import os, pty, select, subprocess, sys, time

program, workdir = sys.argv[1], sys.argv[2]
env = {"TERM": "xterm-256color", "LANG": "C.UTF-8"}

def read_until_title(fd):
    seen, deadline = b"", time.time() + 10
    while b"WEITER" not in seen:
        if time.time() > deadline or not select.select([fd], [], [], 1)[0]:
            sys.exit("FAIL: the title screen did not appear")
        seen += os.read(fd, 65536)

def wait_for_exit(pid):
    deadline = time.time() + 5
    while time.time() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return os.waitstatus_to_exitcode(status)
        time.sleep(0.05)
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    return None

def check(name, code, started):
    took = time.time() - started
    if code != 129 or took > 2:
        sys.exit(f"FAIL: {name}: exit code {code} after {took:.2f} s, expected 129 at once")

# The controlling terminal closes: SIGHUP, then EIO.
pid, master = pty.fork()
if pid == 0:
    os.chdir(workdir)
    os.execve(program, [program], env)
read_until_title(master)
started = time.time()
os.close(master)
check("hangup", wait_for_exit(pid), started)

# A terminal that is not the controlling one closes: no signal at all.
master, slave = os.openpty()
child = subprocess.Popen([program], stdin=slave, stdout=slave, stderr=subprocess.DEVNULL,
                         env=env, cwd=workdir, start_new_session=True)
os.close(slave)
read_until_title(master)
started = time.time()
os.close(master)
check("end of input", wait_for_exit(child.pid), started)
PY
echo "PASS"
