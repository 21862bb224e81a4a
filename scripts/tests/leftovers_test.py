#!/usr/bin/env python3
"""The test runs of scripts/leftovers, on throw-away build folders.

  leftovers_test.py SOURCE_TREE [CASE...] [-CASE...]

Runs the cases named (all when none is), but those named with a '-'.
Exits 77 when every case run passed but one this machine cannot run was
skipped (7 and 9 without Xvfb).

1. Bad input is refused with its reason.
2. A run that leaves nothing passes quietly and takes its folder away; its
   folder is in the runs' root, open to another user even when the build
   folder's parent is private (mode 0700), and its runtime folder is the
   user's alone (0700). A lock file left in the runtime folder fails the
   run, named, and the folder stays.
3. Beside other work (a folder another program leaves in /tmp, another
   live run of the same build folder, a program of no run) the check
   passes at once, quietly, having waited only for the run's own helper.
4. What a run leaves, each kind named: files in its folder and its
   runtime folder, a display's
   lock and socket, a server still running, a record that cannot be read,
   a segment of its squids, a process it started that cleared its
   environment and left its session; a record whose server number has
   been taken by another program since (a later start time) is not that
   server. The run ends what it named.
5. Two runs of one build folder side by side, and a ctest started by hand
   beside a run (a real ctest of a small project through
   testing/in-test-run): each has its own folder, neither disturbs the
   other, each check is exact.
6. A run killed with everything it started but its X server, window
   manager and a process that left its session: the next start ends
   those, removes the display's files and the run's folder, and touches
   nothing of another live run or of another program.
6b. A process of an ended run's record that still runs is ended with the
   children it started after the runner's last look (in no record).
6c. A ctest by hand (in-test-run under one parent, no run's environment):
   its tests share one run, found without Python after the first; another
   parent is another run, and a run whose folder is gone is not reused.
7. An X server a test started itself, out of every record, is named as
   its display and ended; one it started itself and killed (SIGKILL), by
   -displayfd or on a number picked free at run time, leaves its socket
   (and lock file), which the run names and the next start removes.
8. The desktop group: a display taken by a test outside the list, or by a
   test that does not name itself, fails the run, named; one taken by a
   test of the group does not; nor does a session whose test unset
   TOVE_TEST_DISPLAYS, or cleared its whole environment, hide its display,
   also one the run never sees, as it does not see a server gone between
   two of its looks.
9. A run inside a test of another run (a run of another build folder),
   whose test takes a display through testing/xvfb-session: the server is
   the inner run's, which counts it for its test; the outer run neither
   records nor names it, and its desktop check passes (needs Xvfb).
Cases 6, 7 and 8 run a real X server (testing/xvfb-session) where Xvfb is
there, and stand-ins otherwise (7 is left out). The X servers' files and the shared memory
of cases 3 and 4 are in folders standing for /tmp and /dev/shm. The cases'
folders (build folders, runs' folders, X root) are in a folder whose name
has a blank and a byte that is no UTF-8.
"""
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid


class Skipped(Exception):
    """A case this machine cannot run."""


# The exit status of a run whose cases passed but for those skipped (the
# test's SKIP_RETURN_CODE).
SKIPPED = 77


def check(cond, what):
    """Stops the test at its first fault."""
    if not cond:
        print("FAIL: " + what, file=sys.stderr)
        raise SystemExit(1)


# A byte of a path that is no UTF-8 (this test's folder has one) is kept
# as it is, in files and in what the programs print, as os.fsdecode keeps it.
NAMES = "surrogateescape"


def text_file(path, mode="r"):
    return open(path, mode, encoding=sys.getfilesystemencoding(), errors=NAMES)


def write(path, text=""):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with text_file(path, "w") as f:
        f.write(text)


