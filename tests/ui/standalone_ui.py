#!/usr/bin/env python3
"""The built Standalone as a user meets it, on the virtual X display of the test run.

Each case starts the application with a home folder of its own, finds its window, drives it with
synthesised mouse and key events (xdotool), takes screenshots (ImageMagick's import) and checks
their pixels. The screenshots stay in the artefacts folder for a person to look at.

Usage: standalone_ui.py CASE STANDALONE ARTEFACTS SOURCE_DIR
"""

import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

BASE_W, BASE_H = 1200, 760
# The faceplate of this unit in the editor's base coordinates.
FACE = (44, 110, 159, 556)
MENU_BAR_H = 52


def run(*args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw).stdout


class Image:
    """A screenshot as RGB rows, read through a binary PPM."""

    def __init__(self, path):
        data = subprocess.run(["convert", str(path), "-depth", "8", "ppm:-"], check=True,
                              capture_output=True).stdout
        fields, rest = [], data
        while len(fields) < 4:
            rest = rest.lstrip()
            if rest.startswith(b"#"):
                rest = rest.split(b"\n", 1)[1]
                continue
            token, rest = rest.split(None, 1) if len(fields) < 3 else rest.split(b"\n", 1)
            fields.append(token)
        assert fields[0] == b"P6", fields[0]
        self.w, self.h = int(fields[1]), int(fields[2])
        self.pixels = rest[: self.w * self.h * 3]

    def at(self, x, y):
        i = (y * self.w + x) * 3
        return tuple(self.pixels[i: i + 3])

    def stats(self, x, y, w, h):
        """Mean luminance (0..1) and its standard deviation over a box."""
        values = []
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                r, g, b = self.at(xx, yy)
                values.append((0.2126 * r + 0.7152 * g + 0.0722 * b) / 255.0)
        mean = sum(values) / len(values)
        var = sum((v - mean) ** 2 for v in values) / len(values)
        return mean, var ** 0.5


class Standalone:
    def __init__(self, binary, artefacts, name):
        self.binary = binary
        self.artefacts = artefacts
        self.name = name
        self.home = pathlib.Path(tempfile.mkdtemp(prefix="qm-ui-"))
        # The application mutes its input until told otherwise and then shows a notice bar
        # above the editor: a user who works with it has unmuted it.
        config = self.home / ".config"
        config.mkdir()
        (config / "QM-L2 Channel EQ.settings").write_text(
            '<?xml version="1.0" encoding="UTF-8"?>\n'
            '<PROPERTIES><VALUE name="shouldMuteInput" val="0"/></PROPERTIES>\n')
        env = dict(os.environ, HOME=str(self.home))
        self.log = open(artefacts / f"{name}.log", "w")
        self.process = subprocess.Popen([binary], env=env, stdout=self.log, stderr=self.log)
        self.window = self.wait_for_window()

    def wait_for_window(self, timeout=30.0):
        end = time.time() + timeout
        while time.time() < end:
            if self.process.poll() is not None:
                raise AssertionError(f"the application ended with {self.process.returncode}")
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                  str(self.process.pid)], capture_output=True, text=True).stdout
            for wid in out.split():
                geometry = self.geometry(wid)
                if geometry[2] >= BASE_W // 2:
                    time.sleep(1.0)  # first paint
                    return wid
            time.sleep(0.2)
        raise AssertionError("no window appeared")

    @staticmethod
    def geometry(wid):
        info = run("xwininfo", "-id", wid)
        values = {}
        for line in info.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    values[key] = int(line.split(":")[1])
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"],
                values["Height"])

    def editor_origin(self):
        """Screen position of the editor's top left: the window less its frame, which has equal
        borders left, right and below and a title bar on top."""
        x, y, w, h = self.geometry(self.window)
        border = (w - BASE_W) // 2
        return x + border, y + h - BASE_H - border

    def screenshot(self, label):
        path = self.artefacts / f"{self.name}-{label}.png"
        run("import", "-window", "root", str(path))
        return path

    def click(self, ex, ey, button=1):
        ox, oy = self.editor_origin()
        run("xdotool", "mousemove", str(ox + ex), str(oy + ey))
        time.sleep(0.2)
        run("xdotool", "click", str(button))
        time.sleep(0.5)

    def keys(self, *names):
        for n in names:
            run("xdotool", "key", n)
            time.sleep(0.15)

    def type(self, text):
        run("xdotool", "type", "--delay", "30", text)

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
        self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)


