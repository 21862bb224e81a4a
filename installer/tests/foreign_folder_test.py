#!/usr/bin/env python3
"""The game's package installed and removed in folders named with characters
Shift-JIS lacks (café, José, Müller), and refused where a folder's name is
no UTF-8 at all.

Each run copies the build's package into its own folder under one test root,
gives the installer its own HOME there and types the install folder, as
package_test.py does (the scripted form, $TOVE_DIALOG_SCRIPT). A run that
installs must put the files exactly in the folder typed, the menu entries
and the registry under that very HOME, and its uninstall (the command the
registry holds) must take all of it away again. A run that is refused must
say why and write nothing. No name under the test root may hold a '?': that
is what a lossy conversion makes of a name.

A folder is typed as a shell takes it: "~/..." installs below the HOME
given (never into a folder "~" below the package, the installer's current
folder), with every entry naming absolute folders that exist; the uninstall
entry's command, run as a desktop runs it, takes it all away. A relative
folder is refused on the folder page, nothing written.

Usage: foreign_folder_test.py PACKAGE_DIR
"""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

from registry_store import native_string, read_raw_store

failures = []
APPS_GROUP = "トーブダンジョン".encode()
UNINSTALL_KEY = b"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\TOVEDUNGEON"
GAME_KEY = b"SOFTWARE\\TOVE\\DUNGEON"
# The folders of a desktop session that are the user's: they stay.
USER_FOLDERS = [b"Desktop", b".config", b".config/autostart", b".local", b".local/share", b".local/share/applications"]


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)
    return cond


def show(path):
    return os.fsdecode(path) if isinstance(path, bytes) else path


def exec_of(body):
    """The arguments of a desktop entry's Exec line, unquoted as a launcher does."""
    value = key_of(body, b"Exec")
    return None if value is None else split(value)


def key_of(body, key):
    """A desktop entry's value of the key, its string escape undone."""
    for line in body.split(b"\n"):
        if line.startswith(key + b"="):
            return line[len(key) + 1:].replace(b"\\\\", b"\\")
    return None


def entries_under(folder):
    return sorted(os.path.join(d, n) for d, ds, fs in os.walk(folder) for n in fs
                  if n.endswith(b".desktop") or n.endswith(b".directory"))


def check_entries(name, home):
    """Every entry the install made under HOME validates, and what it names
    is there by an absolute path: the program to start, its folder, its icon."""
    made = entries_under(os.path.join(home, b".local", b"share")) + entries_under(os.path.join(home, b"Desktop"))
    check(made != [], "%s: the install made menu entries" % name)
    for entry in made:
        body = open(entry, "rb").read()
        if shutil.which("desktop-file-validate"):
            r = subprocess.run(["desktop-file-validate", entry], capture_output=True)
            check(r.returncode == 0, "%s: %s validates: %r" % (name, show(entry), r.stdout + r.stderr))
        if not entry.endswith(b".desktop"):
            continue
        argv = exec_of(body)
        check(argv and os.path.isabs(argv[0]) and os.access(argv[0], os.X_OK),
              "%s: %s starts a program by its absolute path: %r" % (name, show(entry), argv))
        path = key_of(body, b"Path")
        check(path is not None and os.path.isabs(path) and os.path.isdir(path),
              "%s: %s works in a folder that is there: %r" % (name, show(entry), path))
        # An icon is a theme's name, or a file by its absolute path.
        icon = key_of(body, b"Icon")
        if icon is not None and b"/" in icon:
            check(os.path.isabs(icon) and os.path.isfile(icon), "%s: %s's icon is there: %r" % (name, show(entry), icon))


def split(command):
    return [os.fsencode(a) for a in shlex.split(os.fsdecode(command))]


def names_with_question_marks(root):
    return [os.path.join(d, n) for d, ds, fs in os.walk(root) for n in ds + fs if b"?" in n]


def tree(folder):
    return sorted(os.path.relpath(os.path.join(d, n), folder) for d, ds, fs in os.walk(folder) for n in ds + fs)