def start_time(pid):
    try:
        with text_file("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return None if fields[0] == "Z" else fields[19]


def running(pid, when):
    return start_time(pid) == when


def wait_for(cond, seconds, what):
    deadline = time.monotonic() + seconds
    while not cond():
        check(time.monotonic() < deadline, what)
        time.sleep(0.05)


def ended_process():
    """The number and start time of a process that has ended."""
    p = subprocess.Popen(["sh", "-c", "read line"], stdin=subprocess.PIPE)
    when = start_time(p.pid)
    p.communicate(b"\n")
    return p.pid, when


def record(folder, number, pid, when, socket, test=""):
    """A run's record of an X server, as testing/xvfb-session makes it."""
    write(os.path.join(folder, "displays", "X%d.%s" % (number, uuid.uuid4().hex[:6])),
          "%d %d %s %s\n%s\n" % (number, pid, when, socket, test))


def x_files(xroot, number, lock_pid=None):
    """An X server's socket in the X root, and its lock file naming lock_pid
    when it is given; gives the socket as testing/xvfb-session records it."""
    socket = os.path.join(xroot, ".X11-unix", "X%d" % number)
    write(socket)
    if lock_pid is not None:
        write(os.path.join(xroot, ".X%d-lock" % number), "%10d\n" % lock_pid)
    return x_file_id(socket)


def x_file_id(path):
    """A file's device, inode and change time, as the X records name a
    socket; "" when it is not there."""
    return subprocess.run(["stat", "-c", "%d:%i:%.9Z", path], capture_output=True, text=True,
                          errors=NAMES).stdout.strip()


def free_display():
    """A display number no X server holds now (neither its socket, in /tmp
    or abstract, nor its lock file is there), picked among many at random,
    so that a test beside this one is unlikely to pick it too."""
    with text_file("/proc/net/unix") as f:
        held = set(re.findall(r"/tmp/\.X11-unix/X(\d+)", f.read()))
    while True:
        n = random.randrange(100, 10000)
        files = ("/tmp/.X11-unix/X%d" % n, "/tmp/.X%d-lock" % n)
        if str(n) not in held and not any(os.path.lexists(p) for p in files):
            return n


def read_lock(path):
    try:
        with text_file(path) as f:
            return f.read().strip()
    except OSError:
        return None


def listed(stderr):
    return sorted(line.strip() for line in stderr.splitlines() if line.startswith("  "))


def pids_in(path):
    """The "pid start" lines a test's command wrote."""
    with text_file(path) as f:
        return [(int(p), w) for p, w in (line.split() for line in f if line.strip())]


class Case:
    def __init__(self, source, work):
        self.tool = os.path.join(source, "scripts", "leftovers")
        self.session = os.path.join(source, "testing", "xvfb-session")
        self.launcher = os.path.join(source, "testing", "in-test-run")
        self.work = work
        self.children = []
        self.xvfb = bool(os.environ.get("TOVE_XVFB")) or shutil.which("Xvfb") is not None

    def fresh(self, name):
        """The folders of a case: its X root, shared memory and runs' root,
        out of the test run this test is in."""
        self.xroot, self.shm, self.runs = (os.path.join(self.work, name, n) for n in ("x", "shm", "runs"))
        os.makedirs(os.path.join(self.xroot, ".X11-unix"))
        os.makedirs(self.shm)
        os.makedirs(self.runs)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("TOVE_TEST_RUN", "TOVE_TEST_RUN_DIR", "TOVE_TEST_DISPLAYS", "TOVE_TEST_NAME")}
        self.env.update(TOVE_LEFTOVERS_X_ROOT=self.xroot, TOVE_LEFTOVERS_SHM=self.shm,
                        TOVE_LEFTOVERS_RUNS=self.runs)

    def build(self, name):
        self.fresh(name)
        path = os.path.join(self.work, name, "build")
        os.makedirs(path, exist_ok=True)
        return path

    def tool_run(self, *args, **extra):
        return subprocess.run([self.tool] + list(args), env=dict(self.env, **extra), capture_output=True,
                              text=True, errors=NAMES, timeout=120)

    def background(self, argv, **extra):
        """A program of its own session, ended at the end of the test."""
        p = subprocess.Popen(argv, env=dict(self.env, **extra), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True, errors=NAMES, start_new_session=True)
        self.children.append(p)
        return p

    def a_run(self, build, script, *extra_args, **extra):
        """A run of the build folder whose command is the shell script."""
        return self.background([self.tool, "run", build] + list(extra_args) + ["--", "sh", "-c", script], **extra)

    def run_folders(self):
        return sorted(n for n in os.listdir(self.runs) if n.startswith("tove-test-run."))

    def end_all(self):
        for p in self.children:
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except OSError:
                pass
            try:
                p.communicate(timeout=10)
            except subprocess.TimeoutExpired:
                pass


def bad_input(c):
    b = c.build("bad")
    for args, says in [(["start", os.path.join(b, "f"), "run-1"], "is not twelve or more letters and digits"),
                       (["check", os.path.join(b, "never")], "is no run's folder"),
                       (["run", b, "--"], "leftovers run BUILD"),
                       (["attach", b, "0"], "no process 0")]:
        r = c.tool_run(*args)
        check(r.returncode == 2 and says in r.stderr, "%s: exit %d, %r" % (args, r.returncode, r.stderr))


def clean_run(c):
    b = c.build("private")
    os.chmod(os.path.dirname(b), 0o700)
    out = os.path.join(c.work, "clean-env")
    # The tests' folders, and (as root) another user's way into them.
    # (A line each: a path may hold blanks.)
    script = ('printf "%s\\n" "$TMPDIR" "$XDG_RUNTIME_DIR" "$(stat -c %a "$XDG_RUNTIME_DIR")" "$TOVE_TEST_DISPLAYS" '
              '"$TOVE_TEST_RUN" >"$1"; echo x >"$TMPDIR/made"; rm "$TMPDIR/made"; ')
    if os.geteuid() == 0 and shutil.which("setpriv"):
        script += ('setpriv --reuid=65534 --regid=65534 --clear-groups sh -c \'echo x >"$TMPDIR/theirs"\' && '
                   'rm "$TMPDIR/theirs"; ')
    # The runs' root of a run outside any other: the system's /tmp.
    env = {k: v for k, v in c.env.items() if k != "TOVE_LEFTOVERS_RUNS"}
    r = subprocess.run([c.tool, "run", b, "--", "sh", "-c", script, "case", out], env=env, capture_output=True,
                       text=True, errors=NAMES, timeout=60)
    check(r.returncode == 0 and r.stderr == "", "a clean run fails (exit %d): %s" % (r.returncode, r.stderr))
    with text_file(out) as f:
        tmp, runtime, runtime_mode, records, run = f.read().splitlines()
    folder = os.path.dirname(tmp)
    check(os.path.dirname(folder) == "/tmp" and os.path.basename(folder).startswith("tove-test-run."),
          "the run's folder %s is not a fresh folder of /tmp" % folder)
    check(runtime == folder + "/runtime" and records == folder + "/displays", "the run's folders: %s %s" %
          (runtime, records))
    check(runtime_mode == "700", "the run's runtime folder has mode %s, not 700 (the user's alone)" % runtime_mode)
    check(re.fullmatch(r"[0-9a-f-]{36}", run) is not None, "the run's name %r" % run)
    check(not os.path.exists(folder), "a run that left nothing keeps its folder %s" % folder)
    check(os.listdir(os.path.join(b, "test-runs")) == [".lock"], "a run that left nothing keeps its record")
    # A run's status is its command's.
    r = subprocess.run([c.tool, "run", b, "--", "sh", "-c", "exit 3"], env=c.env, capture_output=True, text=True,
                       errors=NAMES)
    check(r.returncode == 3 and r.stderr == "", "a failing command's run: exit %d, %s" % (r.returncode, r.stderr))
    # A lock file a program left in the runtime folder, and nothing else:
    # the run fails, names it and keeps its folder for a look.
    r = subprocess.run([c.tool, "run", b, "--", "sh", "-c", 'echo >"$XDG_RUNTIME_DIR/tove-mutex-Dungeon.lock"'],
                       env=c.env, capture_output=True, text=True, errors=NAMES, timeout=60)
    folders = c.run_folders()
    check(len(folders) == 1, "a run that left a lock file does not keep its folder: %s" % folders)
    lock = os.path.join(c.runs, folders[0], "runtime", "tove-mutex-Dungeon.lock")
    check(r.returncode == 1 and listed(r.stderr) == ["in the run's runtime folder: " + lock] and os.path.exists(lock),
          "a lock file left in the runtime folder (exit %d):\n%s" % (r.returncode, r.stderr))


