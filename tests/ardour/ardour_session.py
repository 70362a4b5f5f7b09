#!/usr/bin/env python3
"""The built LV2 in Ardour (ardour7-lua, the dummy backend): a session made, saved, reopened.

Usage: ardour_session.py BUNDLE SPY [WORK]

BUNDLE is the built .lv2 folder, SPY the built spy binary (Lv2Spy.cpp), WORK a folder to keep
the run in (a temporary one otherwise). Ardour sees only a copy of the bundle whose binary is the
spy, which loads the real one and logs every patch message and the sound of every run.

Fails when what is the plug-in's own fails: it reports every value after it is instantiated and
after its state is restored, says nothing while nothing changes, writes every value into its
state in the saved session, and sounds after the reload as it did when the session was saved.
What Ardour does with the values is printed, not checked.
"""

import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
STEP_TIMEOUT = 120
# JUCE's MemoryBlock base-64 alphabet (the state string is "SIZE.DATA").
JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"

failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


def close(a, b):
    return abs(a - b) <= 1e-4 + 1e-5 * abs(b)


def describe(bundle):
    """The plug-in's URI, binary, properties with their defaults, and the ports the spy needs."""
    manifest = open(os.path.join(bundle, "manifest.ttl")).read()
    dsp = open(os.path.join(bundle, "dsp.ttl")).read()
    uri = re.search(r"<([^>]+)>\s+a lv2:Plugin", manifest).group(1)
    binary = re.search(r"a lv2:Plugin\s*;\s*lv2:binary <([^>]+)>", manifest).group(1)
    prefix = re.search(r"@prefix plug:\s*<([^>]+)>", dsp).group(1)
    writable = re.search(r"patch:writable(.*?);", dsp, re.S).group(1)
    names = re.findall(r"plug:(\w+)", writable)
    defaults = {}
    for name in names:
        block = re.search(r"^plug:%s\n(.*?)\.\n" % name, dsp, re.S | re.M).group(1)
        defaults[name] = float(re.search(r"lv2:default\s+([-\d.e+]+)", block).group(1))
    ports = {}
    for block in re.findall(r"\[(.*?)\]", dsp, re.S):
        index = re.search(r"lv2:index (\d+)", block)
        symbol = re.search(r'lv2:symbol "(\w+)"', block)
        if index and symbol:
            ports[symbol.group(1)] = int(index.group(1))
    spy_ports = "%d,%d,%d,%d" % (ports["in"], ports["out"], ports["audio_in_1"],
                                 ports["audio_out_1"])
    return uri, binary, prefix, defaults, spy_ports


def read_log(path, prefix):
    """The spy's log per phase: plug-in reports (name, value, lost), host messages, sound."""
    phases = {}
    phase = "start"
    for line in open(path):
        line = line.rstrip("\n")
        if line.startswith("== "):
            phase = line[3:]
            continue
        p = phases.setdefault(phase, {"plugin": [], "host": [], "sound": [], "other": []})
        words = line.split()
        if line.startswith("plugin set ") or line.startswith("host set "):
            name = words[2][len(prefix):] if words[2].startswith(prefix) else words[2]
            value = float(words[3]) if len(words) > 3 and words[3][0] in "-0123456789" else None
            p[words[0]].append((name, value, " lost" in line))
        elif line.startswith("host get") or line.startswith("plugin get"):
            p[words[0]].append(("(patch:Get)", None, False))
        elif line.startswith("sound "):
            p["sound"].append(tuple(float(w) for w in words[1:6]))
        else:
            p["other"].append(line)
    return phases


def gain(phases, names):
    """The plug-in's gain in dB over the runs of the named phases (energy out over energy in)."""
    e_in = e_out = 0.0
    for n in names:
        for i, o, *_ in phases.get(n, {}).get("sound", []):
            e_in += 10 ** (i / 10)
            e_out += 10 ** (o / 10)
    return 10 * math.log10(e_out / e_in) if e_in > 0 and e_out > 0 else None


def frequency(phases, names):
    """The input's frequency in Hz over the runs of the named phases (its rising zero crossings)."""
    runs = [r for n in names for r in phases.get(n, {}).get("sound", [])]
    frames = sum(r[3] for r in runs)
    return sum(r[2] for r in runs) * runs[0][4] / frames if frames > 0 else None


