#!/usr/bin/env python3
"""The built LV2 in a GTK host (jalv.gtk3, on a JACK server of its own with the dummy driver), on
the virtual X display of the test run: the editor's window sizes, made smaller and larger from its
settings menu, are the sizes the plug-in's window keeps in the host.

Usage: lv2_gtk_ui.py BUNDLE_FOLDER ARTEFACTS
"""

import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

from standalone_ui import BASE_W, BASE_H, SETTINGS_KEY, run

URI = "urn:qelmora:qm-l2-channel-eq"
# The settings menu's "Window size" item, and the sub-menu's first item (75 %) in editor pixels
# at 100 %; the sub-menu's items are 28 pixels apart.
WINDOW_SIZE_ITEM = (1160, 60)
SIZE_75_ITEM = (1420, 60)
ITEM_PITCH = 28


def geometry(wid):
    info = run("xwininfo", "-id", wid)
    values = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        if key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            values[key] = int(value)
    return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"],
            values["Height"])


class Host:
    def __init__(self, bundles, artefacts):
        self.artefacts = artefacts
        self.home = pathlib.Path(tempfile.mkdtemp(prefix="qm-lv2-"))
        self.log = open(artefacts / "lv2-gtk.log", "w")
        server = f"qm{os.getpid()}"
        env = dict(os.environ, HOME=str(self.home), JACK_DEFAULT_SERVER=server,
                   JACK_NO_AUDIO_RESERVATION="1", LV2_PATH=str(bundles))
        self.jack = subprocess.Popen(["jackd", "--no-realtime", "-n", server, "-d", "dummy",
                                      "-r", "48000", "-p", "256"], env=env, stdout=self.log,
                                     stderr=self.log)
        self.jalv = None
        try:
            subprocess.run(["jack_wait", "-s", server, "-w", "-t", "20"], env=env,
                           stdout=self.log, stderr=self.log, check=True)
            self.jalv = subprocess.Popen(["jalv.gtk3", URI], env=env, stdout=self.log,
                                         stderr=self.log)
            self.top, self.plugin = self.wait_for_windows()
        except BaseException:
            self.close()
            raise

    def windows(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.jalv.pid)],
                             capture_output=True, text=True).stdout
        return out.split()

    def wait_for_windows(self, timeout=40.0):
        """The host's window and the plug-in's own: the plug-in's is the one whose size hints
        the framework writes as the user's, the host's the widest."""
        end = time.time() + timeout
        while time.time() < end:
            if self.jalv.poll() is not None:
                raise AssertionError(f"the host ended with {self.jalv.returncode}")
            found = self.windows()
            plugin = [w for w in found
                      if "program specified base size" in run("xprop", "-id", w, "WM_NORMAL_HINTS")
                      or "user specified size" in run("xprop", "-id", w, "WM_NORMAL_HINTS")]
            if plugin and geometry(plugin[-1])[2] >= BASE_W:
                top = max(found, key=lambda w: geometry(w)[2] * 10000 + geometry(w)[3])
                time.sleep(1.0)  # first paint
                return top, plugin[-1]
            time.sleep(0.3)
        raise AssertionError("no plug-in window appeared")

    def click(self, ex, ey):
        x, y, _, _ = geometry(self.plugin)
        run("xdotool", "mousemove", str(round(x + ex)), str(round(y + ey)))
        time.sleep(0.3)
        run("xdotool", "click", "1")
        time.sleep(0.8)

    def wait_for_menus(self, count, timeout=5.0):
        """Until count popup menus (windows besides the host's and the plug-in's) are open."""
        end = time.time() + timeout
        while time.time() < end:
            if len(self.windows()) - self.idle_windows >= count:
                time.sleep(0.3)  # first paint
                return
            time.sleep(0.1)
        raise AssertionError(f"{count} menus did not open")

    def choose_size(self, index):
        """Settings, Window size, the index-th size (0 for 75 %), at the editor's current scale:
        the menus are scaled with it."""
        self.idle_windows = len(self.windows())
        _, _, w, _ = geometry(self.plugin)
        s = w / BASE_W
        self.click(SETTINGS_KEY[0] * s, SETTINGS_KEY[1] * s)
        self.wait_for_menus(1)
        x, y, _, _ = geometry(self.plugin)
        run("xdotool", "mousemove", str(round(x + WINDOW_SIZE_ITEM[0] * s)),
            str(round(y + WINDOW_SIZE_ITEM[1] * s)))
        self.wait_for_menus(2)
        self.screenshot(f"size-menu-{index}")
        # Across into the sub-menu first, as a hand would: a diagonal jump may pass over the
        # next item of the menu, which closes the sub-menu.
        run("xdotool", "mousemove", str(round(x + SIZE_75_ITEM[0] * s)),
            str(round(y + WINDOW_SIZE_ITEM[1] * s)))
        time.sleep(0.4)
        self.click(SIZE_75_ITEM[0] * s, (SIZE_75_ITEM[1] + ITEM_PITCH * index) * s)
        time.sleep(1.5)

    def choose_size_until(self, index, expected):
        """choose_size, once more when a synthesised click went astray in a busy machine (the
        menus are gone and the window kept its size): a window that snaps back fails both."""
        for _ in range(2):
            self.choose_size(index)
            size = geometry(self.plugin)[2:]
            if size == expected:
                break
            run("xdotool", "key", "Escape")
            time.sleep(0.5)
        return size

    def screenshot(self, label):
        path = self.artefacts / f"lv2-gtk-{label}.png"
        run("import", "-window", "root", str(path))
        return path

    def close(self):
        for p in (self.jalv, self.jack):
            if p is not None and p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
        self.log.close()


def in_private_shared_memory():
    """Runs this script again with a shared-memory folder of its own, where the system allows
    it: JACK keeps a registry of its servers there for the whole machine, which servers that
    ended badly or other programs' servers may have filled. True when this is the new run's
    caller: the new run's exit status."""
    if os.environ.get("QM_PRIVATE_SHM") or not shutil.which("unshare"):
        return None
    if subprocess.run(["unshare", "-rm", "true"], capture_output=True).returncode != 0:
        return None
    env = dict(os.environ, QM_PRIVATE_SHM="1")
    return subprocess.run(["unshare", "-rm", "sh", "-c",
                           'mount -t tmpfs tmpfs /dev/shm && exec "$0" "$@"', sys.executable,
                           *sys.argv], env=env).returncode


def main():
    rerun = in_private_shared_memory()
    if rerun is not None:
        sys.exit(rerun)
    bundles, artefacts = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2])
    artefacts.mkdir(parents=True, exist_ok=True)
    host = Host(bundles, artefacts)
    try:
        print("plug-in window", geometry(host.plugin), "host window", geometry(host.top))
        assert geometry(host.plugin)[2:] == (BASE_W, BASE_H)

        for index, label, expected in ((0, "75", (900, 570)), (2, "125", (1500, 950))):
            size = host.choose_size_until(index, expected)
            host.screenshot(label)
            print(f"at {label} %:", size, "host window", geometry(host.top)[2:])
            assert size == expected, f"the plug-in's window is {size} at {label} %"
        assert geometry(host.top)[2] >= 1500, "the host's window did not grow with it"
    finally:
        host.close()
    print("ok")


if __name__ == "__main__":
    main()