def beside_other_work(c):
    b = c.build("beside")
    theirs = tempfile.mkdtemp(prefix="tove-leftovers-foreign-", dir="/tmp")
    try:
        # Another run of the build folder, live all along.
        other = c.a_run(b, 'echo x >"$TMPDIR/theirs"; echo started; exec sleep 600')
        check(other.stdout.readline() == "started\n", "the other run did not start")
        stranger = c.background(["sh", "-c", "echo started; exec sleep 600"])
        stranger.stdout.readline()
        write(os.path.join(c.shm, "tovesquidAbCdEf012345XyZ-cf__metadata.shm"))
        write(os.path.join(c.shm, "pulse-shm-1234"))
        # During the run: a folder left in /tmp by another program; a
        # display ended in order; a helper of the run that removes its file
        # a second after the tests.
        script = ('echo x >"%s/picture.png"; '
                  'd=$(mktemp "$TOVE_TEST_DISPLAYS/X3.XXXXXX"); echo "3 1 1 -" >"$d"; '
                  'echo >"$TMPDIR/helper.log"; (sleep 1; rm "$TMPDIR/helper.log") & ') % theirs
        begun = time.monotonic()
        r = subprocess.run([c.tool, "run", b, "--", "sh", "-c", script], env=c.env, capture_output=True, text=True,
                           errors=NAMES, timeout=60)
        took = time.monotonic() - begun
        check(r.returncode == 0 and r.stderr == "", "beside other work the run fails (exit %d):\n%s" %
              (r.returncode, r.stderr))
        check(took < 6, "the run took %.1f s beside other work" % took)
        check(other.poll() is None and stranger.poll() is None, "the run ended a process that is not its own")
        folders = c.run_folders()
        check(len(folders) == 1, "the live run's folder is not the only one left: %s" % folders)
        check(os.path.exists(os.path.join(c.runs, folders[0], "tmp", "theirs")),
              "the run removed a file of the other run")
    finally:
        shutil.rmtree(theirs, ignore_errors=True)
    os.killpg(other.pid, signal.SIGKILL)
    other.communicate()
    os.killpg(stranger.pid, signal.SIGKILL)
    stranger.communicate()


