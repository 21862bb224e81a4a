#!/usr/bin/env python3
"""Kills a reinstall at every step and checks that the game can still be removed.

A package of version 1 is installed into a temporary HOME; then version 2
(the same files, new contents) is installed over it, and the installer
kills itself with SIGKILL at one named step ($TOVE_INSTALL_KILL_AT; the steps
are those a whole reinstall reaches, listed first through
$TOVE_INSTALL_STEP_LOG). After each kill:

- every installed file is whole, of version 1 or of version 2;
- the installed UNINST.UIS still names its folder, and the registered
  uninstall command runs, exits 0, and leaves nothing of the game: no file,
  no temporary, no folder, no shortcut, no registry value or entry; the
  home is empty again, as an uninstall after an install that was not
  killed leaves it (the folders the installer made there go too).

A first install killed at each of its menu-file writes (the temporary of
the group's sub-menu file exists then) and after it listed the folders it
is about to make is run again and removed: nothing of it may stay either.
The reinstall steps run in an empty home and, every other step, in one
that holds the installer's folders, empty, before the first install: those
stay.

Usage: crash_test.py <install program>
"""
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile

from registry_store import read_store, unquote

UNINSTALL_KEY = "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\CRASHGAME"
FILES = {  # package name -> (folder under the install folder, contents by version)
    "game.sh": ("", lambda v: b"#!/bin/sh\necho version %d\n" % v),
    "big.bin": ("data", lambda v: bytes((i * 7 + v) & 0xFF for i in range(100000))),  # four copy blocks
    "small.txt": ("data", lambda v: b"small %d\r\n" % v),
    "readme.txt": ("doc", lambda v: b"read me %d\r\n" % v),
}
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)
    return cond


def make_package(folder, program, version):
    os.makedirs(folder)
    shutil.copy2(program, os.path.join(folder, "install"))
    for name, (_, contents) in FILES.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(contents(version))
    os.chmod(os.path.join(folder, "game.sh"), 0o755)
    lines = ["[Install]", "SoftName=Crash Game", "ProjectName=CrashGame", "Version=%d" % version,
             "PackegeMethod=2", "IgNoreTimeStamp=1",
             "RegistStartMenu=1", "CreateDesktop=1", "GroupName=Crash Group", "ConfirmationGroupAuto=0", "Registry=1",
             "[UnInstallOption]", "Registry=1", "[File]"]
    for name, (sub, _) in FILES.items():
        lines.append("%s=%s|%s" % (name, "%INSTALLDIR%" if sub else "", sub))
    # A desktop shortcut, and one in the group's sub-menu (whose menu files
    # are rewritten at each entry the group gains or loses).
    lines += ["[StartMenuItem]", "1=Crash Game|game.sh||0", "2=Crash Game|game.sh||1",
              "[Registry]", "1=%%INSTALLDIR%%|Software\\Crash\\Game\\Folder|2|0",
              "2=%d|Software\\Crash\\Game\\Version|2|1" % version,
              "[DeleteKey]", "1=2|Software\\Crash"]
    with open(os.path.join(folder, "UNINST.UIS"), "wb") as f:
        f.write("\r\n".join(lines).encode("cp932") + b"\r\n")


def run(argv, env, extra=None):
    e = dict(env)
    # welcome -> folder (typed: never the system's own folders, even as root) -> pass -> finish
    target, _ = installed_state(env["HOME"])
    e["TOVE_DIALOG_SCRIPT"] = ("click:btnNext set:edtFolderInput=%s click:btnNext click:btnNext"
                               % target.replace(" ", "\\s"))
    e.update(extra or {})
    return subprocess.run(argv, env=e, capture_output=True, timeout=60)


