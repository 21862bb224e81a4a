#!/usr/bin/env python3
"""Installs the game's package into a temporary HOME and removes it again.

The package folder is the build's (install program, UNINST.UIS, files). The
wizard runs unattended through the scripted form ($TOVE_DIALOG_SCRIPT); the
uninstall runs the command the installation registered, from the installed
copy of the setup file. Checks files, desktop entries (desktop-file-validate),
registry values and the uninstall entry, then that nothing is left.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

from registry_store import read_store, unquote

UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ToveDungeon"
failures = []
SOURCE_ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def game_strings(path, pattern, body=None):
    """The quoted strings a game source gives (so the read-me is checked
    against what the game shows, not against a copy of the read-me)."""
    text = open(os.path.join(SOURCE_ROOT, path), encoding="utf-8").read()
    if body is not None:
        m = re.search(body, text, re.S)
        if m is None:
            raise SystemExit("%s: no match for %r: update the read-me check" % (path, body))
        text = m.group(1)
    found = re.findall(pattern, text)
    if not found:
        raise SystemExit("%s: no match for %r: update the read-me check" % (path, pattern))
    return found


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def run(argv, env, script):
    e = dict(env)
    e["TOVE_DIALOG_SCRIPT"] = script
    e["TOVE_DIALOG_LOG"] = "1"
    r = subprocess.run(argv, env=e, capture_output=True, timeout=30)
    shown = r.stderr.decode("utf-8", "replace")
    sys.stdout.write(shown)
    check(r.returncode == 0, "exit code of %s is %d" % (argv[0], r.returncode))
    return shown


def main():
    package = sys.argv[1]
    has_game = os.path.exists(os.path.join(package, "Dungeon"))
    before = sorted(os.listdir(package))
    home = tempfile.mkdtemp(prefix="tove-package-")
    runtime = home
    try:
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_") and k != "TOVE_REGISTRY_DIR"}
        env["HOME"] = home
        # The folders of a desktop session that are the user's, not ours:
        # they stay; everything else the installer makes must go again.
        users = ["Desktop", "Games", ".config", ".config/autostart", ".local", ".local/share", ".local/share/applications"]
        for d in users:
            os.makedirs(os.path.join(home, d), exist_ok=True)
        runtime = tempfile.mkdtemp(prefix="tove-run-")
        env["XDG_RUNTIME_DIR"] = runtime
        target = os.path.join(home, "Games", "Tove Dungeon")  # in a folder the user has
        # welcome -> read-me -> folder (typed) -> group -> create folder? yes -> finish
        script = ("click:btnNext click:btnNext set:edtFolderInput=%s click:btnNext click:btnNext answer:yes "
                  "click:btnNext" % target.replace(" ", "\\s"))
        shown = run([os.path.join(package, "install")], env, script)
        # The finish page says where the uninstaller is on this system.
        check("アプリケーションメニューの「トーブダンジョン」の「トーブダンジョンのアンインストール」から" in shown
              and "アプリケーションの追加と削除" not in shown, "finish page names the uninstaller's menu entry")

        # Files.
        # The read-me page shows the package's CP932 text with CR LF; the
        # installed copy is that text in UTF-8 with LF, as iconv makes it.
        installed_readme = os.path.join(target, "doc", "README.txt")
        check(os.path.isfile(installed_readme), "README installed under doc")
        page = open(os.path.join(package, "README.txt"), "rb").read()
        check(b"\r\n" in page and page.decode("cp932").startswith("トーブダンジョン"), "the page's read-me is CP932 with CR LF")
        utf8 = subprocess.run(["iconv", "-f", "CP932", "-t", "UTF-8", os.path.join(package, "README.txt")],
                              capture_output=True, check=True).stdout.replace(b"\r\n", b"\n")
        with open(installed_readme, "rb") as b:
            installed = b.read()
            check(installed == utf8 and b"\r" not in installed, "installed README is the page's text in UTF-8 with LF")
        if has_game:
            game = os.path.join(target, "Dungeon")
            check(os.path.isfile(game) and os.access(game, os.X_OK), "Dungeon installed and executable")
        if os.path.exists(os.path.join(package, "Dungeon.png")):
            with open(os.path.join(package, "Dungeon.png"), "rb") as a:
                icon = os.path.join(target, "Dungeon.png")
                check(os.path.isfile(icon) and open(icon, "rb").read() == a.read(), "game icon installed beside the game")
        # The installer's logo is built into the program (the uninstaller,
        # a copy of it, shows it with no package beside it): the generated
        # picture's bytes are in the program, and no logo file is shipped.
        logo = os.path.join(package, os.pardir, os.pardir, "gamedata", "setup", "logo.bmp")
        if os.path.exists(os.path.join(package, "Dungeon.png")) and os.path.isfile(logo):
            with open(logo, "rb") as a, open(os.path.join(package, "install"), "rb") as b:
                picture = a.read()
                check(picture[:2] == b"BM" and picture in b.read(), "the install program carries the logo")
        check(not os.path.exists(os.path.join(package, "setup-logo.bmp")), "no logo file beside the program")
        copy = os.path.join(target, "UNINST.UIS")
        check(os.path.isfile(copy), "installed copy of the setup file")
        text = open(copy, encoding="cp932").read()
        check("[UnInstall]" in text and "InstalledFolder=" + target in text, "installed copy records the folder")
        check("PackegeMethod=2" in text and ";" not in text, "installed copy rewritten without comments")
        uninstaller = os.path.join(home, ".local", "lib", "tove-setup", "zvunin")
        check(os.path.isfile(uninstaller) and os.access(uninstaller, os.X_OK), "shared uninstaller copied")

        # Shortcuts.
        apps = os.path.join(home, ".local", "share", "applications", "トーブダンジョン")
        menu_entry = os.path.join(apps, "トーブダンジョン.desktop")
        desk_entry = os.path.join(home, "Desktop", "トーブダンジョン.desktop")
        if has_game:
            for entry in (menu_entry, desk_entry):
                check(os.path.isfile(entry), "shortcut " + entry)
                if os.path.isfile(entry) and shutil.which("desktop-file-validate"):
                    r = subprocess.run(["desktop-file-validate", entry], capture_output=True)
                    check(r.returncode == 0, "valid desktop entry: " + r.stdout.decode() + r.stderr.decode())
                body = open(entry, encoding="utf-8").read()
                check('Exec="%s"' % os.path.join(target, "Dungeon") in body, "shortcut runs the game: " + body)
                check("Path=%s\n" % target in body, "shortcut works in the install folder")
            merged = os.path.join(home, ".config", "menus", "applications-merged")
            menus = os.listdir(merged) if os.path.isdir(merged) else []
            check(len(menus) == 1, "one sub-menu for the group: %s" % menus)
            if menus:
                xml = open(os.path.join(merged, menus[0]), encoding="utf-8").read()
                check("<Name>トーブダンジョン</Name>" in xml and
                      "<Filename>トーブダンジョン-トーブダンジョン.desktop</Filename>" in xml, "sub-menu lists the game: " + xml)

        # The uninstaller's menu entry beside the game's, and the read-me that names it.
        uninstall_entry = os.path.join(apps, "トーブダンジョンのアンインストール.desktop")
        check(os.path.isfile(uninstall_entry), "menu entry of the uninstaller")
        if os.path.isfile(uninstall_entry):
            body = open(uninstall_entry, encoding="utf-8").read()
            check('Exec=%s "%s"\n' % (uninstaller, copy) in body, "the uninstaller's entry removes this copy: " + body)
            check("Name=トーブダンジョンのアンインストール\n" in body, "the entry's name")
            if shutil.which("desktop-file-validate"):
                r = subprocess.run(["desktop-file-validate", uninstall_entry], capture_output=True)
                check(r.returncode == 0, "valid desktop entry: " + r.stdout.decode() + r.stderr.decode())
        readme = open(os.path.join(target, "doc", "README.txt"), "rb").read().decode("utf-8")
        for words in ("「トーブダンジョンのアンインストール」", "save0.dat", "save4.dat", "systemdata.dat"):
            check(words in readme, "read-me names " + words)
        check("空のウィンドウ" not in readme, "read-me describes the game as it is")
        # What the game shows: MP3 cannot be chosen, the title's choice is
        # "GAME START", and the quest choice forms the party first.
        check("音声（MP3、" not in readme and "MP3 は選べません" in readme, "read-me offers no MP3")
        check("「GAME START」" in readme and "「スタート」" not in readme, "read-me names the title's choice")
        check("パーティを組んでからクエストを選ぶ" in readme, "read-me asks for the party before the quest")
        # The camp menu's entries, the title the game's window and title
        # screen show (named once, beside the package's name), and the input
        # choice of the start-up dialog and of the option screen, as the game
        # has them. Lines wrap anywhere, so they are compared joined.
        flat = re.sub(r"\n\s*", "", readme)
        camp = game_strings("game/dungeon/play/CampMenu.cpp", r'addLabel\(0, "([^"]+)"',
                            r"::NewCampMenu\(\) \{(.*?)\n\}")
        check("キャンプメニュー（%s）" % "、".join(camp) in flat, "read-me lists the camp menu as %s" % camp)
        title = game_strings("game/app/StartupDialog.h", r'kCaption = "([^"]+)"')[0]
        check(flat.count(title) == 1 and re.search("トーブダンジョンは[^。]*「%s」" % title, flat) is not None,
              "read-me names the title %s once, beside the package's name" % title)
        mouse = game_strings("game/app/StartupDialog.cpp", r'\{kMouse, 1, "([^"]+)"')[0]
        option_mouse = game_strings("game/screens/Options.cpp", r'\{2, \{"Keyboard or Joypad", "([^"]+)"\}\}')[0]
        check("設定画面で入力を「%s」に（オプション画面では「%s」に）" % (mouse, option_mouse) in flat,
              "read-me names the mouse choice of both screens")

        # Registry.
        hklm = read_store(home, "HKEY_LOCAL_MACHINE")
        entry = hklm.get(UNINSTALL_KEY.upper(), {})
        check(unquote(entry.get("DISPLAYNAME", '""')) == "トーブダンジョン", "DisplayName")
        check(unquote(entry.get("PUBLISHER", '""')) == "Tove Dungeon Project", "Publisher with UseLicenseInfo")
        command = unquote(entry.get("UNINSTALLSTRING", '""'))
        check(command == '%s "%s"' % (uninstaller, copy), "UnInstallString names the installed copy: " + command)
        hkcu = read_store(home, "HKEY_CURRENT_USER")
        values = hkcu.get("SOFTWARE\\TOVE\\DUNGEON", {})
        check(unquote(values.get("INSTALLDIR", '""')) == target, "registry value with %INSTALLDIR%")
        check(values.get("INSTALLED") == "dword:00000001", "DWORD flag value")

        # Uninstall through the registered command.
        run(shlex.split(command), env, "click:btnNext click:btnNext")
        check(not os.path.exists(target), "install folder removed")
        check(not os.path.exists(apps), "menu group removed")
        check(not os.path.exists(desk_entry), "desktop shortcut removed")
        merged = os.path.join(home, ".config", "menus", "applications-merged")
        check(not os.path.isdir(merged) or not os.listdir(merged), "sub-menu of the group removed")
        if has_game:
            check(os.path.isdir(os.path.join(home, "Desktop")), "desktop folder itself kept")
        hklm = read_store(home, "HKEY_LOCAL_MACHINE")
        check(UNINSTALL_KEY.upper() not in hklm, "uninstall entry removed")
        hkcu = read_store(home, "HKEY_CURRENT_USER")
        check(not any(k.startswith("SOFTWARE\\TOVE\\DUNGEON") for k in hkcu), "[DeleteKey] removed the game's key")
        check(not os.path.exists(uninstaller), "shared uninstaller gone with its last entry")
        check(sorted(os.listdir(package)) == before, "package folder untouched (PackegeMethod=2)")
        # Nothing of the game in the home: no file, no folder, no lock.
        left = sorted(os.path.relpath(os.path.join(d, n), home)
                      for d, ds, fs in os.walk(home) for n in ds + fs)
        check(left == sorted(users), "home holds only the user's folders: %s" % left)
        check(os.listdir(runtime) == [], "no lock file left: %s" % os.listdir(runtime))
    finally:
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(runtime, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("package installed and removed")
    return 0


if __name__ == "__main__":
    # What it prints may name paths, which may hold bytes that are no UTF-8.
    sys.stdout.reconfigure(errors="surrogateescape")
    sys.exit(main())