def what_a_run_leaves(c):
    b = c.build("leaves")
    pids = os.path.join(c.work, "leaves-pids")
    write(pids)
    ended7, ended8 = ended_process(), ended_process()
    server = c.background(["sh", "-c", "echo started; exec sleep 600"])
    server.stdout.readline()
    # Display :5's server number is another program's since (a later start).
    stranger = c.background(["sh", "-c", "echo started; exec sleep 600"])
    stranger.stdout.readline()
    script = '''
        mkdir "$TMPDIR/sound"; echo >"$TMPDIR/sound/a.wav"; echo >"$TMPDIR/sound/song.mid"
        echo >"$XDG_RUNTIME_DIR/tove-mutex-Dungeon.lock"
        # Cleared its environment, left its session, holds a file open.
        setsid -f env -i sh -c 'exec 3>"$1"; echo $$ $(cut -d" " -f22 /proc/$$/stat) >>"$2"; exec sleep 600' \
          held "$TMPDIR/held.log" "$PIDS"
        r() { d=$(mktemp "$TOVE_TEST_DISPLAYS/X$1.XXXXXX"); printf '%s\\n\\n' "$*" >"$d"; }
        r 7 $E7 $(stat -c %d:%i:%.9Z "$XR/.X11-unix/X7")
        r 8 $E8 $(stat -c %d:%i:%.9Z "$XR/.X11-unix/X8")
        r 9 $S $(stat -c %d:%i:%.9Z "$XR/.X11-unix/X9")
        r 5 $F 1 -
        echo 6 >"$TOVE_TEST_DISPLAYS/X6.broken"
        echo >"$SHM/tovesquid$(echo "$TOVE_TEST_RUN" | tr -cd 0-9a-zA-Z | cut -c1-12)XyZ123-cf__metadata.shm"
        while [ $(wc -l <"$PIDS") -lt 1 ]; do sleep 0.05; done
    '''
    for number, pid in ((7, ended7[0]), (8, None), (9, server.pid)):
        x_files(c.xroot, number, pid)
    r = subprocess.run([c.tool, "run", b, "--", "sh", "-c", script], capture_output=True, text=True, errors=NAMES,
                       timeout=120, env=dict(c.env, TOVE_LEFTOVERS_WAIT="1", PIDS=pids, XR=c.xroot, SHM=c.shm,
                                             E7="%d %s" % ended7, E8="%d %s" % ended8,
                                             S="%d %s" % (server.pid, start_time(server.pid)), F=str(stranger.pid)))
    folders = c.run_folders()
    check(len(folders) == 1, "the run's folder is not kept: %s" % folders)
    folder = os.path.join(c.runs, folders[0])
    tmp = os.path.join(folder, "tmp")
    (held, held_when), = pids_in(pids)
    with text_file(os.path.join(folder, "run")) as f:
        key = re.sub("[^0-9a-zA-Z]", "", f.read())[:12]
    xr = c.xroot
    expected = sorted([
        "process of the run still running 1 s after its tests: %d sleep 600" % held,
        "in the run's folder: %s/sound/ (2 entries)" % tmp,
        "in the run's folder: %s/held.log" % tmp,
        "in the run's runtime folder: %s/runtime/tove-mutex-Dungeon.lock" % folder,
        "X lock of display :7 (server %d): %s/.X7-lock" % (ended7[0], xr),
        "X socket of display :7 (server %d): %s/.X11-unix/X7" % (ended7[0], xr),
        "X socket of display :8 (server %d): %s/.X11-unix/X8" % (ended8[0], xr),
        "X lock of display :9 (server %d): %s/.X9-lock" % (server.pid, xr),
        "X socket of display :9 (server %d): %s/.X11-unix/X9" % (server.pid, xr),
        "X server of display :9 still running: %d sleep" % server.pid,
        "display record that cannot be read: %s/displays/X6.broken" % folder,
        "shared memory of the run's squids: %s/tovesquid%sXyZ123-cf__metadata.shm" % (c.shm, key),
    ])
    check(r.returncode == 1 and listed(r.stderr) == expected, "the leftovers listed (exit %d) are\n  %s\nnot\n  %s" %
          (r.returncode, "\n  ".join(listed(r.stderr)), "\n  ".join(expected)))
    check(not running(held, held_when), "the run did not end the process it named")
    check(stranger.poll() is None, "a program of another number's record was taken for its server")
    # The next start clears what the run left (the recorded server that
    # still runs is ended with it: it is the run's), and nothing else.
    r = c.tool_run("run", b, "--", "true")
    check(r.returncode == 0, "the next run fails: %s" % r.stderr)
    check("ending %d sleep" % server.pid in r.stderr and str(stranger.pid) not in r.stderr,
          "the next start does not name what it ends:\n" + r.stderr)
    wait_for(lambda: server.poll() is not None, 10, "the next start left the recorded server running")
    check(stranger.poll() is None, "the next start ended a process that is not the run's")
    there = sorted(os.path.relpath(os.path.join(d, f), c.work) for d, _, files in os.walk(c.work) for f in files
                   if d.startswith((c.xroot, c.shm, c.runs)))
    check(there == [], "after the next start there are still\n  " + "\n  ".join(there))


def side_by_side(c):
    b = c.build("two")
    seen = os.path.join(c.work, "two-seen")
    # Each run's test makes a file, waits for the other to be there, and
    # leaves (the second run) or removes (the first) its file.
    first = c.a_run(b, 'echo "$TMPDIR" >>"$SEEN"; echo >"$TMPDIR/mine"; echo started; '
                       'while [ $(wc -l <"$SEEN") -lt 2 ]; do sleep 0.05; done; sleep 0.5; '
                       'test -f "$TMPDIR/mine" && rm "$TMPDIR/mine"', SEEN=seen)
    check(first.stdout.readline() == "started\n", "the first run did not start")
    r = subprocess.run([c.tool, "run", b, "--", "sh", "-c", 'echo "$TMPDIR" >>"$SEEN"; echo >"$TMPDIR/left"'],
                       env=dict(c.env, SEEN=seen), capture_output=True, text=True, errors=NAMES, timeout=60)
    out, err = first.communicate(timeout=60)
    with text_file(seen) as f:
        one, two = f.read().splitlines()
    check(one != two, "two runs of one build folder share %s" % one)
    check(first.returncode == 0 and err == "", "the first run, beside the second, fails (exit %d): %s" %
          (first.returncode, err))
    check(r.returncode == 1 and listed(r.stderr) == ["in the run's folder: %s/left" % two],
          "the second run's check is not exact (exit %d):\n%s" % (r.returncode, r.stderr))

    # A real ctest, by hand, beside a run of the same build folder: a small
    # project whose two tests run through testing/in-test-run, each noting
    # its run's folder and holding a file there while the other runs.
    b = c.build("ctest")
    project = os.path.join(c.work, "ctest-src")
    note = os.path.join(c.work, "ctest-seen")
    body = ('printf "%%s\\n" "$TMPDIR" "$XDG_RUNTIME_DIR" >>"%s"; echo >"$TMPDIR/$0"; sleep 2; '
            'test -f "$TMPDIR/$0" && rm "$TMPDIR/$0"') % note
    write(os.path.join(project, "CMakeLists.txt"), "\n".join([
        "cmake_minimum_required(VERSION 3.25)", "project(beside NONE)", "enable_testing()",
        *['add_test(NAME %s COMMAND sh [==[%s]==] [==[%s]==] [==[%s]==] sh -c [[%s]] %s)' %
          (n, c.launcher, sys.executable, os.path.realpath(b), body, n)
          for n in ("one", "two")], ""]))
    env = {k: v for k, v in c.env.items() if k not in ("TMPDIR", "XDG_RUNTIME_DIR")}
    subprocess.run(["cmake", "-S", project, "-B", b], env=env, check=True, capture_output=True)
    ran = c.background([c.tool, "run", b, "--", "ctest", "--test-dir", b, "-j2"])
    wait_for(lambda: os.path.exists(note), 30, "the run's ctest did not start its tests")
    by_hand = subprocess.run(["ctest", "--test-dir", b, "-j2"], env=env, capture_output=True, text=True, errors=NAMES,
                             timeout=60)
    out, err = ran.communicate(timeout=60)
    check(ran.returncode == 0 and err == "", "the run beside a ctest by hand fails (exit %d):\n%s%s" %
          (ran.returncode, out, err))
    check(by_hand.returncode == 0, "the ctest by hand beside a run fails:\n%s%s" % (by_hand.stdout, by_hand.stderr))
    with text_file(note) as f:
        folders = sorted({os.path.dirname(line) for line in f.read().splitlines() if line})
    check(len(folders) == 2, "the ctest by hand and the run do not have a folder each: %s" % folders)
    # The one by hand kept its folder (nobody checks it); the next run of
    # the build folder clears it, now that its ctest has ended.
    r = c.tool_run("run", b, "--", "true")
    check(r.returncode == 0 and r.stderr == "", "the next run fails: %s" % r.stderr)
    check(not any(os.path.exists(f) for f in folders), "the next run left an ended run's folder")