def check_window(app, source):
    x, y, w, h = app.geometry(app.window)
    print(f"window {w} x {h} at ({x}, {y})")
    assert BASE_W <= w <= BASE_W + 16, f"width {w}"
    assert BASE_H <= h <= BASE_H + 48, f"height {h} (editor 760 and at most a title bar)"

    shot = Image(app.screenshot("window"))
    ox, oy = app.editor_origin()
    fx, fy, fw, fh = FACE
    mean, spread = shot.stats(ox + fx + 4, oy + fy + 4, fw - 8, fh - 8)
    print(f"faceplate region: mean {mean:.3f}, spread {spread:.3f}")

    # The art itself, drawn at the same size, for comparison.
    art = app.artefacts / "art-reference.png"
    run("convert", str(source / "resources" / "art_bg.png"), "-resize", f"{fw}x{fh}!", str(art))
    ref = Image(art)
    ref_mean, ref_spread = ref.stats(4, 4, fw - 8, fh - 8)
    print(f"art: mean {ref_mean:.3f}, spread {ref_spread:.3f}")
    assert spread > 0.02, "the faceplate region is blank"
    assert abs(mean - ref_mean) < 0.08, "the faceplate region does not look like the panel art"
    assert spread > 0.5 * ref_spread, "the faceplate region has less detail than the art"

    # Beside it the display area, and above it the menu bar: not the faceplate's art.
    bar_mean, _ = shot.stats(ox + 4, oy + 2, 100, MENU_BAR_H - 8)
    assert bar_mean < 0.2, f"menu bar mean {bar_mean:.3f}: dark expected"


# The LMF band's node colour on the EQ curve, and the faceplate knobs it drives, as the layout
# places them (art pixels).
LMF_NODE = (0x3A, 0x9A, 0xD6)
LMF_KNOBS = ("lmf_gain", "lmf_freq")
UNMOVED_KNOB = "hf_gain"


def layout_knob(source, control_id):
    """Centre and radius of a faceplate knob in the editor's base coordinates."""
    import json
    layout = json.loads((source / "resources" / "controls.json").read_text())
    scale = FACE[2] / layout["image"]["width"]
    for c in layout["controls"]:
        if c["id"] == control_id:
            cx, cy = c["centre"]
            return FACE[0] + cx * scale, FACE[1] + cy * scale, c["radius"] * scale
    raise AssertionError(f"no control {control_id}")


def pointer_angle(shot, ox, oy, knob):
    """Degrees clockwise from twelve o'clock of a knob's white pointer: the mean direction of the
    bright, grey pixels on its cap."""
    import math
    cx, cy, r = knob
    sx = sy = 0.0
    n = 0
    for y in range(int(cy - r), int(cy + r) + 1):
        for x in range(int(cx - r), int(cx + r) + 1):
            dx, dy = x - cx, y - cy
            d = math.hypot(dx, dy)
            if d < 0.2 * r or d > 0.62 * r:
                continue
            red, green, blue = shot.at(ox + x, oy + y)
            if min(red, green, blue) > 200 and max(red, green, blue) - min(red, green, blue) < 40:
                sx += dx / d
                sy += dy / d
                n += 1
    assert n >= 3, f"no pointer found on the knob at ({cx:.0f}, {cy:.0f})"
    return math.degrees(math.atan2(sx, -sy))