def run(argv, env, script):
    e = dict(env)
    e[b"TOVE_DIALOG_SCRIPT"] = script
    e[b"TOVE_DIALOG_LOG"] = b"1"
    r = subprocess.run(argv, env=e, capture_output=True, timeout=60)
    shown = r.stderr.decode("utf-8", "replace")
    # The questions and messages the run showed (not every file it copied).
    sys.stdout.write("".join(line + "\n" for line in shown.splitlines() if line.startswith("message: ")))
    return r.returncode, shown


def make_home(home, runtime):
    for d in USER_FOLDERS:
        os.makedirs(os.path.join(home, d), exist_ok=True)
    os.makedirs(runtime, exist_ok=True)
    env = {k: v for k, v in os.environb.items() if not k.startswith(b"XDG_") and k != b"TOVE_REGISTRY_DIR"}
    env[b"HOME"] = home
    env[b"XDG_RUNTIME_DIR"] = runtime
    return env


def folder_script(target):
    # welcome -> read-me -> folder (typed) -> group -> create folder? yes -> finish
    return (b"click:btnNext click:btnNext set:edtFolderInput=" + target.replace(b" ", b"\\s") +
            b" click:btnNext click:btnNext answer:yes click:btnNext")


def round_trip(package, root, folder, home, target, typed=None):
    """Package in root/folder, HOME root/home, typed target root/target; or
    typed as given ("~/..."), the target then below HOME. With a typed
    folder the uninstall is the uninstall entry's command."""
    name = show(folder)
    pkg = os.path.join(root, folder)
    shutil.copytree(package, pkg)
    package_before = tree(pkg)
    home = os.path.join(root, home)
    target = os.path.join(home, target) if typed else os.path.join(root, target)
    env = make_home(home, os.path.join(root, folder + b"-run"))
    code, shown = run([os.path.join(pkg, b"install")], env, folder_script(typed or target))
    check(code == 0, "%s: the install exits 0, not %d" % (name, code))
    check("アンインストーラプログラム" not in shown, "%s: the package is not taken for the uninstaller" % name)
    check(os.path.isfile(os.path.join(target, b"Dungeon")), "%s: the game is in %s" % (name, show(target)))
    check(os.path.isfile(os.path.join(target, b"UNINST.UIS")), "%s: the setup file's copy is in the folder" % name)
    copy = os.path.join(target, b"UNINST.UIS")

    # The entries go under this HOME, and name the folder by its own bytes.
    apps = os.path.join(home, b".local", b"share", b"applications", APPS_GROUP)
    game_entry = os.path.join(apps, APPS_GROUP + b".desktop")
    uninstaller = os.path.join(home, b".local", b"lib", b"tove-setup", b"zvunin")
    if check(os.path.isfile(game_entry), "%s: the game's menu entry under HOME" % name):
        body = open(game_entry, "rb").read()
        check(exec_of(body) == [os.path.join(target, b"Dungeon")], "%s: the entry starts the game: %r" % (name, body))
        check(b"Path=" + target + b"\n" in body, "%s: the entry works in the folder: %r" % (name, body))
        if shutil.which("desktop-file-validate"):
            r = subprocess.run(["desktop-file-validate", game_entry], capture_output=True)
            check(r.returncode == 0, "%s: a valid desktop entry: %r" % (name, r.stdout + r.stderr))
    uninstall_entry = os.path.join(apps, "トーブダンジョンのアンインストール".encode() + b".desktop")
    if check(os.path.isfile(uninstall_entry), "%s: the uninstaller's menu entry" % name):
        body = open(uninstall_entry, "rb").read()
        check(exec_of(body) == [uninstaller, copy], "%s: it removes this copy: %r" % (name, body))
    hklm = read_raw_store(home, b"HKEY_LOCAL_MACHINE")
    command = native_string(hklm.get(UNINSTALL_KEY, {}).get(b"UNINSTALLSTRING"))
    check(command == uninstaller + b' "' + copy + b'"', "%s: the registered uninstall command: %r" % (name, command))
    hkcu = read_raw_store(home, b"HKEY_CURRENT_USER")
    installdir = native_string(hkcu.get(GAME_KEY, {}).get(b"INSTALLDIR"))
    check(installdir == target, "%s: the registry's %%INSTALLDIR%% is the folder typed: %r" % (name, installdir))
    check(names_with_question_marks(root) == [], "%s: no '?' folder: %r" % (name, names_with_question_marks(root)))
    check(not os.path.lexists(os.path.join(pkg, b"~")), "%s: no folder '~' below the package" % name)
    added = sorted(set(tree(pkg)) - set(package_before))
    check(added == [], "%s: nothing written below the package: %r" % (name, added[:10]))
    check_entries(name, home)

    # The registered command, or the uninstall entry's, takes all of it away again.
    remove = split(command) if command is not None else None
    if typed and os.path.isfile(uninstall_entry):
        remove = exec_of(open(uninstall_entry, "rb").read())
    if remove is not None:
        code, shown = run(remove, env, b"click:btnNext click:btnNext")
        check(code == 0, "%s: the uninstall exits 0, not %d" % (name, code))
    check(not os.path.exists(target), "%s: the install folder removed" % name)
    check(tree(home) == sorted(USER_FOLDERS), "%s: the home holds only the user's folders: %r" % (name, tree(home)))
    check(names_with_question_marks(root) == [], "%s: no '?' left: %r" % (name, names_with_question_marks(root)))