def killed_run(c):
    b = c.build("killed")
    pids = os.path.join(c.work, "killed-pids")
    # A "window manager" under the display, and a program that cleared its
    # environment and left the session; then the test waits. With Xvfb
    # missing, a stand-in server that xvfb-session takes for one.
    test = ('echo $$ $(cut -d" " -f22 /proc/$$/stat) >>"$PIDS"; '
            'sleep 600 & echo $! $(cut -d" " -f22 /proc/$!/stat) >>"$PIDS"; '
            'setsid -f env -i sh -c \'echo $$ $(cut -d" " -f22 /proc/$$/stat) >>"$1"; exec sleep 600\' x "$PIDS"; '
            'echo ready >>"$PIDS.ready"; exec sleep 600')
    extra = {"PIDS": pids}
    if not c.xvfb:
        stand_in = os.path.join(c.work, "fake-xvfb")
        write(stand_in, '#!/bin/sh\necho 44 >&3\nexec sleep 600\n')
        os.chmod(stand_in, 0o755)
        # It makes no socket; :44 may be another server's.
        extra.update(TOVE_XVFB=stand_in, TOVE_XAUTH="true", TOVE_XVFB_SESSION_X_ROOT=c.xroot)
    run = c.a_run(b, '"$SESSION" sh -c \'%s\'' % test.replace("'", "'\\''"), SESSION=c.session, **extra)
    other = c.a_run(b, 'echo started; exec sleep 600')
    other.stdout.readline()
    stranger = c.background(["sh", "-c", "echo started; exec sleep 600"])
    stranger.stdout.readline()
    wait_for(lambda: os.path.exists(pids + ".ready"), 30, "the killed run's test did not start")
    time.sleep(1)  # the runner has looked at its processes since
    folders = c.run_folders()
    folder = [f for f in folders if os.listdir(os.path.join(c.runs, f, "displays"))]
    check(len(folder) == 1, "no run's folder with a display among %s" % folders)
    folder = os.path.join(c.runs, folder[0])
    with text_file(os.path.join(folder, "displays", os.listdir(os.path.join(folder, "displays"))[0])) as f:
        number, server, server_when, socket = f.read().split()[:4]
    survivors = pids_in(pids)[1:] + [(int(server), server_when)]
    # Everything of the run but the survivors dies at once.
    victims = [run.pid, pids_in(pids)[0][0]]
    session = subprocess.run(["pgrep", "-P", str(run.pid)], capture_output=True, text=True, errors=NAMES).stdout.split()
    for pid in session:
        victims += [int(pid)] + [int(p) for p in subprocess.run(["pgrep", "-P", pid], capture_output=True,
                                                                 text=True, errors=NAMES).stdout.split()]
    # Stopped first, so that none of them sees another die (the session
    # would end its server on its way out).
    for sig in (signal.SIGSTOP, signal.SIGKILL):
        for pid in set(victims) - {p for p, _ in survivors}:
            try:
                os.kill(pid, sig)
            except OSError:
                pass
    run.wait()
    check(all(running(p, w) for p, w in survivors), "not all of the killed run's survivors run on: %s" % survivors)
    r = c.tool_run("run", b, "--", "true", TOVE_LEFTOVERS_X_ROOT="/tmp")
    check(r.returncode == 0, "the run after the killed one fails: %s" % r.stderr)
    still = [(p, w) for p, w in survivors if running(p, w)]
    check(still == [], "the start after a killed run left its processes running: %s" % still)
    for p, _ in survivors:
        check("ending %d " % p in r.stderr, "the start does not name the process %d it ended:\n%s" % (p, r.stderr))
    check(not os.path.exists(folder), "the killed run's folder is still there")
    path = "/tmp/.X11-unix/X" + number
    made = x_file_id(path)
    check(socket == "-" or made != socket, "the killed run's display socket %s is still there" % path)
    check(other.poll() is None and stranger.poll() is None, "the start ended another run's or program's process")
    check(len(c.run_folders()) == 1, "the other live run's folder is gone: %s" % c.run_folders())


