"""The registry store as the installer tests read it back."""
import os


def read_store(home, root):
    """REGEDIT4 text of one root as {KEY: {NAME: raw value text}}, upper-cased."""
    path = os.path.join(home, ".config", "tove", "registry", root + ".reg")
    keys = {}
    if not os.path.exists(path):
        return keys
    cur = None
    with open(path, encoding="cp932", newline="") as f:
        for line in f.read().split("\r\n"):
            if line.startswith("[") and line.endswith("]"):
                cur = keys.setdefault(line[1:-1][len(root) + 1:].upper(), {})
            elif cur is not None and "=" in line:
                name, value = line.split("=", 1)
                cur[name.strip('"').upper()] = value
    return keys


def unquote(value):
    """A string value's text."""
    assert value.startswith('"') and value.endswith('"'), value
    return value[1:-1].replace('\\\\', '\\').replace('\\"', '"')
