#!/usr/bin/env python3
"""Ctrl-C typed at the console while orvane.exe rewrites a file under Wine:
the run stops with status 130 and "interrupted by SIGINT", and the file
holds its original bytes.

    console_interrupt.py WINE ORVANE_EXE FILE
"""
import os
import pty
import re
import sys
import time

wine, exe, path = sys.argv[1:4]
original = open(path, "rb").read()
folder, name = os.path.split(path)
pid, terminal = pty.fork()
if pid == 0:
    os.chdir(folder)
    os.execv(wine, [wine, exe, name])

console = b""
def read_some():
    global console
    try:
        console += os.read(terminal, 65536)
    except OSError:
        pass

# Wait until the rewrite has begun: the file starts with the tool's header.
deadline = time.time() + 120
while time.time() < deadline:
    with open(path, "rb") as f:
        if f.read(18) == b"; Orvane Converter":
            break
    time.sleep(0.001)
else:
    sys.exit("the rewrite never began")
os.write(terminal, b"\x03")
status = None
while status is None:
    read_some()
    done, code = os.waitpid(pid, os.WNOHANG)
    if done:
        status = os.waitstatus_to_exitcode(code)
    else:
        time.sleep(0.01)
read_some()
# Wine draws the console on the terminal: a blank as "erase, one step
# right", the cursor hidden and shown around each letter.
text = console.decode("utf-8", "replace").replace("\x1b[K\x1b[1C", " ")
text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", text)
problems = []
if status != 130:
    problems.append(f"exit status {status}, not 130")
if "interrupted by SIGINT" not in text:
    problems.append("no 'interrupted by SIGINT' on the console")
if open(path, "rb").read() != original:
    problems.append("the file does not hold its original bytes")
if problems:
    sys.exit("; ".join(problems) + "\nconsole:\n" + text)
print(f"Ctrl-C during the pass: status 130, {len(original)} bytes restored")