def find_node(shot, ox, oy, colour, box):
    """Centre of the pixels of a node's ring colour inside a box of base coordinates."""
    bx, by, bw, bh = box
    xs, ys = [], []
    for y in range(by, by + bh):
        for x in range(bx, bx + bw):
            px = shot.at(ox + x, oy + y)
            if sum(abs(a - b) for a, b in zip(px, colour)) < 45:
                xs.append(x)
                ys.append(y)
    assert len(xs) > 20, "the band's node is not on the curve"
    return sum(xs) / len(xs), sum(ys) / len(ys)


def drag_eq_node(app, source):
    """Drags the LMF node of the EQ curve to the top right of the plot; the LMF gain and
    frequency knobs of the faceplate turn to the ends of their travel, and no other knob moves."""
    ox, oy = app.editor_origin()
    time.sleep(1.5)  # the first measured curve arrives within a few ticks
    before = Image(app.screenshot("before"))
    knobs = {k: layout_knob(source, k) for k in LMF_KNOBS + (UNMOVED_KNOB,)}
    angles = {k: pointer_angle(before, ox, oy, v) for k, v in knobs.items()}
    print("before:", {k: round(v) for k, v in angles.items()})
    assert abs(angles["lmf_gain"]) < 15, "LMF gain starts at 0 dB, pointing up"

    # The plot, above the band cards (which repeat the colour).
    display = (FACE[0] + FACE[2] + 40, MENU_BAR_H + 20, BASE_W - FACE[0] - FACE[2] - 80, 440)
    nx, ny = find_node(before, ox, oy, LMF_NODE, display)
    print(f"LMF node at ({nx:.0f}, {ny:.0f})")
    run("xdotool", "mousemove", str(round(ox + nx)), str(round(oy + ny)))
    time.sleep(0.3)
    run("xdotool", "mousedown", "1")
    # In steps, as a hand moves: up past the plot's top, right past its end.
    for i in range(1, 21):
        run("xdotool", "mousemove", str(round(ox + nx + i * 40)), str(round(oy + ny - i * 15)))
        time.sleep(0.03)
    run("xdotool", "mouseup", "1")
    time.sleep(1.0)

    after = Image(app.screenshot("after"))
    moved = {k: pointer_angle(after, ox, oy, v) for k, v in knobs.items()}
    print("after:", {k: round(v) for k, v in moved.items()})
    for k in LMF_KNOBS:
        assert abs(moved[k] - 150) < 15, f"{k} at {moved[k]:.0f} degrees, not at the end of its travel"
    assert abs(moved[UNMOVED_KNOB] - angles[UNMOVED_KNOB]) < 5, "another knob moved"
def screen_centre():
    info = run("xwininfo", "-root")
    w = int(next(l for l in info.splitlines() if "Width:" in l).split(":")[1])
    h = int(next(l for l in info.splitlines() if "Height:" in l).split(":")[1])
    return w // 2, h // 2


def find_menu_key(app, shot):
    """The MENU key: the first key of the menu bar's left group, found by its black outline
    34 pixels wide around the key colour, on a row through the keys."""
    ox, oy = app.editor_origin()
    y = oy + 20
    dark = lambda p: max(p) < 12
    keyish = lambda p: 0x18 <= p[0] <= 0x30 and abs(p[0] - p[2]) < 12
    for x in range(ox + 150, ox + 750):
        if dark(shot.at(x, y)) and dark(shot.at(x + 33, y)) and keyish(shot.at(x + 3, y)):
            return x - ox + 17, 26
    raise AssertionError("no MENU key found in the menu bar")


# Controls in base coordinates: the INPUT knob of the display unit's strip, its value box under
# it, and the settings key at the right end of the menu bar.
INPUT_KNOB = (686, 640)
INPUT_BOX = (646, 610, 80, 70)
SETTINGS_KEY = (1127, 26)


