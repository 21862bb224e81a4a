#!/usr/bin/env python3
"""scripts/leftovers over folders standing for /tmp and /dev/shm (made in a
work folder of the build, never in /tmp itself): what a run leaves is
listed and fails the check; what was there before, the shared folders
that stay, another live program's files and X server are left out; a
helper of the run that removes its files on its way out is waited for.

  leftovers_test.py path/to/leftovers WORK_FOLDER
"""
import os
import shutil
import signal
import subprocess
import sys
import time
import uuid

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


def write(path, text=""):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def started(script, run):
    """A shell script running with TOVE_TEST_RUN=run, in a process group of
    its own (ended with end()), once it has printed its first line."""
    p = subprocess.Popen(["sh", "-ec", script], env=dict(os.environ, TOVE_TEST_RUN=run), stdout=subprocess.PIPE,
                         text=True, start_new_session=True)
    p.stdout.readline()
    return p


def end(p):
    try:
        os.killpg(p.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    p.wait()


def other_program(run, script):
    """A live process of another run running a shell script, then waiting."""
    return started(script + "\necho started\nexec sleep 600", run)


def main():
    tool, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    tmp, shm = os.path.join(work, "tmp"), os.path.join(work, "shm")
    notes = os.path.join(work, "notes.json")
    run = str(uuid.uuid4())
    # Beside the machine's own test runs (this one's ctest among them), the
    # cases do not wait for other runs, but the one about them.
    env = dict(os.environ, TOVE_TEST_RUN=run, TOVE_LEFTOVERS_OTHER_WAIT="0")

    # There before the run: stays out of the list, also what is added
    # inside an ordinary folder; a lock folder's new file is listed.
    write(os.path.join(tmp, "before.txt"))
    write(os.path.join(tmp, "busy", "old.log"))
    write(os.path.join(tmp, "tove-locks-0", "old.lock"))
    os.makedirs(os.path.join(tmp, ".X11-unix"))
    check(subprocess.run([tool, "note", notes, tmp, shm], env=env).returncode == 0, "the note is taken")

    # What the run leaves.
    write(os.path.join(tmp, "tove-sound-AbCdEf", "a.wav"))
    write(os.path.join(tmp, "tove-sound-AbCdEf", "song.mid"))
    write(os.path.join(tmp, "tove-locks-0", "tove-game.lock"))
    write(os.path.join(tmp, ".X11-unix", "X7"))
    write(os.path.join(tmp, ".X7-lock"), "%10d\n" % 2 ** 22)  # a server that has gone
    # One that has ended and is not yet waited for.
    ended = subprocess.Popen(["true"], env=dict(os.environ, TOVE_TEST_RUN="another-run"))
    while open("/proc/%d/stat" % ended.pid).read().rsplit(")", 1)[1].split()[0] != "Z":
        time.sleep(0.01)
    write(os.path.join(tmp, ".X8-lock"), "%10d\n" % ended.pid)
    write(os.path.join(shm, "tove-segment"))
    write(os.path.join(tmp, "busy", "new.log"))
    write(os.path.join(tmp, "tove-65534", "tove-registry.lock"))
    # The shared folders of a machine, made during the run.
    os.makedirs(os.path.join(tmp, ".ICE-unix"))
    os.makedirs(os.path.join(tmp, "systemd-private-0123-colord.service-AbC"))
    # Another program's: a folder it works in, a file it holds open, and a
    # live X server with its socket.
    others = [
        other_program("another-run", "mkdir %s/theirs && cd %s/theirs" % (tmp, tmp)),
        other_program("another-run", "exec 3>%s/held.log" % tmp),
    ]
    server = other_program("another-run", "true")
    write(os.path.join(tmp, ".X5-lock"), "%10d\n" % server.pid)
    write(os.path.join(tmp, ".X11-unix", "X5"))
    others.append(server)
    # A helper of the run that removes its folder a while after the run, past
    # the time the check watches what is new for going by itself.
    helper = started("mkdir %s/helper; echo started; sleep 6; rm -r %s/helper" % (tmp, tmp), run)
    # Another program's folder that it holds nothing of, removed a second
    # after the run's helper has gone, while the check looks.
    others.append(other_program("another-run", "mkdir %s/passing && (while [ -e %s/helper ]; do sleep 0.05; done; "
                                "sleep 1; rmdir %s/passing) &" % (tmp, tmp, tmp)))
    try:
        start = time.monotonic()
        r = subprocess.run([tool, "check", notes], env=env, capture_output=True, text=True)
        took = time.monotonic() - start
    finally:
        ended.wait()
        for p in others + [helper]:
            end(p)
    listed = [line.strip() for line in r.stderr.splitlines() if line.startswith("  ")]
    print(r.stderr, end="")
    check(r.returncode == 1, "the check fails when something is left (status %d)" % r.returncode)
    expected = [
        os.path.join(tmp, ".X11-unix", "X7"),
        os.path.join(tmp, ".X7-lock"),
        os.path.join(tmp, ".X8-lock"),
        os.path.join(tmp, "tove-locks-0", "tove-game.lock"),
        os.path.join(tmp, "tove-sound-AbCdEf") + "/ (2 entries)",
        os.path.join(tmp, "tove-65534") + "/ (1 entry)",
        os.path.join(shm, "tove-segment"),
    ]
    check(sorted(listed) == sorted(expected), "the list is what the run left, a folder once:\n  %s\nnot\n  %s" %
          ("\n  ".join(listed), "\n  ".join(expected)))
    check(not os.path.exists(os.path.join(tmp, "passing")), "the other program's passing folder has gone")
    for name in ("theirs", "held.log", ".X5-lock"):
        check(os.path.join(tmp, name) + " (" in r.stderr, "%s is named as another live program's" % name)
    check(took >= 6, "the check waited for the run's helper (%.1f s)" % took)

    # Nothing new: the check passes and says nothing.
    check(subprocess.run([tool, "note", notes, tmp, shm], env=env).returncode == 0, "the second note is taken")
    r = subprocess.run([tool, "check", notes], env=env, capture_output=True, text=True)
    check(r.returncode == 0 and r.stderr == "", "a run that leaves nothing passes quietly: %d %s" %
          (r.returncode, r.stderr))

    # Another test run under way (a ctest of another run) makes a folder and
    # removes it when its tests end, past the seconds the check watches for
    # that: the check waits for it, and its folder is not listed; what this
    # run left still is.
    check(subprocess.run([tool, "note", notes, tmp, shm], env=env).returncode == 0, "the fourth note is taken")
    os.makedirs(os.path.join(work, "bin"), exist_ok=True)
    os.symlink("/bin/sleep", os.path.join(work, "bin", "ctest"))
    besides = started("mkdir %s/their-test && echo started && %s/bin/ctest 8 && rmdir %s/their-test" %
                      (tmp, work, tmp), "another-run")
    write(os.path.join(tmp, "tove-mine-AbCdEf", "left"))
    try:
        start = time.monotonic()
        r = subprocess.run([tool, "check", notes], env=dict(env, TOVE_LEFTOVERS_OTHER_WAIT="30"),
                           capture_output=True, text=True)
        took = time.monotonic() - start
    finally:
        end(besides)
    print(r.stderr, end="")
    listed = [line.strip() for line in r.stderr.splitlines() if line.startswith("  ")]
    check(r.returncode == 1 and listed == [os.path.join(tmp, "tove-mine-AbCdEf") + "/ (1 entry)"],
          "beside another run only this run's leftover is listed: %s" % listed)
    check("waiting for another test run to end" in r.stderr and took >= 7,
          "the check waited for the other run (%.1f s)" % took)
    shutil.rmtree(os.path.join(tmp, "tove-mine-AbCdEf"))

    # A process of the run that does not end holds a folder of its own: the
    # check waits for it to its limit, then lists the folder and names the
    # process.
    check(subprocess.run([tool, "note", notes, tmp, shm], env=env).returncode == 0, "the third note is taken")
    daemon = started("mkdir %s/daemon && cd %s/daemon && echo started && exec sleep 600" % (tmp, tmp), run)
    try:
        r = subprocess.run([tool, "check", notes], env=dict(env, TOVE_LEFTOVERS_WAIT="0.5"), capture_output=True,
                           text=True)
    finally:
        end(daemon)
    print(r.stderr, end="")
    check(r.returncode == 1 and "  %s/daemon/ (0 entries)" % tmp in r.stderr.splitlines(),
          "the folder of the run's process is listed")
    check("Still running from this run after 0.5 s: %d sleep" % daemon.pid in r.stderr, "the run's process is named")

    if failures:
        print("%d check(s) of scripts/leftovers failed; the folders stay in %s" % (len(failures), work))
        return 1
    shutil.rmtree(work)
    print("scripts/leftovers: all cases passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
