#!/usr/bin/env python3
"""Types into the real window and kills it with kill -9 at random moments,
then checks what its recovery journal brings back.

    scripts/kill-typing.py [--runs N] [--display :N] [--sizes 0,1,1024,102400]
                           [--program build/yunjian] [--seed N]

Each run starts the editor on an X display (Xvfb and a window manager must
already run there) with a settings folder of its own, either on a new page
(size 0) or on a file of the given size in KB (ASCII lines), types random
text at the end with xdotool, noting when each piece was typed, and kills
the editor after a random time. Then:

  - the journal left behind must replay (as the format is documented in
    src/documents/RecoveryJournal.h) to the text as read followed by a
    prefix of what was typed, holding at least everything typed up to two
    seconds before the kill;
  - the file must still hold its bytes (nothing written over it);
  - a new start over the same settings folder must take the journal up
    (no journal kept aside as damaged) and journal the same text again.

"Typed" counts keys xdotool sent; in a large file the editor may be that
many keys behind (each key costs it time that grows with the file), and
keys still waiting in the X server's queue at the kill never reached it.

Prints one line per run and the counts at the end; exits 1 when a run
failed.
"""
import argparse
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

MAGIC = b"YJJOURN1"


def replay(journal_bytes, file_bytes):
    """The text a journal gives, or raises ValueError where it is damaged."""
    if not journal_bytes.startswith(MAGIC):
        raise ValueError("no magic")
    at = len(MAGIC)
    base = None
    steps = []
    header = False
    while at < len(journal_bytes):
        if len(journal_bytes) - at < 9:
            raise ValueError("cut record")
        kind = journal_bytes[at:at + 1]
        (length,) = struct.unpack_from("<I", journal_bytes, at + 1)
        end = at + 5 + length
        if end + 4 > len(journal_bytes):
            raise ValueError("cut record")
        (check,) = struct.unpack_from("<I", journal_bytes, end)
        if zlib.crc32(journal_bytes[at:end]) != check:
            raise ValueError("check sum")
        payload = journal_bytes[at + 5:end]
        if kind == b"H":
            header = True
        elif kind == b"B":
            base = bytearray(payload)
        elif kind == b"I":
            steps.append(("I", struct.unpack_from("<Q", payload)[0], payload[8:]))
        elif kind == b"D":
            steps.append(("D",) + struct.unpack_from("<QQ", payload))
        elif kind == b"S":
            steps = [("S", payload)]
        at = end + 4
    if not header:
        raise ValueError("no header")
    text = base if base is not None else bytearray(file_bytes)
    for step in steps:
        if step[0] == "I":
            pos, data = step[1], step[2]
            if pos > len(text):
                raise ValueError("insert outside the text")
            text[pos:pos] = data
        elif step[0] == "D":
            pos, n = step[1], step[2]
            if pos + n > len(text):
                raise ValueError("delete outside the text")
            del text[pos:pos + n]
        else:
            text = bytearray(step[1])
    return bytes(text)


def journals(folder):
    path = os.path.join(folder, "journal")
    if not os.path.isdir(path):
        return [], []
    names = sorted(os.listdir(path))
    return ([os.path.join(path, n) for n in names if n.endswith(".yjj")],
            [os.path.join(path, n) for n in names if n.endswith(".damaged")])


def xdotool(display, *args):
    return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display),
                          capture_output=True, text=True).stdout


