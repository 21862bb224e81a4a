#!/usr/bin/env python3
"""The game's data folder travels in the package and back out with the uninstall.

    package_data_test.py PACKAGE DATA CMAKE MAKEPACKAGE SOURCE INSTALLER

1. The built package (PACKAGE, made from the data folder DATA) is flat, lists
   one [File] line per data file and sizes the installation from them; it is
   installed headless ($TOVE_DIALOG_SCRIPT) into a temporary HOME, where the
   whole folder must arrive byte for byte under <install folder>/data (a
   Japanese name, a sub-sub-folder), and the uninstall must take it away.
2. The package step itself (CMAKE -P MAKEPACKAGE) over a small made-up data
   folder: names with "=", and Shift-JIS characters whose second byte is "\\"
   or "|", install under their own names; a file that no longer exists leaves
   the package; a folder with more files than the installer can list fails the
   step with a message.
"""
import filecmp
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ToveDungeon"
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)
    return cond


def tree(root):
    """Every file below root as a sorted list of "/"-separated relative paths."""
    out = []
    for dirpath, _, files in os.walk(root):
        for f in files:
            out.append(os.path.relpath(os.path.join(dirpath, f), root).replace(os.sep, "/"))
    return sorted(out)


def uninstall_command(home):
    path = os.path.join(home, ".config", "tove", "registry", "HKEY_LOCAL_MACHINE.reg")
    if not os.path.exists(path):
        return None
    cur = False
    with open(path, encoding="cp932", newline="") as f:
        for line in f.read().split("\r\n"):
            if line.startswith("["):
                cur = line[1:-1].upper().endswith(UNINSTALL_KEY.upper())
            elif cur and line.upper().startswith('"UNINSTALLSTRING"='):
                v = line.split("=", 1)[1]
                return v[1:-1].replace('\\\\', '\\').replace('\\"', '"')
    return None


def run(argv, env, script):
    e = dict(env)
    e["TOVE_DIALOG_SCRIPT"] = script
    r = subprocess.run(argv, env=e, capture_output=True, timeout=40)
    sys.stdout.write(r.stderr.decode("utf-8", "replace"))
    check(r.returncode == 0, "exit code of %s is %d" % (argv[0], r.returncode))