def refused(package, root, folder, home, target, says, typed=None):
    """An install whose entries would have to name a folder without a UTF-8
    form, or typed as a relative folder: refused with a message naming it,
    nothing written."""
    name = repr(folder)
    pkg = os.path.join(root, folder)
    shutil.copytree(package, pkg)
    home = os.path.join(root, home)
    target = os.path.join(root, target)
    runtime = os.path.join(root, folder + b"-run")
    env = make_home(home, runtime)
    before = tree(root)
    code, shown = run([os.path.join(pkg, b"install")], env, folder_script(typed or target))
    check(code != 0, "%s: the refused install does not exit 0" % name)
    check(says in shown, "%s: the message says why (%s)" % (name, says))
    check(tree(root) == before, "%s: nothing written: %r" % (name, sorted(set(tree(root)) - set(before))[:10]))


def main():
    package = os.fsencode(sys.argv[1])
    root = tempfile.mkdtemp(prefix="tove-foreign-").encode()
    try:
        # The package in café, the home in José, the folder typed in café2.
        round_trip(package, root, "café".encode(), "José/home".encode(), "café2/ゲーム".encode())
        # The package in José, the home in Müller, a folder with an emoji.
        round_trip(package, root, "packages/José".encode(), "Müller/home".encode(), "Spiele/ß \U0001F3AE/game".encode())
        # A typed folder whose name is Latin-1 (no UTF-8): the entries cannot name it.
        refused(package, root, b"plain", b"plain-home", b"caf\xe9/game", "caf\ufffd/game の名前はUTF-8")
        # A home whose name is no UTF-8: the uninstaller's entry cannot name it.
        refused(package, root, b"plain2", b"M\xfcller/home", b"plain2-target/game",
                "M\ufffdller/home/.local/lib/tove-setup の名前はUTF-8")
        # Typed from the home, with a blank and letters Shift-JIS lacks.
        round_trip(package, root, "tilde/Jeu ÿ".encode(), b"tilde-home", "Jeux/Донжон ゲーム ÿ".encode(),
                   typed="~/Jeux/Донжон ゲーム ÿ".encode())
        # Typed as a relative folder: refused, asking for a full path.
        refused(package, root, b"relative", b"relative-home", b"relative-target", "Spiele/Verlies はフルパスではありません",
                typed=b"Spiele/Verlies")
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("installed and removed in folders named outside Shift-JIS")
    return 0


if __name__ == "__main__":
    # What it prints may name paths, which may hold bytes that are no UTF-8.
    sys.stdout.reconfigure(errors="surrogateescape")
    sys.exit(main())