def crop(app, shot_path, box, label):
    ox, oy = app.editor_origin()
    x, y, w, h = box
    out = app.artefacts / f"{app.name}-{label}.png"
    run("convert", str(shot_path), "-crop", f"{w}x{h}+{ox + x}+{oy + y}", "+repage", str(out))
    return out


def differing_pixels(a, b):
    result = subprocess.run(["compare", "-metric", "AE", "-fuzz", "8%", str(a), str(b), "null:"],
                            capture_output=True, text=True)
    return int(float(result.stderr.split()[0]))


def check_presets(app):
    """MENU, "Save preset…" into the temporary home; a knob turned; the preset chosen again from
    the "User" sub-menu brings the knob back."""
    menu_key = find_menu_key(app, Image(app.screenshot("start")))
    print(f"MENU key at {menu_key}")

    app.click(*menu_key)
    app.screenshot("menu-open")
    app.keys("Down", "Down", "Down", "Down")  # Init, User, Reset to default, Save preset…
    app.screenshot("menu-save-item")
    app.keys("Return")
    time.sleep(1.0)
    app.screenshot("save-dialog")
    # The chooser is centred on the screen; its file name field is near its bottom.
    cx, cy = screen_centre()
    run("xdotool", "mousemove", str(cx + 50), str(cy + 189), "click", "1")
    time.sleep(0.3)
    app.keys("ctrl+a")
    app.type("E2E Bright")
    time.sleep(0.3)
    app.screenshot("save-dialog-named")
    app.keys("Return")
    time.sleep(1.0)

    folder = app.home / "Documents" / "Qelmora" / "QM-L2" / "Presets"
    saved = sorted(p.name for p in folder.glob("*"))
    print(f"preset folder: {saved}")
    assert "E2E Bright.ombrixpreset" in saved, saved

    run("xdotool", "mousemove", "5", "5")
    time.sleep(0.5)
    before = crop(app, app.screenshot("saved"), INPUT_BOX, "knob-saved")

    ox, oy = app.editor_origin()
    run("xdotool", "mousemove", str(ox + INPUT_KNOB[0]), str(oy + INPUT_KNOB[1]), "mousedown", "1")
    for _ in range(6):
        time.sleep(0.05)
        run("xdotool", "mousemove_relative", "--", "0", "-10")
    run("xdotool", "mouseup", "1")
    run("xdotool", "mousemove", "5", "5")
    time.sleep(0.5)
    turned = crop(app, app.screenshot("turned"), INPUT_BOX, "knob-turned")
    changed = differing_pixels(before, turned)
    print(f"knob turned: {changed} pixels differ")
    assert changed > 50, "the knob did not move"

    app.click(*menu_key)
    app.keys("Down", "Down", "Right")  # Init, User, into it: its first item, the saved preset
    time.sleep(0.3)
    app.screenshot("user-menu")
    app.keys("Return")
    time.sleep(1.0)
    run("xdotool", "mousemove", "5", "5")
    time.sleep(0.5)
    back = crop(app, app.screenshot("loaded"), INPUT_BOX, "knob-loaded")
    left = differing_pixels(before, back)
    print(f"after loading: {left} pixels differ from the saved knob")
    assert left < 10, "loading the preset did not bring the knob back"


def check_notices(app):
    """The settings menu's "Third-party notices…" opens the overlay over the editor."""
    before = Image(app.screenshot("before-notices"))
    app.click(*SETTINGS_KEY)
    app.screenshot("settings-menu")
    app.keys("Down", "Down", "Down", "Down")  # Window size, displays, MIDI Learn, notices
    app.screenshot("settings-notices-item")
    app.keys("Return")
    time.sleep(1.0)
    after = Image(app.screenshot("notices"))
    ox, oy = app.editor_origin()
    # The card (240, 100, 720, 560) covers the display area; around it the editor is dimmed.
    card_before, _ = before.stats(ox + 300, oy + 200, 200, 100)
    card_after, card_spread = after.stats(ox + 300, oy + 200, 200, 100)
    dim_before, _ = before.stats(ox + 1000, oy + 300, 150, 200)
    dim_after, _ = after.stats(ox + 1000, oy + 300, 150, 200)
    print(f"card area {card_before:.3f} -> {card_after:.3f}; outside {dim_before:.3f} -> {dim_after:.3f}")
    assert dim_after < dim_before - 0.02, "the editor around the card is not dimmed"
    assert abs(card_after - card_before) > 0.02 or card_spread > 0.05, "no card shown"
    app.keys("Escape")
    time.sleep(0.5)
    closed = Image(app.screenshot("notices-closed"))
    dim_closed, _ = closed.stats(ox + 1000, oy + 300, 150, 200)
    assert abs(dim_closed - dim_before) < 0.02, "Escape did not close the overlay"