def ended_runs_children(c):
    """A run that ended (its runner killed) with a process it recorded
    still running, and that process's child, started after the runner's
    last look and so in no record: the next start ends both."""
    b = c.build("children")
    folder = os.path.join(c.runs, "tove-test-run.children")
    name = "children-" + uuid.uuid4().hex
    r = c.tool_run("start", folder, name)
    check(r.returncode == 0, "start: %s" % r.stderr)
    # The parent ends on the signal, as a shell does, and leaves the child.
    parent = c.background(["sh", "-c", "sleep 600 & echo $!; wait"])
    child = int(parent.stdout.readline())
    child_when = start_time(child)
    write(os.path.join(folder, "processes"), "%d %s sh\n" % (parent.pid, start_time(parent.pid)))
    owner, owner_when = ended_process()
    write(os.path.join(b, "test-runs", name), "folder %s\nowner %d %s\n" % (folder, owner, owner_when))
    r = c.tool_run("run", b, "--", "true")
    check(r.returncode == 0, "the run after the ended one fails: %s" % r.stderr)
    wait_for(lambda: parent.poll() is not None, 10, "the ended run's recorded process runs on")
    check(not running(child, child_when), "the ended run's process was ended, its child %d runs on" % child)
    check("ending %d sleep" % child in r.stderr, "the start does not name the child it ended:\n" + r.stderr)
    check(not os.path.exists(folder), "the ended run's folder is still there")


def by_hand(c):
    """The tests of a ctest started by hand (testing/in-test-run under one
    parent, with no run's environment) share one run; Python is started for
    the first of them only, the later ones find the run by their parent.
    Another parent is another run; a run whose folder has gone is not
    taken for the parent's."""
    b = os.path.realpath(c.build("by-hand"))
    calls = os.path.join(c.work, "by-hand-python")
    python = os.path.join(c.work, "by-hand-python.sh")
    write(python, '#!/bin/sh\necho "$@" >>"%s"\nexec "%s" "$@"\n' % (calls, sys.executable))
    os.chmod(python, 0o755)
    env = {k: v for k, v in c.env.items() if k not in ("TMPDIR", "XDG_RUNTIME_DIR")}
    test = 'sh "$L" "$P" "$B" sh -c \'echo "$TMPDIR"\''

    def parent(script):
        r = subprocess.run(["sh", "-c", script + "; true"], env=dict(env, L=c.launcher, P=python, B=b),
                           capture_output=True, text=True, errors=NAMES, timeout=60)
        check(r.returncode == 0, "the tests by hand fail: %s" % r.stderr)
        return r.stdout.splitlines()

    def attaches():
        with text_file(calls) as f:
            return len(f.readlines())

    one = parent("; ".join([test] * 3))
    check(len(one) == 3 and len(set(one)) == 1 and one[0].startswith(c.runs),
          "the tests of one parent do not share a run: %s" % one)
    check(attaches() == 1, "Python was started %d times for three tests of one parent" % attaches())
    two = parent(test)
    check(two[0] != one[0] and attaches() == 2, "another parent shares a run: %s %s" % (one, two))
    gone = parent('%s >"$B/first"; cat "$B/first"; rm -r "$(dirname "$(cat "$B/first")")"; rm "$B/first"; %s'
                  % (test, test))
    check(len(gone) == 2 and gone[0] != gone[1] and os.path.isdir(gone[1]),
          "a parent's run whose folder has gone is taken again: %s" % gone)
    r = c.tool_run("run", b, "--", "true")
    check(r.returncode == 0 and c.run_folders() == [], "the next run leaves the ended runs: %s %s" %
          (r.stderr, c.run_folders()))
    check(sorted(os.listdir(os.path.join(b, "test-runs"))) == [".lock"],
          "the ended runs' records stay: %s" % os.listdir(os.path.join(b, "test-runs")))


