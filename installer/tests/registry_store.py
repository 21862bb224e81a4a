"""The registry store as the installer tests read it back."""
import os


def read_raw_store(home, root):
    """REGEDIT4 text of one root as {KEY: {NAME: raw value bytes}}, its keys
    and names upper-cased (ASCII), as bytes: a path whose name Shift-JIS
    lacks is kept with its escape pairs (native_of). home and root may be
    str or bytes."""
    home, root = os.fsencode(home), os.fsencode(root)
    path = os.path.join(home, b".config", b"tove", b"registry", root + b".reg")
    keys = {}
    if not os.path.exists(path):
        return keys
    cur = None
    with open(path, "rb") as f:
        # No trail byte of a CP932 pair is '\r', '\n', '[', '=' or '"'.
        for line in f.read().split(b"\r\n"):
            if line.startswith(b"[") and line.endswith(b"]"):
                cur = keys.setdefault(line[1:-1][len(root) + 1:].upper(), {})
            elif cur is not None and b"=" in line:
                name, value = line.split(b"=", 1)
                cur[name.strip(b'"').upper()] = value
    return keys


def read_store(home, root):
    """REGEDIT4 text of one root as {KEY: {NAME: raw value text}}, upper-cased."""
    return {key.decode("cp932"): {name.decode("cp932"): value.decode("cp932") for name, value in values.items()}
            for key, values in read_raw_store(home, root).items()}


def unquote(value):
    """A string value's text."""
    assert value.startswith('"') and value.endswith('"'), value
    return value[1:-1].replace('\\\\', '\\').replace('\\"', '"')


def native_of(stored):
    """The system's bytes of a path as the registry store keeps it: CP932
    text in which each byte of a name CP932 cannot hold is a pair of the
    empty rows 0x85/0x86 (0x85 0xC0 a backslash)."""
    out = bytearray()
    i = 0
    while i < len(stored):
        b = stored[i]
        t = stored[i + 1] if i + 1 < len(stored) else None
        if b in (0x85, 0x86) and t is not None and (0x80 <= t <= 0xBF or (b == 0x85 and t == 0xC0)):
            out.append(0x5C if t == 0xC0 else ((0x80 if b == 0x85 else 0xC0) | (t & 0x3F)))
            i += 2
        elif (0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC) and t is not None:
            out += stored[i:i + 2].decode("cp932").encode()
            i += 2
        else:
            out += stored[i:i + 1].decode("cp932").encode()
            i += 1
    return bytes(out)


def native_string(value):
    """A raw string value (read_raw_store) as the system's bytes of the path
    it holds; None when it is no string value."""
    if not value or not (value.startswith(b'"') and value.endswith(b'"')):
        return None
    return native_of(value[1:-1].replace(b'\\\\', b'\\').replace(b'\\"', b'"'))
