#!/usr/bin/env python3
"""Reads Standard MIDI Files on its own (no MIDI library) and prints one
summary line per file, for the music tests to compare with what the
generator meant:

  path format=F tracks=T division=D seconds=S notes=N unmatched=U
       channels=1,2,10 programs=1:48,2:33 tempos=K

Exit status 1 (with the reason on stderr) when a file is not well formed:
bad chunks, a track that runs past its length or lacks its end mark, data
bytes without a status, a note-off without its note-on.
"""
import sys


def vlq(data, pos, end):
    value = 0
    for _ in range(4):
        if pos >= end:
            raise ValueError("variable-length number runs past the track")
        b = data[pos]
        pos += 1
        value = (value << 7) | (b & 0x7F)
        if not b & 0x80:
            return value, pos
    raise ValueError("variable-length number longer than four bytes")


def check(path):
    data = open(path, "rb").read()
    if data[:4] != b"MThd" or int.from_bytes(data[4:8], "big") != 6:
        raise ValueError("no MThd header of 6 bytes")
    fmt = int.from_bytes(data[8:10], "big")
    ntracks = int.from_bytes(data[10:12], "big")
    division = int.from_bytes(data[12:14], "big")
    if fmt not in (0, 1) or division & 0x8000 or division == 0:
        raise ValueError("format %d division %d" % (fmt, division))
    pos = 14
    tempo_map = []  # (tick, microseconds per quarter)
    notes = 0
    unmatched = 0
    channels = set()
    programs = {}
    last_tick = 0
    for track in range(ntracks):
        if data[pos:pos + 4] != b"MTrk":
            raise ValueError("track %d: no MTrk" % track)
        length = int.from_bytes(data[pos + 4:pos + 8], "big")
        pos += 8
        end = pos + length
        if end > len(data):
            raise ValueError("track %d runs past the file" % track)
        tick = 0
        running = None
        ended = False
        sounding = {}
        while pos < end:
            if ended:
                raise ValueError("track %d: events after the end mark" % track)
            delta, pos = vlq(data, pos, end)
            tick += delta
            status = data[pos]
            if status == 0xFF:
                kind = data[pos + 1]
                n, pos = vlq(data, pos + 2, end)
                body = data[pos:pos + n]
                pos += n
                if kind == 0x51:
                    tempo_map.append((tick, int.from_bytes(body, "big")))
                elif kind == 0x2F:
                    ended = True
                running = None
                continue
            if status in (0xF0, 0xF7):
                n, pos = vlq(data, pos + 1, end)
                pos += n
                running = None
                continue
            if status & 0x80:
                running = status
                pos += 1
            elif running is None:
                raise ValueError("track %d: data without a status" % track)
            kind = running & 0xF0
            ch = (running & 0x0F) + 1
            size = 1 if kind in (0xC0, 0xD0) else 2
            args = data[pos:pos + size]
            pos += size
            if kind == 0x90 and args[1] > 0:
                sounding[(ch, args[0])] = sounding.get((ch, args[0]), 0) + 1
                notes += 1
                channels.add(ch)
            elif kind == 0x80 or (kind == 0x90 and args[1] == 0):
                if sounding.get((ch, args[0]), 0) == 0:
                    raise ValueError("track %d: note-off without its note at tick %d" % (track, tick))
                sounding[(ch, args[0])] -= 1
            elif kind == 0xC0:
                programs[ch] = args[0]
        if not ended:
            raise ValueError("track %d has no end mark" % track)
        if pos != end:
            raise ValueError("track %d: length mismatch" % track)
        unmatched += sum(sounding.values())
        last_tick = max(last_tick, tick)
    tempo_map.sort(key=lambda t: t[0])
    seconds = 0.0
    at = 0
    us = 500000
    for tick, value in tempo_map:
        if tick > last_tick:
            break
        seconds += (tick - at) * us / division / 1e6
        at, us = tick, value
    seconds += (last_tick - at) * us / division / 1e6
    return "%s format=%d tracks=%d division=%d seconds=%.3f notes=%d unmatched=%d channels=%s programs=%s tempos=%d" % (
        path, fmt, ntracks, division, seconds, notes, unmatched,
        ",".join(str(c) for c in sorted(channels)),
        ",".join("%d:%d" % (c, p) for c, p in sorted(programs.items())), len(tempo_map))


def main():
    status = 0
    for path in sys.argv[1:]:
        try:
            print(check(path))
        except (ValueError, IndexError) as e:
            print("%s: %s" % (path, e), file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    # What it prints may name paths, which may hold bytes that are no UTF-8.
    sys.stdout.reconfigure(errors="surrogateescape")
    sys.exit(main())