def install(package, home):
    """Installs the package into HOME/opt/Tove Dungeon; returns that folder."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_") and k != "TOVE_REGISTRY_DIR"}
    env["HOME"] = home
    # The session's runtime folder, where the lock files go (without one
    # they would go to a folder of the user's own in /tmp, which stays).
    env["XDG_RUNTIME_DIR"] = os.path.join(home, ".runtime")
    os.mkdir(env["XDG_RUNTIME_DIR"], 0o700)
    target = os.path.join(home, "opt", "Tove Dungeon")
    # welcome -> read-me -> folder (typed) -> group -> create folder? yes -> finish
    script = ("click:btnNext click:btnNext set:edtFolderInput=%s click:btnNext click:btnNext answer:yes "
              "click:btnNext" % target.replace(" ", "\\s"))
    run([os.path.join(package, "install")], env, script)
    return target, env


def uninstall(home, env):
    command = uninstall_command(home)
    if check(command is not None, "uninstall command registered"):
        run(shlex.split(command), env, "click:btnNext click:btnNext")


def setup_file(package):
    with open(os.path.join(package, "UNINST.UIS"), "rb") as f:
        raw = f.read()
    return raw.decode("cp932")


def file_section(text):
    lines, inside = [], False
    for line in text.split("\r\n"):
        if line.startswith("["):
            inside = line.upper() == "[FILE]"
        elif inside and line:
            lines.append(line)
    return lines


def check_built_package(package, data):
    files = tree(data)
    check(len(files) > 0, "the data folder has files")
    for must in ("opening/ロゴサウンド.wav",):
        check(must in files, "data/%s is made" % must)
    deep = [f for f in files if f.startswith("battle/enemy/")]
    check(len(deep) > 0, "data/battle/enemy/ has files")

    # Flat: no folder in the package; every data file under its flat name.
    check(all(os.path.isfile(os.path.join(package, n)) for n in os.listdir(package)), "package folder is flat")
    for f in files:
        flat = os.path.join(package, "data_" + f.replace("/", "_"))
        check(os.path.isfile(flat) and filecmp.cmp(flat, os.path.join(data, f), shallow=False),
              "package holds data/%s as %s" % (f, os.path.basename(flat)))
    expected = {"data_" + f.replace("/", "_") for f in files}
    stale = [n for n in os.listdir(package) if n.startswith("data_") and n not in expected]
    check(not stale, "no stale data in the package: %s" % stale)

    text = setup_file(package)
    lines = file_section(text)
    check("data_opening_ロゴサウンド.wav=%INSTALLDIR%|data\\opening|0||0|0|31|ロゴサウンド.wav" in lines,
          "[File] line of the Japanese name")
    e = deep[0]
    check("data_%s=%%INSTALLDIR%%|data\\battle\\enemy|0||0|0|31|%s" % (e.replace("/", "_"), e.split("/")[-1]) in lines,
          "[File] line of a sub-sub-folder file")
    check(sum(1 for l in lines if l.startswith("data_")) == len(files), "one [File] line per data file")
    total = sum(os.path.getsize(os.path.join(data, f)) for f in files)
    size_kb = [int(l.split("=", 1)[1]) for l in text.split("\r\n") if l.startswith("InstallSizeInt=")]
    check(len(size_kb) == 1 and size_kb[0] * 1024 >= total and size_kb[0] < 200 * 1024,
          "InstallSizeInt %s KB covers the %d bytes of data" % (size_kb, total))

    home = tempfile.mkdtemp(prefix="tove-package-data-")
    try:
        target, env = install(package, home)
        installed = os.path.join(target, "data")
        check(tree(installed) == files, "installed data folder lists the same files")
        for f in ["opening/ロゴサウンド.wav", deep[0], deep[-1]] + files:
            a, b = os.path.join(data, f), os.path.join(installed, f)
            check(os.path.isfile(b) and filecmp.cmp(a, b, shallow=False), "data/%s installed byte for byte" % f)
        uninstall(home, env)
        check(not os.path.exists(installed), "data folder removed by the uninstall")
        check(not os.path.exists(target), "install folder removed")
    finally:
        shutil.rmtree(home, ignore_errors=True)


def make_package(cmake, script, source, installer, data, out):
    r = subprocess.run([cmake, "-DINSTALLER=" + installer, "-DDUNGEON=" + os.path.join(out, "no-such-program"),
                        "-DSOURCE=" + source, "-DOUT=" + out, "-DDATA=" + data, "-P", script],
                       capture_output=True, timeout=60)
    return r.returncode, (r.stdout + r.stderr).decode("utf-8", "replace")


def write(path, body):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(body)


def check_package_step(cmake, script, source, installer):
    work = tempfile.mkdtemp(prefix="tove-package-step-")
    try:
        data, out = os.path.join(work, "data"), os.path.join(work, "package")
        # "ソ" and "表" end in "\\" (0x5C) in Shift-JIS, "ポ" in "|" (0x7C).
        made = {
            "a=b.txt": b"equals\r\n",
            "ソフト/表/ポ.bin": bytes(range(256)),
            "define.dat": b"\x00\x01\x02",
            "old/gone.txt": b"stale",
        }
        for rel, body in made.items():
            write(os.path.join(data, rel), body)
        rc, log = make_package(cmake, script, source, installer, data, out)
        check(rc == 0, "package step over made-up data: " + log)
        check(os.path.isfile(os.path.join(out, "data_old_gone.txt")), "first package holds old/gone.txt")

        os.remove(os.path.join(data, "old", "gone.txt"))
        os.rmdir(os.path.join(data, "old"))
        rc, log = make_package(cmake, script, source, installer, data, out)
        check(rc == 0, "second package step: " + log)
        check(not os.path.exists(os.path.join(out, "data_old_gone.txt")), "stale package file removed")
        check("gone.txt" not in setup_file(out), "stale file no longer listed")
        check(sorted(n for n in os.listdir(out) if n.startswith("data_")) ==
              sorted("data_" + r.replace("/", "_") for r in made if r != "old/gone.txt"), "package data names")

        home = tempfile.mkdtemp(prefix="tove-package-step-home-", dir=work)
        target, env = install(out, home)
        for rel, body in made.items():
            if rel == "old/gone.txt":
                continue
            got = os.path.join(target, "data", rel)
            ok = os.path.isfile(got) and open(got, "rb").read() == body
            check(ok, "made-up data/%s installed under its own name" % rel)
        check(not os.path.exists(os.path.join(target, "data", "old")), "stale file not installed")
        uninstall(home, env)
        check(not os.path.exists(target), "made-up installation removed")

        # One file more than the installer's table takes (the read-me is the
        # other entry): the step must fail and say why.
        big = os.path.join(work, "big")
        for i in range(1502):
            write(os.path.join(big, "many", "f%04d.txt" % i), b"")
        rc, log = make_package(cmake, script, source, installer, big, os.path.join(work, "bigout"))
        check(rc != 0, "package of 1503 files fails")
        check("at most 1502" in log, "the failure says the limit: " + log)
        shutil.rmtree(os.path.join(big, "many"), ignore_errors=True)
        for i in range(1501):
            write(os.path.join(big, "many", "f%04d.txt" % i), b"")
        rc, log = make_package(cmake, script, source, installer, big, os.path.join(work, "bigout"))
        check(rc == 0, "package of exactly 1502 files is made: " + log)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    package, data, cmake, script, source, installer = sys.argv[1:7]
    check_built_package(package, data)
    check_package_step(cmake, script, source, installer)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("data folder packaged, installed and removed")
    return 0


if __name__ == "__main__":
    # What it prints may name paths, which may hold bytes that are no UTF-8.
    sys.stdout.reconfigure(errors="surrogateescape")
    sys.exit(main())