def juce_base64(text):
    size, data = text.split(".", 1)
    bits = 0
    for i, c in enumerate(data):
        bits |= JUCE_BASE64.index(c) << (6 * i)
    n = int(size)
    return (bits & ((1 << (8 * n)) - 1)).to_bytes(n, "little")


def saved_state(folder, uri):
    """The plug-in's values in its state chunk in the saved session."""
    for root, _, files in os.walk(os.path.join(folder, "plugins")):
        if "state.ttl" in files:
            ttl = open(os.path.join(root, "state.ttl")).read()
            m = re.search(r"<%s:StateString>\s*\"([^\"]*)\"" % re.escape(uri), ttl)
            if m:
                block = juce_base64(m.group(1))
                xml = block[8:].split(b"\0", 1)[0].decode("utf-8")
                return {p.get("id"): float(p.get("value")) for p in ET.fromstring(xml).iter("PARAM")}
    return None


def run_step(step, env, out_path):
    env = dict(env, QM_ARDOUR_STEP=step)
    with open(out_path, "w") as out:
        try:
            rc = subprocess.run(["ardour7-lua", os.path.join(HERE, "session.lua")], env=env,
                                stdout=out, stderr=subprocess.STDOUT, timeout=STEP_TIMEOUT).returncode
        except subprocess.TimeoutExpired:
            rc = "timed out"
    text = open(out_path).read()
    print(text)
    check(rc == 0, "ardour7-lua %s: exit status %s" % (step, rc))
    return text


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    bundle, spy = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp(prefix="qm-ardour-")
    work = os.path.abspath(work)
    shutil.rmtree(work, ignore_errors=True)
    uri, binary, prefix, defaults, spy_ports = describe(bundle)
    prefix_uri = uri + ":"

    # Ardour sees only the spy's bundle, and a home of its own.
    spy_bundle = os.path.join(work, "lv2", os.path.basename(bundle.rstrip("/")))
    os.makedirs(spy_bundle)
    for f in os.listdir(bundle):
        if f.endswith(".ttl"):
            shutil.copy(os.path.join(bundle, f), spy_bundle)
    shutil.copy(spy, os.path.join(spy_bundle, binary))
    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, ".config"))
    log = os.path.join(work, "spy.log")
    folder = os.path.join(work, "session")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               LV2_PATH=os.path.join(work, "lv2"), QM_LV2_SPY_TARGET=os.path.join(bundle, binary),
               QM_LV2_SPY_BUNDLE=bundle + "/", QM_LV2_SPY_LOG=log, QM_LV2_SPY_PORTS=spy_ports,
               QM_ARDOUR_SESSION=folder, QM_LV2_URI=uri)
    # No display: without one the framework would try ":0.0", which on a shared machine may be
    # another run's short-lived server whose end takes Ardour with it.
    env["DISPLAY"] = ":4093"

    created = run_step("create", env, os.path.join(work, "create.txt"))
    reloaded = run_step("reload", env, os.path.join(work, "reload.txt")) if not failures else ""
    if failures:
        return 1
    phases = read_log(log, prefix_uri)
    wanted = {m.group(1): float(m.group(2))
              for m in re.finditer(r"^ardour set (\w+) ([-\d.e+]+)$", created, re.M)}
    saved = dict(defaults)
    saved.update(wanted)

    print("\n-- The plug-in's own")
    reports = phases.get("insert", {}).get("plugin", [])
    got = {}
    for name, value, _ in reports:
        got[name] = value
    check(sorted(got) == sorted(defaults) and all(close(got[n], defaults[n]) for n in defaults),
          "after instantiation it reports every one of its %d values, each its default (%d of "
          "the messages lost in Ardour's buffer)" % (len(defaults), sum(r[2] for r in reports)))
    for idle in ("idle", "set-idle", "loaded-idle"):
        said = phases.get(idle, {}).get("plugin", [])
        check(not said, "while nothing changes (%s) it sends nothing (%d messages)"
              % (idle, len(said)))
    state = saved_state(folder, uri)
    check(state is not None and all(n in state and close(state[n], v) for n, v in saved.items()),
          "its state in the saved session holds every value as set: %s"
          % ", ".join("%s %g" % (n, v) for n, v in sorted(wanted.items())))
    # Loading instantiates (every default) and then restores (every saved value).
    restored = {}
    reports = phases.get("load", {}).get("plugin", [])
    for name, value, _ in reports[len(defaults):]:
        restored[name] = value
    check(len(reports) == 2 * len(defaults) and sorted(restored) == sorted(saved)
          and all(close(restored[n], saved[n]) for n in saved),
          "after the reload's restore it reports every value, each as saved (%d of the "
          "messages lost in Ardour's buffer)" % sum(r[2] for r in reports))
    before = gain(phases, ["set-idle", "save"])
    default = gain(phases, ["idle", "inserted"])
    after = gain(phases, ["loaded-idle", "loaded"])
    print("      its gain on the dummy sine: %s dB at the defaults, %s dB as set, %s dB reloaded"
          % tuple("n/a" if g is None else "%.3f" % g for g in (default, before, after)))
    # The sound is compared across two processes: only a sine of the same frequency in both says
    # that a difference is the plug-in's.
    heard = [frequency(phases, ["set-idle", "save"]), frequency(phases, ["loaded-idle", "loaded"])]
    check(None not in heard and abs(heard[0] - heard[1]) < 0.02 * heard[0],
          "the test's own: the saved and the reloaded session played it the same sine (%s Hz)"
          % " and ".join("n/a" if f is None else "%.0f" % f for f in heard))
    check(None not in (before, default, after) and abs(before - default - wanted.get("output", 0))
          < 0.5, "the values set change its sound (the output level)")
    check(None not in (before, after) and abs(after - before) < 0.2,
          "reloaded, it sounds as it did when the session was saved")

    print("\n-- Ardour's (not checked)")
    said = [r for ph in phases.values() for r in ph["plugin"]]
    lost = [r for r in said if r[2]]
    rooms = sorted(set(re.findall(r"held (\d+) bytes", open(log).read())), key=int)
    print("      the plug-in's messages that did not fit the buffer Ardour gave it: %d of %d%s"
          % (len(lost), len(said), (" (buffers of %s bytes)" % ", ".join(rooms)) if rooms else ""))
    def counted(messages):
        sets = [r[:2] for r in messages if r[1] is not None]
        return ", ".join("%s %g x%d" % (n, v, sets.count((n, v))) for n, v in sorted(set(sets)))

    host = [r for n, ph in phases.items() if n != "touch" for r in ph["host"]]
    print("      Ardour's messages to the plug-in: %d patch:Get, patch:Set %s"
          % (sum(1 for r in host if r[0] == "(patch:Get)"), counted(host) or "none"))
    print("      after the reload, the hfGain lane put in Touch: Ardour sent %s"
          % (counted(phases.get("touch", {}).get("host", [])) or "nothing"))
    for lanes in ("play", "off"):
        print("      then every lane put in %s: Ardour sent %s" % (
            {"play": "Play", "off": "Manual"}[lanes], counted(phases.get(lanes, {}).get("host", [])) or "nothing"))
    played = gain(phases, ["off"])
    print("      its gain after that: %s dB (%.3f dB before)"
          % ("n/a" if played is None else "%.3f" % played, after if after is not None else 0.0))
    # What the plug-in holds: what it reported, and as set between.
    for phase, text, holds in (("inserted", created, got), ("set", created, saved),
                               ("loaded", reloaded, restored)):
        shown = {n: float(v) for n, v in
                 re.findall(r"^ardour %s (\w+) ([-\d.e+]+) " % phase, text, re.M)}
        differ = ["%s %g (plug-in %g)" % (n, shown[n], holds[n]) for n in sorted(shown)
                  if n in holds and not close(shown[n], holds[n])]
        print("      Ardour's controls, %s: %d of %d differ from the plug-in's values%s"
              % (phase, len(differ), len(shown), (": " + ", ".join(differ)) if differ else ""))
    session_xml = open(os.path.join(folder, [f for f in os.listdir(folder)
                                             if f.endswith(".ardour")][0])).read()
    kept = re.findall(r'<Controllable name="property-[^"]*"[^>]*/>', session_xml)
    valued = [c for c in kept if re.search(r'\svalue="', c)]
    print("      the saved session's property controls: %d, %d with a value, e.g." % (len(kept),
                                                                                  len(valued)))
    for c in kept[:1]:
        print("      " + c)

    print("\nkept in %s" % work)
    if failures:
        print("\n%d failed:\n  %s" % (len(failures), "\n  ".join(failures)))
        return 1
    print("\nThe plug-in's part passed.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