# The settings menu's "Window size" item and, in its sub-menu, the 200 % item: base coordinates
# of the editor at 100 %, the menu opening under the settings key.
WINDOW_SIZE_ITEM = (1160, 60)
SIZE_200_ITEM = (1420, 172)
MIDI_KEY = (1050, 26)
KEY_BOTTOM = 40


def open_menu_windows(app):
    """The application's popup menus: its visible windows other than the main one."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.process.pid)],
                         capture_output=True, text=True).stdout
    return [app.geometry(wid) for wid in out.split() if wid != app.window]


def check_window_200(app, source):
    app.click(*SETTINGS_KEY)
    run("xdotool", "mousemove_relative", "--", "1", "0")
    ox, oy = app.editor_origin()
    run("xdotool", "mousemove", str(ox + WINDOW_SIZE_ITEM[0]), str(oy + WINDOW_SIZE_ITEM[1]))
    time.sleep(1.0)
    app.screenshot("settings-menu")
    # The sub-menu offers 200 %: the screen of this case has room for it.
    app.click(*SIZE_200_ITEM)
    time.sleep(1.5)
    x, y, w, h = app.geometry(app.window)
    print(f"window {w} x {h} at ({x}, {y})")
    assert 2 * BASE_W <= w <= 2 * BASE_W + 16, f"width {w}"
    assert 2 * BASE_H <= h <= 2 * BASE_H + 48, f"height {h}"

    # The MIDI menu at 200 %: two items, a separator and two items' worth of border, each
    # scaled once (2 x (3 x 28 + 9 + 2 x 6) = 210), not twice.
    scale = 2
    border = (w - 2 * BASE_W) // 2
    ox, oy = x + border, y + h - 2 * BASE_H - border
    run("xdotool", "mousemove", str(ox + MIDI_KEY[0] * scale), str(oy + MIDI_KEY[1] * scale))
    time.sleep(0.2)
    run("xdotool", "click", "1")
    time.sleep(1.0)
    app.screenshot("midi-menu")
    menus = open_menu_windows(app)
    assert len(menus) == 1, f"menus open: {menus}"
    mx, my, mw, mh = menus[0]
    print(f"MIDI menu {mw} x {mh} at ({mx}, {my})")
    assert abs(mh - 210) <= 2, f"MIDI menu {mh} pixels high, 210 expected"
    assert oy + KEY_BOTTOM * scale - 2 <= my <= oy + MENU_BAR_H * scale, \
        f"the menu's top at {my - oy}: not under its key"


def main():
    case, binary, artefacts, source = sys.argv[1:5]
    artefacts = pathlib.Path(artefacts)
    artefacts.mkdir(parents=True, exist_ok=True)
    app = Standalone(binary, artefacts, case)
    try:
        {"window": lambda: check_window(app, pathlib.Path(source)),
         "presets": lambda: check_presets(app),
         "notices": lambda: check_notices(app),
         "eqdrag": lambda: drag_eq_node(app, pathlib.Path(source)),
         "window200": lambda: check_window_200(app, pathlib.Path(source))}[case]()
    finally:
        app.close()
    print("ok")


if __name__ == "__main__":
    main()
