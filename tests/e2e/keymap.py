# Puts characters the keyboard has no keys for on keys no journey presses, so that keys typed through
# XTEST carry them. xdotool's own way (one spare key bound for a moment per character) loses characters
# under Wine, which reads a key's character from the mapping of the moment the program handles the key.
# Wine numbers such keys from a small pool of virtual-key codes in the order of their key codes (seen:
# fewer than twenty before it runs out), so the lowest spare keys are taken, a dozen characters at a time.
#   keymap.py pieces TEXT      TEXT in pieces that each fit on the spare keys, each ended by a NUL
#   keymap.py map STATE TEXT   every character of TEXT beyond ASCII on a spare key; what the keys were
#                              before the first map is kept in the file STATE
#   keymap.py restore STATE    the keys as they were (nothing to do without STATE)
import ast, ctypes, os, sys

kPiece = 12

if sys.argv[1] == "pieces":
    piece, chars = "", set()
    for c in sys.argv[2]:
        if ord(c) > 0x7F and c not in chars and len(chars) == kPiece:
            sys.stdout.write(piece + "\0")
            piece, chars = "", set()
        piece += c
        if ord(c) > 0x7F:
            chars.add(c)
    if piece:
        sys.stdout.write(piece + "\0")
    sys.exit(0)

state = sys.argv[2]
if sys.argv[1] == "restore" and not os.path.exists(state):
    sys.exit(0)

x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
x.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
d = ctypes.c_void_p(x.XOpenDisplay(None))
if not d.value:
    sys.exit("keymap: no display")
lo, hi, per = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
x.XDisplayKeycodes(d, ctypes.byref(lo), ctypes.byref(hi))
count = hi.value - lo.value + 1
m = x.XGetKeyboardMapping(d, lo.value, count, ctypes.byref(per))
keys = {lo.value + i: [m[i * per.value + j] for j in range(per.value)] for i in range(count)}
kept = ast.literal_eval(open(state).read()) if os.path.exists(state) else {}


def setKey(code, row):
    x.XChangeKeyboardMapping(d, code, len(row), (ctypes.c_ulong * len(row))(*row), 1)


def spare(row):
    # Unused, input-method and vendor keys: nothing a journey presses.
    s = row[0]
    return s == 0 or 0xFF21 <= s <= 0xFF3F or 0x1005FF00 <= s <= 0x1005FFFF or 0x1008FF00 <= s <= 0x1008FFFF


if sys.argv[1] == "restore":
    for code, row in kept.items():
        setKey(code, row)
    os.remove(state)
else:
    wanted = sorted({ord(c) for c in sys.argv[3] if ord(c) > 0x7F})
    free = [code for code in sorted(keys) if code in kept or spare(keys[code])]
    if len(wanted) > min(len(free), kPiece):
        sys.exit("keymap: %d characters at once, room for %d" % (len(wanted), min(len(free), kPiece)))
    for code, c in zip(free, wanted):
        kept.setdefault(code, keys[code])
        setKey(code, [0x1000000 + c])
    for code in free[len(wanted):]:
        if code in kept:
            setKey(code, kept[code])
    with open(state, "w") as f:
        f.write(repr(kept))
x.XSync(d, 0)
x.XCloseDisplay(d)
