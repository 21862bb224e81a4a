#!/usr/bin/env python3
"""scripts/leftovers looks only at what the run made. A folder another
program makes and leaves in /tmp during the run, another run's files and
another ctest running beside it neither fail the check nor hold it up;
each kind of leftover of the run fails it, named: what is in the run's
folder, a recorded display's X lock and socket and its server still
running, a segment of the run's squids, a process of the run. The next
run's start clears what the last run left and nothing else. The X
servers' files and the shared memory are those of folders standing for
/tmp and /dev/shm; only the foreign folder is made in /tmp itself, and
removed.

  leftovers_test.py path/to/leftovers WORK_FOLDER
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid


def check(cond, what):
    """Stops the test at its first fault."""
    if not cond:
        print("FAIL: " + what, file=sys.stderr)
        raise SystemExit(1)


def write(path, text=""):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def started(argv, env):
    """A program in a process group of its own, once it has printed its
    first line (ended with end())."""
    p = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, text=True, start_new_session=True)
    p.stdout.readline()
    return p


def end(p):
    try:
        os.killpg(p.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    p.wait()


def start_time(pid):
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[19]


def ended_process():
    """The number and start time of a process that has ended."""
    p = subprocess.Popen(["sh", "-c", "read line"], stdin=subprocess.PIPE)
    when = start_time(p.pid)
    p.communicate(b"\n")
    return p.pid, when


def record(folder, number, pid, when, socket):
    """The run's record of an X server, as testing/xvfb-session makes it."""
    write(os.path.join(folder, "displays", "X%d.%s" % (number, uuid.uuid4().hex[:6])),
          "%d %d %s %s\n" % (number, pid, when, socket))


def x_files(xroot, number, lock_pid=None):
    """An X server's socket in the X root, and its lock file naming lock_pid
    when it is given; gives the socket as testing/xvfb-session records it
    (stat's device, inode and change time)."""
    socket = os.path.join(xroot, ".X11-unix", "X%d" % number)
    write(socket)
    if lock_pid is not None:
        write(os.path.join(xroot, ".X%d-lock" % number), "%10d\n" % lock_pid)
    return subprocess.run(["stat", "-c", "%d:%i:%.9Z", socket], capture_output=True, text=True,
                          check=True).stdout.strip()