def unrecorded_server(c):
    """An X server a test started itself, its environment cleared, out of
    its session and not through testing/xvfb-session, is named by its
    display, ended, and its display's files do not stay."""
    if not c.xvfb:
        raise Skipped("this machine has no Xvfb")
    b = c.build("unrecorded")
    number = os.path.join(c.work, "unrecorded-display")
    xvfb = os.environ.get("TOVE_XVFB") or shutil.which("Xvfb")
    script = ('setsid -f env -i "$XVFB" -displayfd 3 -nolisten tcp -noreset 3>"$N" 2>/dev/null; '
              'while [ ! -s "$N" ]; do sleep 0.05; done')
    r = subprocess.run([c.tool, "run", b, "--", "sh", "-c", script], capture_output=True, text=True, errors=NAMES,
                       timeout=120, env=dict(c.env, TOVE_LEFTOVERS_WAIT="1", TOVE_LEFTOVERS_X_ROOT="/tmp", XVFB=xvfb,
                                             N=number))
    with text_file(number) as f:
        display = int(f.read())
    faults = listed(r.stderr)
    check(r.returncode == 1 and len(faults) == 1 and re.fullmatch(
        r"X server of display :%d still running after its tests \(not recorded by testing/xvfb-session\): "
        r"\d+ Xvfb" % display, faults[0]) is not None, "the server is not named by its display (exit %d):\n%s" %
        (r.returncode, r.stderr))
    pid = int(faults[0].split()[-2])
    check(start_time(pid) is None, "the run did not end the server it named")
    # The run noted the server's socket as it was while the server ran:
    # that file is gone (a later server of the number has a file of its own).
    folder, = [os.path.join(c.runs, f) for f in c.run_folders()]
    records = os.path.join(folder, "displays")
    with text_file(os.path.join(records, os.listdir(records)[0])) as f:
        socket = f.read().split()[3]
    path = "/tmp/.X11-unix/X%d" % display
    now = x_file_id(path)
    check(socket != "-" and now != socket, "the ended server's socket %s stays (%s)" % (path, socket))

    # A server the test killed (SIGKILL) leaves its socket, and its lock
    # file when it was given its number: the run names them, knowing the
    # server as one of its processes (the test kills it once the run has
    # recorded it, or after 15 s), and the next start removes them.
    out = os.path.join(c.work, "killed-server")
    script = ('''env -i "$XVFB" $ARGS -nolisten tcp -noreset 3>"$OUT.fd" 2>/dev/null & pid=$!
        i=0
        until { [ -n "$GIVEN" ] || [ -s "$OUT.fd" ]; } && grep -qs "^[0-9]* $pid " "$TOVE_TEST_DISPLAYS"/* ||
              [ $i -ge 300 ]; do
          kill -0 $pid 2>/dev/null || break
          i=$((i + 1)); sleep 0.05
        done
        d=$(cat "$OUT.fd"); d=${d:-$GIVEN}
        echo $d $(stat -c %d:%i:%.9Z "/tmp/.X11-unix/X$d" 2>/dev/null) >"$OUT.display"
        kill -KILL $pid && echo $pid >"$OUT.killed"
        wait $pid || :''')
    for how in ("-displayfd 3", ":%d"):
        # (Tried again while another server took the number; on a machine
        # starting many X servers that happens often.)
        for _ in range(20):
            given = free_display() if "%" in how else ""
            for suffix in (".fd", ".display", ".killed"):
                write(out + suffix)
            r = subprocess.run([c.tool, "run", b, "--", "sh", "-c", script], capture_output=True, text=True,
                               errors=NAMES, timeout=120,
                               env=dict(c.env, TOVE_LEFTOVERS_WAIT="1", TOVE_LEFTOVERS_X_ROOT="/tmp", XVFB=xvfb,
                                        ARGS=how.replace("%d", str(given)), GIVEN=str(given), OUT=out))
            with text_file(out + ".killed") as f:
                killed = f.read().strip()
            with text_file(out + ".display") as f:
                number, socket = (f.read().split() + ["-"])[:2]
            lock, path = "/tmp/.X%s-lock" % number, "/tmp/.X11-unix/X" + number
            # Else the server ended by itself: its number was taken since.
            # And on a busy machine another program's X server may take the
            # number once it is killed, and so its socket: then the socket
            # is not the run's to name.
            if killed and not (r.returncode == 0 and x_file_id(path) != socket):
                break
        check(killed, "%s: the server ended before the test could kill it:\n%s" % (how, r.stderr))
        expected = ["X socket of display :%s (server %s): %s" % (number, killed, path)]
        if given:
            expected.append("X lock of display :%s (server %s): %s" % (number, killed, lock))
        # The files go before the verdict.
        after = c.tool_run("run", b, "--", "true", TOVE_LEFTOVERS_X_ROOT="/tmp")
        check(r.returncode == 1 and listed(r.stderr) == sorted(expected),
              "%s: the killed server's files are not named (exit %d):\n%s" % (how, r.returncode, r.stderr))
        check(after.returncode == 0, "%s: the run after the killed server's fails:\n%s" % (how, after.stderr))
        check(x_file_id(path) != socket, "%s: the next start left the killed server's socket %s" % (how, path))
        check(not given or read_lock(lock) != killed,
              "%s: the next start left the killed server's lock %s" % (how, lock))


def desktop_group(c):
    b = c.build("desktop")
    group = os.path.join(c.work, "desktop-tests.txt")
    write(group, "on_desktop\n")
    # A stand-in server, which the run cannot tell from other programs.
    stand_in = os.path.join(c.work, "fake-xvfb")
    write(stand_in, '#!/bin/sh\necho 45 >&3\nexec sleep 600\n')
    os.chmod(stand_in, 0o755)
    extra = {} if c.xvfb else dict(TOVE_XVFB=stand_in, TOVE_XAUTH="true", TOVE_XVFB_SESSION_X_ROOT=c.xroot)
    script = ('TOVE_TEST_NAME=on_desktop "$S" true && TOVE_TEST_NAME=off_desktop sh -c "\\"$S\\" true" && '
              'env -u TOVE_TEST_NAME "$S" true')
    says = [r"was taken by off_desktop, which is not of the desktop group \(LABELS desktop\)",
            r"was taken by a test that does not name itself \(TOVE_TEST_NAME\)"]
    # Sessions whose test cleared TOVE_TEST_DISPLAYS, or its whole
    # environment, and whose server the run cannot see (the stand-in), as
    # it does not see one that has come and gone between two of its looks
    # at its processes: each is named all the same.
    short = 'TOVE_XVFB="$FAKE" TOVE_XAUTH=true TOVE_XVFB_SESSION_X_ROOT="$XR" "$S" true'
    script += (' && TOVE_TEST_NAME=short env -u TOVE_TEST_DISPLAYS %s && '
               'TOVE_TEST_NAME=cleared sh -c \'env -i PATH="$PATH" %s\'') % (short, short)
    says += [r"was taken by %s, which is not of the desktop group \(LABELS desktop\)" % test
             for test in ("short", "cleared")]
    if c.xvfb:
        # A session whose test unset TOVE_TEST_DISPLAYS, holding its display
        # until it has been recorded (or 15 s): the run knows its server, by
        # the session's record in the run's folder or by its own.
        script += (' && R=$TOVE_TEST_DISPLAYS TOVE_TEST_NAME=unrecorded env -u TOVE_TEST_DISPLAYS "$S" sh -c '
                   '\'s=$(pgrep -P $PPID -x Xvfb); i=0; '
                   'until grep -qs "^${DISPLAY#:} $s " "$R"/* || [ $i -ge 300 ]; do i=$((i + 1)); sleep 0.05; done\'')
        says.append(r"was taken by unrecorded, which is not of the desktop group \(LABELS desktop\)")
    r = subprocess.run([c.tool, "run", b, "--desktop-tests", group, "--", "sh", "-c", script], capture_output=True,
                       text=True, errors=NAMES, timeout=120,
                       env=dict(c.env, S=c.session, FAKE=stand_in, XR=c.xroot, TOVE_LEFTOVERS_X_ROOT="/tmp", **extra))
    faults = listed(r.stderr)
    for say in says:
        check(any(re.fullmatch(r"display :\d+ \(server \d+\) " + say, f) for f in faults),
              "the check does not say %r:\n%s" % (say, r.stderr))
    check(r.returncode == 1 and len(faults) == len(says),
          "the desktop group's check (exit %d):\n%s" % (r.returncode, r.stderr))


