#!/usr/bin/env python3
"""Kills an uninstall at every step and checks that running it again finishes it.

The package of crash_test.py is installed into a temporary HOME of one of
two kinds: an empty one, and one that holds, empty, every folder the
installer would make there (the folders of a desktop session, the menu
folders, the registry store, the shared uninstaller's folder). Its
uninstall runs once whole with $TOVE_INSTALL_STEP_LOG to learn its steps
(among them every folder the uninstall removes: "remove-folder", the
registry store's and its parent's included), then, for each step, on a
fresh installation, the registered uninstall command is killed (SIGKILL)
there and run again. The second run must exit 0 and leave nothing of the
game: the HOME holds what it held before the install (nothing, or the
user's folders, all of them), no registry value, no uninstall entry, no
menu entry, no shared uninstaller, no lock file. Before the rerun a
temporary of a killed registry rewrite is left in the store folder, as a
kill inside a rewrite leaves one: it must go too.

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
# Every folder the installer makes in an empty home besides those of the
# game and its group (".local/opt" is where programs go, the "Program
# Files" of the home). A user may have had each of them before: then it stays.
USERS = [".config", ".config/menus", ".config/menus/applications-merged", ".config/tove", ".config/tove/registry",
         ".local", ".local/lib", ".local/lib/tove-setup", ".local/opt", ".local/share", ".local/share/applications",
         ".local/share/desktop-directories", "Desktop"]
HOMES = [("empty home", []), ("the user's folders", USERS)]
GAME_FOLDERS = [".local/opt/Crash Game", ".local/opt/Crash Game/data", ".local/opt/Crash Game/doc",
                ".local/share/applications/Crash Group"]
MENU_ENTRY = os.path.join(".local", "share", "applications", "Crash Group", "Crash Gameのアンインストール.desktop")


def fresh_home(root, env, users):
    home = tempfile.mkdtemp(dir=root)
    for d in users:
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


def check_nothing_left(what, home, runtime, users):
    left = sorted(os.path.relpath(os.path.join(d, n), home) for d, ds, fs in os.walk(home) for n in ds + fs)
    check(left == sorted(users), "%s: home holds only what it held before: %s" % (what, left))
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

        for kind, users in HOMES:
            # A whole uninstall, its steps logged; the uninstaller has its menu entry.
            home, runtime, e = fresh_home(root, env, users)
            command = install(package, home, e)
            if command is None:
                return 1
            made = sorted(os.path.relpath(os.path.join(d, n), home) for d, ds, _ in os.walk(home) for n in ds)
            check(sorted(set(made) - set(GAME_FOLDERS)) == sorted(USERS),
                  "%s: the install makes the folders of USERS and the game's: %s" % (kind, made))
            entry = os.path.join(home, MENU_ENTRY)
            check(os.path.isfile(entry), "the uninstaller has a menu entry")
            if os.path.isfile(entry):
                body = open(entry, encoding="utf-8").read()
                check("Exec=%s \"%s\"\n" % (command[0], command[1]) in body, "the menu entry runs the uninstall: " + body)
                if shutil.which("desktop-file-validate"):
                    r = subprocess.run(["desktop-file-validate", entry], capture_output=True)
                    check(r.returncode == 0, "valid menu entry: " + r.stdout.decode() + r.stderr.decode())
            log = os.path.join(root, "steps.log")
            if os.path.exists(log):
                os.remove(log)
            r = uninstall(command, e, {"TOVE_INSTALL_STEP_LOG": log})
            check(r.returncode == 0, "whole uninstall exits 0")
            check_nothing_left(kind + ": whole uninstall", home, runtime, users)
            steps = open(log).read().split() if os.path.exists(log) else []
            kinds = {s.split(":")[0] for s in steps}
            want = {"remove-file", "remove-shortcut", "remove-value", "remove-key", "remove-menu", "menu-file",
                    "remove-entry", "remove-setup"} | ({"remove-folder"} if not users else set())
            check(want <= kinds, "%s: the uninstall reaches every kind of step: %s" % (kind, sorted(kinds)))
            print("%s, %d steps: %s" % (kind, len(steps), " ".join(steps)))

            # Each folder removal is a step of its own: killed after the
            # k-th, k of the folders are gone. The registry store's folder
            # and its parent "tove" go at two steps.
            gone_at = {}
            for step in steps:
                home, runtime, e = fresh_home(root, env, users)
                command = install(package, home, e)
                if command is None:
                    continue
                r = uninstall(command, e, {"TOVE_INSTALL_KILL_AT": step})
                what = "%s, %s" % (kind, step)
                check(r.returncode == -signal.SIGKILL, "%s: killed there (exit %d)" % (what, r.returncode))
                if step.startswith("remove-folder:"):
                    gone = {d for d in USERS if not os.path.isdir(os.path.join(home, d))}
                    check(len(gone) == int(step.split(":")[1]), "%s: one folder gone a step: %s" % (what, sorted(gone)))
                    gone_at[step] = gone
                store = os.path.join(home, ".config", "tove", "registry")
                if os.path.isdir(store):
                    open(os.path.join(store, ".HKEY_CURRENT_USER.reg.tove-part-Ab12Cd"), "wb").write(b"REGEDIT4\r\n")
                r = uninstall(command, e)
                check(r.returncode == 0, "%s: the rerun exits 0 (%d): %s" % (what, r.returncode, r.stderr.decode()))
                check_nothing_left(what, home, runtime, users)
            if not users:
                check(any(".config/tove/registry" in g and ".config/tove" not in g for g in gone_at.values()),
                      "a kill falls between the store folder's removal and its parent's: %s" % gone_at)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("every killed uninstall was finished by running it again")
    return 0


if __name__ == "__main__":
    # What it prints may name paths, which may hold bytes that are no UTF-8.
    sys.stdout.reconfigure(errors="surrogateescape")
    sys.exit(main())