def main():
    tool, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    folder, xroot, shm = (os.path.join(work, name) for name in ("test-run", "x", "shm"))
    os.makedirs(os.path.join(xroot, ".X11-unix"))
    os.makedirs(shm)
    env = {k: v for k, v in os.environ.items() if k != "TOVE_TEST_RUN"}
    env.update(TOVE_LEFTOVERS_X_ROOT=xroot, TOVE_LEFTOVERS_SHM=shm)
    processes, foreign = [], []

    def tool_run(*args, **extra):
        return subprocess.run([tool] + list(args), env=dict(env, **extra), capture_output=True, text=True)

    def key(run):
        return re.sub("[^0-9a-z]", "", run)[:12]

    try:
        # Bad input: a run's name that cannot tell its segments apart, a
        # folder no run was started in.
        for args, says in [(["start", folder, "run-1"], "is not twelve or more letters and digits"),
                           (["check", os.path.join(work, "never")], "is no run's folder")]:
            r = tool_run(*args)
            check(r.returncode == 2 and says in r.stderr, "%s: exit %d, %r" % (args, r.returncode, r.stderr))

        # 1. Beside other work. During the run another program makes a
        # folder in /tmp and leaves it, another run's squid and another
        # program have segments in /dev/shm, and two ctests of other runs
        # run on; a display the run took ended in order, another that it
        # took is held by another server since (its socket a new file, here
        # with a lock file too); a helper of the run removes its file a
        # second after the tests and ends. The check passes at once,
        # quietly, having waited only for the helper.
        run = str(uuid.uuid4())
        r = tool_run("start", folder, run)
        check(r.returncode == 0 and r.stderr == "", "the start failed: %s" % r.stderr)
        theirs = tempfile.mkdtemp(prefix="tove-leftovers-foreign-", dir="/tmp")
        foreign.append(theirs)
        write(os.path.join(theirs, "picture.png"))
        os.makedirs(os.path.join(work, "bin"))
        os.symlink(shutil.which("sleep"), os.path.join(work, "bin", "ctest"))
        for marker in (str(uuid.uuid4()), None):
            beside = dict(env, TOVE_TEST_RUN=marker) if marker else env
            processes.append(started(["sh", "-c", "echo started; exec %s/bin/ctest 600" % work], beside))
        other_segment = "tovesquid%sAbCdEf-cf__metadata.shm" % key(str(uuid.uuid4()))
        write(os.path.join(shm, other_segment))
        write(os.path.join(shm, "pulse-shm-1234"))
        for number in (3, 4):
            record(folder, number, *ended_process(), x_files(xroot, number))
            os.unlink(os.path.join(xroot, ".X11-unix", "X%d" % number))
        x_files(xroot, 4, processes[0].pid)
        helper = started(["sh", "-c", 'echo >"$1"/tmp/helper.log; echo started; sleep 1; rm "$1"/tmp/helper.log',
                          "helper", folder], dict(env, TOVE_TEST_RUN=run))
        processes.append(helper)
        begun = time.monotonic()
        r = tool_run("check", folder)
        took = time.monotonic() - begun
        check(r.returncode == 0 and r.stderr == "",
              "beside other work the check fails (exit %d):\n%s" % (r.returncode, r.stderr))
        check(helper.poll() is not None, "the check did not wait for the run's helper")
        check(took < 5, "the check took %.1f s beside other work" % took)

        # 2. What the run leaves, each kind named: files in its folder (one
        # held open by a process that cleared its environment), the lock
        # and socket of a display whose server has ended, the socket of
        # another (its server made no lock, as with -displayfd), a server
        # still running with its lock and socket, a record that cannot be
        # read, a segment of the run's squids, a process of the run still
        # running after the wait.
        run = str(uuid.uuid4())
        r = tool_run("start", folder, run)
        check(r.returncode == 0, "the second start failed: %s" % r.stderr)
        tmp = os.path.join(folder, "tmp")
        write(os.path.join(tmp, "tove-sound-AbCdEf", "a.wav"))
        write(os.path.join(tmp, "tove-sound-AbCdEf", "song.mid"))
        held = started(["env", "-i", "sh", "-c", 'exec 3>"$1"; echo started; exec sleep 600', "held",
                        os.path.join(tmp, "held.log")], env)
        processes.append(held)
        ended7 = ended_process()
        record(folder, 7, *ended7, x_files(xroot, 7, ended7[0]))
        ended8 = ended_process()
        record(folder, 8, *ended8, x_files(xroot, 8))
        server = started(["sh", "-c", "echo started; exec sleep 600"], env)
        processes.append(server)
        record(folder, 9, server.pid, start_time(server.pid), x_files(xroot, 9, server.pid))
        write(os.path.join(folder, "displays", "X6.broken"), "6\n")
        segment = os.path.join(shm, "tovesquid%sXyZ123-cf__metadata.shm" % key(run))
        write(segment)
        lingering = started(["sh", "-c", "echo started; exec sleep 600"], dict(env, TOVE_TEST_RUN=run))
        processes.append(lingering)
        r = tool_run("check", folder, TOVE_LEFTOVERS_WAIT="1")
        listed = sorted(line.strip() for line in r.stderr.splitlines() if line.startswith("  "))
        expected = sorted([
            "in the run's folder: %s/tove-sound-AbCdEf/ (2 entries)" % tmp,
            "in the run's folder: %s/held.log" % tmp,
            "X lock of display :7 (server %d): %s/.X7-lock" % (ended7[0], xroot),
            "X socket of display :7 (server %d): %s/.X11-unix/X7" % (ended7[0], xroot),
            "X socket of display :8 (server %d): %s/.X11-unix/X8" % (ended8[0], xroot),
            "X lock of display :9 (server %d): %s/.X9-lock" % (server.pid, xroot),
            "X socket of display :9 (server %d): %s/.X11-unix/X9" % (server.pid, xroot),
            "X server of display :9 still running: %d sleep" % server.pid,
            "display record that cannot be read: %s/displays/X6.broken" % folder,
            "shared memory of the run's squids: " + segment,
            "process of the run still running 1 s after its tests: %d sleep" % lingering.pid,
        ])
        check(r.returncode == 1 and listed == expected, "the leftovers listed (exit %d) are\n  %s\nnot\n  %s" %
              (r.returncode, "\n  ".join(listed), "\n  ".join(expected)))

        # 3. The next run's start clears what the last one left, but the
        # files of a server that still runs and whatever is not the run's.
        for p in (held, lingering):
            end(p)
        r = tool_run("start", folder, str(uuid.uuid4()))
        check(r.returncode == 0, "the third start failed: %s" % r.stderr)
        there = sorted(os.path.relpath(os.path.join(d, f), work) for d, _, files in os.walk(work) for f in files
                       if not d.startswith(os.path.join(work, "bin")))
        kept = sorted(["shm/pulse-shm-1234", "shm/" + other_segment,
                       "test-run/run", "x/.X4-lock", "x/.X11-unix/X4", "x/.X9-lock", "x/.X11-unix/X9"])
        check(there == kept, "after the next start there are\n  %s\nnot\n  %s" % ("\n  ".join(there), "\n  ".join(kept)))
        r = tool_run("check", folder)
        check(r.returncode == 0 and r.stderr == "", "the fresh run fails: %s" % r.stderr)
    finally:
        for p in processes:
            end(p)
        for path in foreign:
            shutil.rmtree(path, ignore_errors=True)
    shutil.rmtree(work)
    print("scripts/leftovers: all cases passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
