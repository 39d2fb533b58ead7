#!/usr/bin/env python3
"""Types LINE and a Tab into an interactive bash on a terminal and prints what the line became.

Usage: interactive-completion.py DATA_DIR LINE
DATA_DIR is a share folder holding bash-completion/completions/qelt (XDG_DATA_DIRS for the shell).
The shell loads bash-completion as a user's .bashrc does; readline then completes LINE itself.
"""
import os
import pty
import select
import signal
import sys
import time


def read_until(fd, wanted, seconds, quiet=None):
    """Reads until WANTED has come (or, with QUIET, until nothing more comes for QUIET seconds)."""
    seen = b""
    end = time.monotonic() + seconds
    while (wanted is None or wanted not in seen) and time.monotonic() < end:
        wait = max(0.0, end - time.monotonic())
        ready, _, _ = select.select([fd], [], [], wait if quiet is None else min(wait, quiet))
        if not ready:
            break
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
    return seen


def main():
    data_dir, line = sys.argv[1], sys.argv[2]
    env = dict(os.environ, XDG_DATA_DIRS=data_dir, PS1="$ ", TERM="dumb", INPUTRC="/dev/null")
    pid, fd = pty.fork()
    if pid == 0:
        os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"], env)
    try:
        # The marker is typed split, so only the command's output holds it whole.
        os.write(fd, b". /usr/share/bash-completion/bash_completion; echo load''ed\n")
        if b"loaded\r\n$ " not in read_until(fd, b"loaded\r\n$ ", 20):
            print("bash-completion did not load", file=sys.stderr)
            return 1
        os.write(fd, line.encode() + b"\t")
        shown = read_until(fd, None, 10, quiet=2.0)  # the echo of LINE, then what the Tab inserted
    finally:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    print(shown.decode(errors="replace").replace("\a", ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
