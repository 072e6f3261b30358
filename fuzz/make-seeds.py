#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/). Run from anywhere; the
seeds are committed, so this is only needed to change them."""
import io, os, struct, zipfile, zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


# Stage files: the loader's own edge cases, every cell kind, a roomy stage, ragged lines.
put("stage", "small", "BBBBB\nBs GB\nBBBBB\n")
put("stage", "ragged-crlf", "B G\r\nBs B\r\n")
put("stage", "no-final-lf", "BBB\nBsB\nBGB")
put("stage", "every-cell", "BBBBBBBBBBBB\nBs rpuyGJKnmB\nB          B\nBBBBBBBBBBBB\n")
room = ["B" * 24] + ["B" + " " * 22 + "B" for _ in range(14)] + ["B" * 24]
room[13] = "B s  K  r  p  u y  J  GB"
room[14] = "BBBBnnBBmmBB  BBBBJJBBBB"
put("stage", "room", "\n".join(room) + "\n")
put("stage", "fall-in-goal", "BsB\nB B\nBGB\nBBB\n")
put("stage", "lowercase-ignored", "bBSsM\nBGB\tB\n")
put("stage", "empty", "")
put("stage", "only-newlines", "\n" * 64)

# Headless scripts.
put("script", "menu", "# title to options\n0 tap RETURN\n120 tap DOWN 3\n200 down Z\n210 up Z\n300 dump\n400 end\n")
put("script", "devices", "0 pad connect\n5 pad tap A 2\n10 remote connect\n12 remote accel 0 -1.5 0.04\n"
    "20 remote tap TWO\n30 shot a.png\n40 pad disconnect\n50 remote disconnect\n60 close\n")
put("script", "bad", "10 tap NOPE\n")
put("script", "codes", "0 down 200\n1 up 200\n2 tap 57 100000\n")

# Save files: the default record, its edges and damaged values.
def save(**changes):
    w = [0] * 500
    w[1:11] = [200, 205, 208, 203, 44, 45, 1, 16, 32, 4096]
    for i in range(270, 470):
        w[i] = 9999999
    for k, v in changes.items():
        idx, val = v
        if isinstance(idx, range):
            for i in idx:
                w[i] = val
        else:
            w[idx] = val
    return struct.pack("<500i", *w)

put("save", "default", save())
put("save", "cleared", save(sets=(range(30, 50), 1), points=(range(50, 70), 12), stages=(range(70, 270), 1),
                          records=(range(270, 470), 12345), seen=(471, 1), perfect=(472, 1), skip=(28, 2)))
put("save", "damaged", save(skip=(28, -7), window=(29, 5), light=(27, 99), key=(1, 9999), pad=(8, -1),
                           sets=(range(30, 50), -3), records=(range(270, 470), -1), points=(range(50, 70), 1 << 30)))
put("save", "short", save()[:777])
put("save", "empty", b"")

# Archives: the plain ZIP inside tpabj.dat (the target packs it), small and with odd corners.
def zipped(entries, compression=zipfile.ZIP_DEFLATED):
    b = io.BytesIO()
    with zipfile.ZipFile(b, "w", compression) as z:
        for name, data in sorted(entries):
            info = zipfile.ZipInfo(name, date_time=(2000, 1, 1, 12, 0, 0))
            info.compress_type = compression
            z.writestr(info, data)
    return b.getvalue()

stage0 = "BBBBB\nBs GB\nBBBBB\n"
put("archive", "stored", zipped([("a.txt", "hello"), ("stage0.stg", stage0)], zipfile.ZIP_STORED))
put("archive", "deflated", zipped([("a.txt", "hello " * 200), ("block.png", bytes(range(256)) * 4),
                                   ("stage0.stg", stage0 * 50)]))
put("archive", "subfolder-and-dotdot", zipped([("../evil.txt", "x"), ("b/c.txt", "y")], zipfile.ZIP_STORED))
put("archive", "empty", b"PK\x05\x06" + b"\0" * 18)
# A directory entry that claims 4 GiB for a 5-byte entry.
z = bytearray(zipped([("a.txt", "hello")], zipfile.ZIP_STORED))
cd = z.find(b"PK\x01\x02")
struct.pack_into("<I", z, cd + 24, 0xFFFFFFF0)
put("archive", "huge-declared-size", bytes(z))

# Wii Remote reports (the target takes lengths from the end of the input).
reports = [
    bytes([0x20, 0x00, 0x00, 0x12, 0x00, 0x00, 0xC8]),              # status, extension bit set
    bytes([0x30, 0x08, 0x01]),                                      # buttons
    bytes([0x31, 0x00, 0x00, 0x80, 0x80, 0x99]),                    # buttons + accel, at rest
    bytes([0x31, 0x00, 0x02, 0x80, 0x66, 0x80]),
    bytes([0x21, 0x00, 0x00, 0xF0, 0x00, 0x16]) + bytes(16),        # a memory answer
    bytes([0x22, 0x00, 0x00, 0x16, 0x00]),                          # write acknowledged
    bytes([0x37]) + bytes(21),
    bytes([0x35, 0, 0, 0x80, 0x80, 0x99]) + bytes(16),
]
body = b"".join(reports)
tail = bytes([len(r) - 1 for r in reversed(reports)])  # ConsumeIntegralInRange(1, 22) reads from the end
put("wiimote", "reports", body + tail + b"\x00")
put("wiimote", "reconnect", bytes(range(20)) + body + tail + b"\x07")
put("wiimote", "extension", body + tail + bytes([1, 0x38]))

# Replay files: the 225020-byte log image (stage, kind, cursor, frameCount, 3750 frames of 15 values,
# the active byte and padding).
def replay(stage, kind, frames, frame_count, active=1, cursor=0):
    out = struct.pack("<4i", stage, kind, cursor, frame_count)
    for i in range(3750):
        values = frames(i) if i < frame_count else [0] * 15
        out += struct.pack("<15i", *values)
    return out + bytes([active, 0, 0, 0])

def walker(i):  # right held, a jump every 40 frames
    return [0, 1, 0, 0, 0, 0, 1 if i % 40 < 12 else 0, 0] + [0] * 7

def dasher(i):  # the remote: action with B and a dash or high jump command now and then
    action = 1 if i % 90 < 30 else 0
    cmds = [30 - i % 30 if i % 90 < 30 and i % 180 < 90 else 0, 30 - i % 30 if 90 <= i % 180 < 120 else 0,
            0, 0, 0, 0, 0]
    return [0, 1, 0, 0, action, action, 1 if i % 50 < 10 else 0, 0] + cmds

put("replay", "keyboard-walk", replay(9, 1, walker, 1000))
put("replay", "remote-dash", replay(9, 2, dasher, 3750, active=0))
put("replay", "short", replay(9, 1, walker, 1000)[:1000])
put("replay", "damaged-header", replay(-5, 7, walker, 99999, active=0, cursor=-3))
