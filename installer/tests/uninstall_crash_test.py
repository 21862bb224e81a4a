#!/usr/bin/env python3
"""Kills an uninstall at every step and checks that running it again finishes it.

The package of crash_test.py is installed into a temporary HOME that holds
the folders a desktop session has; its uninstall runs once whole with
$TOVE_INSTALL_STEP_LOG to learn its steps, then, for each step, on a fresh
installation, the registered uninstall command is killed (SIGKILL) there and
run again. The second run must exit 0 and leave nothing of the game: no
file or folder in the HOME but the session's own, no registry value, no
uninstall entry, no menu entry, no shared uninstaller, no lock file. Before
the rerun a temporary of a killed registry rewrite is left in the store
folder, as a kill inside a rewrite leaves one: it must go with the store.

Usage: uninstall_crash_test.py <install program>
"""
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile

from crash_test import check, failures, make_package
from registry_store import read_store, unquote

UNINSTALL_KEY = "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\CRASHGAME"
# What a desktop session has before the game comes (".local/opt" is where
# programs go, the "Program Files" of the home); it stays.
USERS = ["Desktop", ".config", ".local", ".local/opt", ".local/share", ".local/share/applications"]
MENU_ENTRY = os.path.join(".local", "share", "applications", "Crash Group", "Crash Gameのアンインストール.desktop")


def fresh_home(root, env):
    home = tempfile.mkdtemp(dir=root)
    for d in USERS:
        os.makedirs(os.path.join(home, d), exist_ok=True)
    runtime = tempfile.mkdtemp(dir=root)
    e = dict(env)
    e["HOME"] = home
    e["XDG_RUNTIME_DIR"] = runtime
    return home, runtime, e


def install(package, home, e):
    target = os.path.join(home, ".local", "opt", "Crash Game")
    e = dict(e)
    e["TOVE_DIALOG_SCRIPT"] = ("click:btnNext set:edtFolderInput=%s click:btnNext answer:yes click:btnNext"
                               % target.replace(" ", "\\s"))
    r = subprocess.run([os.path.join(package, "install")], env=e, capture_output=True, timeout=60)
    if not check(r.returncode == 0, "install exits 0: %s" % r.stderr.decode(errors="replace")):
        return None
    entry = read_store(home, "HKEY_LOCAL_MACHINE").get(UNINSTALL_KEY, {})
    if not check("UNINSTALLSTRING" in entry, "install registers its uninstall command"):
        return None
    return shlex.split(unquote(entry["UNINSTALLSTRING"]))


def uninstall(command, e, extra=None):
    e = dict(e)
    e["TOVE_DIALOG_SCRIPT"] = "click:btnNext click:btnNext"
    e.update(extra or {})
    return subprocess.run(command, env=e, capture_output=True, timeout=60)


def check_nothing_left(what, home, runtime):
    left = sorted(os.path.relpath(os.path.join(d, n), home) for d, ds, fs in os.walk(home) for n in ds + fs)
    check(left == sorted(USERS), "%s: home holds only the session's folders: %s" % (what, left))
    check(UNINSTALL_KEY not in read_store(home, "HKEY_LOCAL_MACHINE"), what + ": uninstall entry removed")
    check(os.listdir(runtime) == [], "%s: no lock file left: %s" % (what, os.listdir(runtime)))


def main():
    program = sys.argv[1]
    root = tempfile.mkdtemp(prefix="tove-uncrash-")
    try:
        package = os.path.join(root, "package")
        make_package(package, program, 1)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("XDG_") and k not in ("TOVE_REGISTRY_DIR", "TOVE_INSTALL_KILL_AT",
                                                          "TOVE_INSTALL_STEP_LOG")}

        # A whole uninstall, its steps logged; the uninstaller has its menu entry.
        home, runtime, e = fresh_home(root, env)
        command = install(package, home, e)
        if command is None:
            return 1
        entry = os.path.join(home, MENU_ENTRY)
        check(os.path.isfile(entry), "the uninstaller has a menu entry")
        if os.path.isfile(entry):
            body = open(entry, encoding="utf-8").read()
            check("Exec=%s \"%s\"\n" % (command[0], command[1]) in body, "the menu entry runs the uninstall: " + body)
            if shutil.which("desktop-file-validate"):
                r = subprocess.run(["desktop-file-validate", entry], capture_output=True)
                check(r.returncode == 0, "valid menu entry: " + r.stdout.decode() + r.stderr.decode())
        log = os.path.join(root, "steps.log")
        r = uninstall(command, e, {"TOVE_INSTALL_STEP_LOG": log})
        check(r.returncode == 0, "whole uninstall exits 0")
        check_nothing_left("whole uninstall", home, runtime)
        steps = open(log).read().split() if os.path.exists(log) else []
        kinds = {s.split(":")[0] for s in steps}
        check({"remove-file", "remove-shortcut", "remove-value", "remove-key", "remove-menu", "menu-file",
               "remove-entry", "remove-setup"} <= kinds, "the uninstall reaches every kind of step: %s" % sorted(kinds))
        print("%d steps: %s" % (len(steps), " ".join(steps)))

        for step in steps:
            home, runtime, e = fresh_home(root, env)
            command = install(package, home, e)
            if command is None:
                continue
            r = uninstall(command, e, {"TOVE_INSTALL_KILL_AT": step})
            check(r.returncode == -signal.SIGKILL, "%s: killed there (exit %d)" % (step, r.returncode))
            store = os.path.join(home, ".config", "tove", "registry")
            if os.path.isdir(store):
                open(os.path.join(store, ".HKEY_CURRENT_USER.reg.tove-part-Ab12Cd"), "wb").write(b"REGEDIT4\r\n")
            r = uninstall(command, e)
            check(r.returncode == 0, "%s: the rerun exits 0 (%d): %s" % (step, r.returncode, r.stderr.decode()))
            check_nothing_left(step, home, runtime)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("every killed uninstall was finished by running it again")
    return 0


if __name__ == "__main__":
    sys.exit(main())