def fresh_home(root, env, users=()):
    home = tempfile.mkdtemp(dir=root)
    for d in users:
        os.makedirs(os.path.join(home, d), exist_ok=True)
    e = dict(env)
    e["HOME"] = home
    # The session's runtime folder, where the lock files go (without one
    # they would go to a folder of the user's own in /tmp, which stays).
    e["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(dir=root)
    return home, e


def home_listing(home):
    return sorted(os.path.relpath(os.path.join(d, n), home) for d, ds, fs in os.walk(home) for n in ds + fs)


def uninstall(home, e):
    """Runs the registered uninstall command; False when there is none."""
    entry = read_store(home, "HKEY_LOCAL_MACHINE").get(UNINSTALL_KEY, {})
    if "UNINSTALLSTRING" not in entry:
        return None
    return run(shlex.split(unquote(entry["UNINSTALLSTRING"])), e)


def installed_state(home):
    target = os.path.join(home, ".local", "opt", "Crash Game")
    return target, os.path.join(home, "Desktop", "Crash Game.desktop")


def main():
    program = sys.argv[1]
    root = tempfile.mkdtemp(prefix="tove-crash-")
    try:
        v1, v2 = os.path.join(root, "v1"), os.path.join(root, "v2")
        make_package(v1, program, 1)
        make_package(v2, program, 2)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("XDG_") and k not in ("TOVE_REGISTRY_DIR", "TOVE_INSTALL_KILL_AT")}

        # The folders the installer makes in an empty home besides the
        # game's, what an install and its uninstall leave there (nothing),
        # and the steps of a first install.
        home, e = fresh_home(root, env)
        first_log = os.path.join(root, "first.log")
        check(run([os.path.join(v1, "install")], e, {"TOVE_INSTALL_STEP_LOG": first_log}).returncode == 0,
              "first install")
        users_folders = [p for p in home_listing(home) if os.path.isdir(os.path.join(home, p)) and "Crash" not in p]
        check(".config/tove/registry" in users_folders and ".local/lib/tove-setup" in users_folders,
              "the installer's folders: %s" % users_folders)
        r = uninstall(home, e)
        check(r is not None and r.returncode == 0, "uninstall of a whole install")
        baseline = home_listing(home)
        check(baseline == [], "an uninstall leaves nothing in an empty home: %s" % baseline)
        first_steps = open(first_log).read().split()
        first_kills = [s for s in first_steps if s.startswith("menu-file:") or s.startswith("folder-list:")]
        check(len([s for s in first_kills if s.startswith("menu-file:")]) >= 2,
              "an install writes the menu files: %s" % first_steps)
        check(first_steps[:1] == ["folder-list:1"], "an install lists its folders first: %s" % first_steps)
        for step in first_kills:
            home, e = fresh_home(root, env)
            r = run([os.path.join(v1, "install")], e, {"TOVE_INSTALL_KILL_AT": step})
            check(r.returncode == -signal.SIGKILL, "first install %s: killed there (exit %d)" % (step, r.returncode))
            check(run([os.path.join(v1, "install")], e).returncode == 0, "first install %s: run again" % step)
            r = uninstall(home, e)
            check(r is not None and r.returncode == 0, "first install %s: uninstalled" % step)
            left = home_listing(home)
            check(left == baseline, "first install %s: the home holds %s, not %s" % (step, left, baseline))
            shutil.rmtree(home, ignore_errors=True)

        # Every step a whole reinstall reaches.
        home, e = fresh_home(root, env)
        check(run([os.path.join(v1, "install")], e).returncode == 0, "first install")
        log = os.path.join(root, "steps.log")
        r = run([os.path.join(v2, "install")], e, {"TOVE_INSTALL_STEP_LOG": log})
        check(r.returncode == 0, "whole reinstall")
        steps = open(log).read().split()
        # The shared uninstaller is this program, copied in hundreds of
        # blocks: the first steps of each kind, then every 25th copy block.
        steps = [s for s in steps if not s.startswith("copy-block:") or int(s.split(":")[1]) <= 12
                 or int(s.split(":")[1]) % 25 == 0]
        kinds = {s.split(":")[0] for s in steps}
        check({"copy-block", "file", "shortcut", "menu-file", "registry", "setup-copy", "entry", "uninstaller"} <= kinds,
              "the reinstall reaches every kind of step: %s" % sorted(kinds))
        print("%d steps: %s" % (len(steps), " ".join(steps)))

        for n, step in enumerate(steps):
            # The folders the installer makes, a user's before the install.
            users = users_folders if n % 2 else []
            home, e = fresh_home(root, env, users)
            target, desktop = installed_state(home)
            if not check(run([os.path.join(v1, "install")], e).returncode == 0, step + ": first install"):
                continue
            r = run([os.path.join(v2, "install")], e, {"TOVE_INSTALL_KILL_AT": step})
            check(r.returncode == -signal.SIGKILL, "%s: killed there (exit %d)" % (step, r.returncode))

            # Whatever was installed is whole: version 1 or version 2.
            for name, (sub, contents) in FILES.items():
                path = os.path.join(target, sub, name)
                data = open(path, "rb").read() if os.path.exists(path) else None
                check(data in (contents(1), contents(2)), "%s: %s is whole" % (step, name))
            copy = os.path.join(target, "UNINST.UIS")
            text = open(copy, encoding="cp932", newline="").read() if os.path.exists(copy) else ""
            check("InstalledFolder=" + target + "\r\n" in text, "%s: installed copy names its folder" % step)

            entry = read_store(home, "HKEY_LOCAL_MACHINE").get(UNINSTALL_KEY, {})
            if not check("UNINSTALLSTRING" in entry, step + ": uninstall entry still there"):
                continue
            r = run(shlex.split(unquote(entry["UNINSTALLSTRING"])), e)
            check(r.returncode == 0, "%s: uninstall exits 0 (%d): %s" % (step, r.returncode, r.stderr.decode()))
            left = [os.path.join(d, f) for d, _, fs in os.walk(target) for f in fs] if os.path.exists(target) else []
            check(not os.path.exists(target), "%s: install folder removed, left: %s" % (step, left))
            check(not os.path.exists(desktop), step + ": desktop shortcut removed")
            check(UNINSTALL_KEY not in read_store(home, "HKEY_LOCAL_MACHINE"), step + ": uninstall entry removed")
            check(not any(k.startswith("SOFTWARE\\CRASH") for k in read_store(home, "HKEY_CURRENT_USER")),
                  step + ": registry values removed")
            left = home_listing(home)
            check(left == users, "%s: the home holds %s, not %s" % (step, left, users))
            shutil.rmtree(home, ignore_errors=True)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("every killed reinstall stayed removable")
    return 0


if __name__ == "__main__":
    # What it prints may name paths, which may hold bytes that are no UTF-8.
    sys.stdout.reconfigure(errors="surrogateescape")
    sys.exit(main())