def nested_run_server(c):
    """The X server of a run inside a test of this run is that run's: it is
    counted there, for the inner test, and not here. The inner test goes on
    until the outer run has recorded a display (which it must not), or 3 s."""
    if not c.xvfb:
        raise Skipped("this machine has no Xvfb")
    outer = c.build("nested")
    inner = os.path.join(c.work, "nested", "inner-build")
    os.makedirs(inner)
    outer_group, inner_group = (os.path.join(c.work, "nested-%s-desktop.txt" % n) for n in ("outer", "inner"))
    write(outer_group, "outer\n")
    write(inner_group, "")
    inner_test = os.path.join(c.work, "nested-inner-test.sh")
    write(inner_test, 'echo "$DISPLAY" >"$SEEN"; i=0\n'
                      'until ls "$OUTER_DISPLAYS"/* >/dev/null 2>&1 || [ $i -ge 60 ]; do i=$((i + 1)); sleep 0.05; done\n')
    err, code, seen = (os.path.join(c.work, "nested-" + n) for n in ("inner-err", "inner-code", "display"))
    script = ('OUTER_DISPLAYS=$TOVE_TEST_DISPLAYS "$L" run "$INNER" --desktop-tests "$IG" -- '
              'env TOVE_TEST_NAME=inner "$S" sh "$T" 2>"$ERR"; echo $? >"$CODE"')
    r = subprocess.run([c.tool, "run", outer, "--desktop-tests", outer_group, "--", "sh", "-c", script],
                       capture_output=True, text=True, errors=NAMES, timeout=120,
                       env=dict(c.env, TOVE_LEFTOVERS_X_ROOT="/tmp", TOVE_TEST_NAME="outer", L=c.tool, S=c.session,
                                INNER=inner, IG=inner_group, T=inner_test, ERR=err, CODE=code, SEEN=seen))
    with text_file(seen) as f:
        display = f.read().strip()
    with text_file(code) as f:
        inner_code = f.read().strip()
    with text_file(err) as f:
        inner_err = f.read()
    check(re.fullmatch(r":\d+", display) is not None, "the inner test had no display: %r" % display)
    faults = listed(inner_err)
    check(inner_code == "1" and len(faults) == 1 and re.fullmatch(
        r"display %s \(server \d+\) was taken by inner, which is not of the desktop group \(LABELS desktop\)"
        % display, faults[0]) is not None,
        "the inner run does not count its test's X server (exit %s):\n%s" % (inner_code, inner_err))
    check(r.returncode == 0 and r.stderr == "",
          "the outer run counts the X server of the run inside its test as its own (exit %d):\n%s" %
          (r.returncode, r.stderr))


def main():
    source = sys.argv[1]
    for stream in (sys.stdout, sys.stderr):
        stream.reconfigure(errors=NAMES)
    # Its name has a blank and a byte that is no UTF-8, as a user's folder
    # may (the build folders, the runs' folders and the X root of the cases
    # are in it).
    work = tempfile.mkdtemp(prefix=os.fsdecode(b"leftovers-test.a lat\xe9."), dir=os.environ.get("TMPDIR", "/tmp"))
    # Open as /tmp is: the case of a private build folder has another user
    # write in a run's folder here.
    os.chmod(work, 0o755)
    c = Case(source, work)
    cases = (bad_input, clean_run, beside_other_work, what_a_run_leaves, side_by_side, killed_run,
             ended_runs_children, by_hand, unrecorded_server, desktop_group, nested_run_server)
    chosen = [a for a in sys.argv[2:] if not a.startswith("-")]
    left_out = [a[1:] for a in sys.argv[2:] if a.startswith("-")]
    skipped = []
    try:
        for case in cases:
            if chosen and case.__name__ not in chosen or case.__name__ in left_out:
                continue
            try:
                case(c)
            except Skipped as why:
                print("%s: skipped, %s" % (case.__name__, why))
                skipped.append(case.__name__)
                continue
            print("%s: as expected" % case.__name__)
    finally:
        # Also after a fault (which it has printed): what the cases made is
        # theirs to remove, not the run's to keep.
        c.end_all()
        shutil.rmtree(work)
    if skipped:
        print("scripts/leftovers: the cases run passed; skipped: %s" % " ".join(skipped))
        return SKIPPED
    print("scripts/leftovers: all cases passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