def wait_window(display, pid, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        out = xdotool(display, "search", "--onlyvisible", "--pid", str(pid), "--name", ".")
        if out.strip():
            return out.split()[0]
        time.sleep(0.05)
    return None


def wait_idle(pid, quiet=0.4, timeout=120):
    """Until the process used under a quarter of a core for `quiet` seconds."""
    def cpu():
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    deadline = time.time() + timeout
    last, since = cpu(), time.time()
    while time.time() < deadline:
        time.sleep(0.1)
        now = cpu()
        if now - last > 0.025:
            since = time.time()
        last = now
        if time.time() - since >= quiet:
            return True
    return False


def start(program, display, config, files):
    env = dict(os.environ, DISPLAY=display)
    env.pop("QT_QPA_PLATFORM", None)
    return subprocess.Popen([program, "--config-dir", config, *files], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def one_run(args, rng, size_kb, scratch):
    config = tempfile.mkdtemp(dir=scratch)
    files = []
    file_bytes = b""
    if size_kb:
        line = b"line of the file, plain ASCII, ended by LF only.........\n"
        file_bytes = (line * (size_kb * 1024 // len(line) + 1))[:size_kb * 1024]
        path = os.path.join(scratch, f"file-{size_kb}.txt")
        with open(path, "wb") as f:
            f.write(file_bytes)
        files = [path]
    proc = start(args.program, args.display, config, files)
    try:
        window = wait_window(args.display, proc.pid, 60)
        if not window:
            return "no window", False
        wait_idle(proc.pid)
        xdotool(args.display, "windowactivate", "--sync", window)
        xdotool(args.display, "key", "ctrl+End")
        typed = ""
        log = []  # (time, characters typed so far)
        typing_for = rng.uniform(0.3, 4.0)
        began = time.time()
        while time.time() - began < typing_for:
            piece = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz ") for _ in range(rng.randint(1, 6)))
            xdotool(args.display, "type", "--delay", "15", piece)
            typed += piece
            log.append((time.time(), len(typed)))
        killed_at = time.time()
        os.kill(proc.pid, signal.SIGKILL)
        proc.wait()
        must_have = max([n for t, n in log if t <= killed_at - 2.0], default=0)

        live, damaged = journals(config)
        if damaged or len(live) > 1 or (typed and not live):
            return f"journals {len(live)}, damaged {len(damaged)}", False
        text = file_bytes
        if live:
            with open(live[0], "rb") as f:
                text = replay(f.read(), file_bytes)
        if files and open(files[0], "rb").read() != file_bytes:
            return "file written over", False
        expected_full = file_bytes + typed.encode()
        if not expected_full.startswith(text) or len(text) - len(file_bytes) < must_have:
            return (f"recovered {len(text) - len(file_bytes)} of {len(typed)} typed "
                    f"(needed {must_have})"), False
        recovered = len(text) - len(file_bytes)

        # The next start takes the journal up and journals the same text.
        proc = start(args.program, args.display, config, [])
        if not wait_window(args.display, proc.pid, 120):
            return "no window after restart", False
        wait_idle(proc.pid)
        live2, damaged2 = journals(config)
        os.kill(proc.pid, signal.SIGKILL)
        proc.wait()
        if not live:
            return "nothing typed before the kill", True
        if text == file_bytes and not live2 and not damaged2:
            # Nothing reached the text: the start reads the file and has
            # nothing to journal.
            return f"typed {len(typed)}, none reached the editor", True
        if damaged2 or len(live2) != 1 or live2 == live:
            return f"after restart: journals {len(live2)}, damaged {len(damaged2)}", False
        with open(live2[0], "rb") as f:
            again = replay(f.read(), file_bytes)
        if again != text:
            return "restart recovered another text", False
        return f"typed {len(typed)}, recovered {recovered}, needed {must_have}", True
    except ValueError as e:
        return f"journal does not replay: {e}", False
    finally:
        if proc.poll() is None:
            os.kill(proc.pid, signal.SIGKILL)
            proc.wait()
        shutil.rmtree(config, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=200)
    parser.add_argument("--display", default=os.environ.get("DISPLAY", ":99"))
    parser.add_argument("--sizes", default="0,1,1024,102400")
    parser.add_argument("--program", default=os.path.join(os.path.dirname(__file__), "..", "build", "yunjian"))
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    sizes = [int(s) for s in args.sizes.split(",")]
    scratch = tempfile.mkdtemp(prefix="kill-typing-")
    good = bad = 0
    try:
        for run in range(args.runs):
            size = sizes[run % len(sizes)]
            what, ok = one_run(args, rng, size, scratch)
            good += ok
            bad += not ok
            kind = f"file {size} KB" if size else "new page"
            print(f"run {run + 1}: {kind}: {'ok' if ok else 'FAILED'}: {what}", flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"killed {args.runs} times: {good} recovered as required, {bad} failed")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
