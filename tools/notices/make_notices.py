#!/usr/bin/env python3
"""Writes resources/THIRD-PARTY-NOTICES.txt, the notices the plug-in shows.

The licence texts are taken from the sources themselves: the JUCE and SDK files under
/usr/share/juce, the copyright files of the Debian packages the binaries link, and the font
licences under resources/fonts. Run it again when a library is added or updated; the notices
test fails when a binary links a library that has no section here.

Usage: tools/notices/make_notices.py [output]
"""
import re
import subprocess
import textwrap
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
JUCE = Path("/usr/share/juce/modules")
DOC = Path("/usr/share/doc")
RULE = "=" * 78


def version(package):
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                          capture_output=True, text=True, check=True).stdout.strip()


def standalone_licence(package, name):
    """The text of a stand-alone "License:" paragraph of a Debian copyright file."""
    lines = (DOC / package / "copyright").read_text(encoding="utf-8").split("\n")
    for i, line in enumerate(lines):
        if line == "License: " + name and i + 1 < len(lines) and lines[i + 1].startswith(" "):
            body = []
            for l in lines[i + 1:]:
                if not l.startswith(" "):
                    break
                body.append("" if l.strip() == "." else l[1:])
            return "\n".join(body).rstrip() + "\n"
    raise SystemExit(f"no licence {name} in {package}")


def comment_block(path, start, end):
    """Lines start..end (1-based, inclusive) of a source file, comment marks removed."""
    lines = path.read_text(encoding="utf-8").split("\n")[start - 1:end]
    lines = [re.sub(r"^//", "", l).replace("\t", "    ").rstrip() for l in lines]
    return textwrap.dedent("\n".join(lines)).strip() + "\n"


def sections():
    juce_isc = comment_block(JUCE / "juce_core/juce_core.h", 4, 18)
    juce_gpl = comment_block(JUCE / "juce_gui_basics/juce_gui_basics.h", 4, 21)
    vst3_dual = (JUCE / "juce_audio_processors/format_types/VST3_SDK/LICENSE.txt").read_text(
        encoding="utf-8")
    vst3_bsd = comment_block(JUCE / "juce_audio_processors/format_types/VST3_SDK/base/source/fstring.cpp",
                             12, 35)
    lv2 = (JUCE / "juce_audio_processors/format_types/LV2_SDK/lv2/COPYING").read_text(encoding="utf-8")
    psl_header = JUCE / "juce_audio_processors/format_types/pslextensions/ipslviewembedding.h"
    psl = comment_block(psl_header, 3, 4) + "\n" + comment_block(psl_header, 12, 15)
    fonts = ROOT / "resources/fonts"

    yield ("JUCE", f"""\
The plug-in framework, compiled into every plug-in file: JUCE 7.0.5, from the Debian package
juce-modules-source {version("juce-modules-source")}. Copyright (c) 2022 - Raw Material Software
Limited. This build uses the modules juce_audio_basics, juce_audio_devices, juce_audio_formats,
juce_audio_processors, juce_audio_plugin_client, juce_audio_utils, juce_core, juce_cryptography,
juce_data_structures, juce_dsp, juce_events, juce_graphics, juce_gui_basics and juce_gui_extra.
Debian's JUCE carries no copies of zlib, libpng, libjpeg, FLAC or Ogg Vorbis; the plug-in uses the
system's zlib, libpng and libjpeg (sections below) and reads neither FLAC nor Ogg Vorbis.

JUCE is used here under the GNU General Public License version 3. Its modules state:

{juce_gpl}
The modules juce_core, juce_audio_basics, juce_audio_devices and juce_events are also
provided under the ISC licence:

{juce_isc}
The full text of the GNU General Public License version 3 is in the file LICENSE that comes
with this plug-in, and at https://www.gnu.org/licenses/gpl-3.0.html.
""")

    yield ("VST3 SDK", f"""\
Compiled into the VST3 plug-in: parts of the VST3 SDK (pluginterfaces, base and public.sdk) that
the framework's VST3 wrapper includes. VST is a trademark of Steinberg Media Technologies GmbH,
registered in Europe and other countries.

The SDK is used here under the GNU General Public License version 3 (option b below):

{vst3_dual}
The files of the SDK's "base" folder are provided under this licence:

{vst3_bsd}""")

    yield ("PreSonus plug-in extensions", f"""\
Compiled into the VST3 plug-in: the PreSonus plug-in extension headers (pslextensions) that the
framework's VST3 wrapper includes. They are in the public domain:

{psl}""")

    yield ("LV2", f"""\
Compiled into the LV2 plug-in: the LV2 plug-in interface headers that the framework's LV2 wrapper
includes.

{lv2}""")

    yield ("libsodium", f"""\
Linked by every plug-in file to check the signature of update manifests: libsodium, from the
Debian package libsodium23 {version("libsodium23")}. Copyright (c) 2013-2017 Frank Denis
<j at pureftpd dot org>.

{standalone_licence("libsodium23", "ISC")}""")

    yield ("curl (libcurl)", f"""\
Linked by every plug-in file for the update checker's HTTPS requests: libcurl, from the Debian
package libcurl4 {version("libcurl4")}. Copyright (c) 1996 - 2022, Daniel Stenberg,
<daniel@haxx.se>, and many contributors.

{standalone_licence("libcurl4", "curl")}
libcurl loads further libraries of the operating system, which are not part of this plug-in:
the TLS, compression, name and authentication libraries of the system (OpenSSL, GnuTLS, Nettle,
GMP, nghttp2, libidn2, libunistring, librtmp, libssh2, libpsl, zstd, Brotli, MIT Kerberos,
OpenLDAP, Cyrus SASL, p11-kit, libtasn1, libffi, keyutils), each under its own licence.
""")

    yield ("libpng", f"""\
Linked by every plug-in file to read the panel art and images: libpng, from the Debian package
libpng16-16 {version("libpng16-16")}.

{standalone_licence("libpng16-16", "libpng")}""")

    yield ("libjpeg-turbo", f"""\
Linked by every plug-in file through the framework's image reader: libjpeg-turbo (libjpeg.so.62),
from the Debian package libjpeg62-turbo {version("libjpeg62-turbo")}. This software is based in
part on the work of the Independent JPEG Group.

The libjpeg code is provided under the IJG licence:

{standalone_licence("libjpeg62-turbo", "BSD-BY-LC-NE")}
The TurboJPEG code and the build system are provided under the modified (3-clause) BSD licence:

{standalone_licence("libjpeg62-turbo", "BSD-3-clause")}
The SIMD extensions are provided under the zlib licence:

{standalone_licence("libjpeg62-turbo", "Zlib")}""")

    yield ("FreeType", f"""\
Linked by every plug-in file to draw text: FreeType, from the Debian package libfreetype6
{version("libfreetype6")}. Portions of this software are copyright (c) 2006-2022 The FreeType
Project (www.freetype.org). All rights reserved. FreeType is used here under the FreeType
License:

{standalone_licence("libfreetype6", "FTL")}""")

    yield ("zlib", f"""\
Linked by every plug-in file: zlib, from the Debian package zlib1g {version("zlib1g")}.
Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler.

{standalone_licence("zlib1g", "Zlib")}""")

    yield ("ALSA library", f"""\
Linked by the Standalone application for audio and MIDI devices: the ALSA library (libasound),
from the Debian package libasound2 {version("libasound2")}. It is part of the operating system and
is used under the GNU Lesser General Public License version 2.1 or later:

{standalone_licence("libasound2", "LPGL-2.1+")}
The full text of the licence is at https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html.
""")

    yield ("GNU C Library", f"""\
Linked by every plug-in file: the GNU C Library (libc, libm and the dynamic loader), version
{version("libc6")} from Debian. It is part of the operating system and is provided under the GNU
Lesser General Public License version 2.1 or later; the full text is at
https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html.
""")

    yield ("GCC runtime libraries", f"""\
Linked by every plug-in file: the C++ standard library (libstdc++) and the GCC support library
(libgcc_s) of GCC {version("libstdc++6")} from Debian. They are part of the operating system and
are provided under the GNU General Public License version 3 with the GCC Runtime Library
Exception, version 3.1; the texts are at https://www.gnu.org/licenses/gpl-3.0.html and
https://www.gnu.org/licenses/gcc-exception-3.1.html.
""")

    yield ("DM Sans typeface", f"""\
Compiled into every plug-in file: the DM Sans Regular and Bold fonts, from the npm package
@expo-google-fonts/dm-sans 0.4.2, used unchanged under the SIL Open Font License 1.1:

{(fonts / "DMSans-OFL.txt").read_text(encoding="utf-8")}""")

    yield ("Roboto Condensed typeface", f"""\
Compiled into every plug-in file: the Roboto Condensed Regular and Bold fonts, from the Debian
package fonts-roboto-unhinted 2:0~20170802-3, used unchanged under the Apache License 2.0.
Copyright 2011 Google Inc. All Rights Reserved.

{(fonts / "RobotoCondensed-LICENSE.txt").read_text(encoding="utf-8")}""")


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "resources/THIRD-PARTY-NOTICES.txt"
    parts = list(sections())
    text = ["QM-L2 Channel EQ: third-party notices", "",
            "This product includes the software and fonts listed below. Their licences require",
            "that these notices be shown with it.", "", "Contents:", ""]
    text += [f"{i}. {name}" for i, (name, _) in enumerate(parts, 1)]
    text.append("")
    for i, (name, body) in enumerate(parts, 1):
        text += [RULE, f"{i}. {name}", RULE, "", body.rstrip("\n"), ""]
    content = "\n".join(text)
    content = "\n".join(line.rstrip() for line in content.split("\n")).rstrip("\n") + "\n"
    out.write_text(content, encoding="utf-8")


if __name__ == "__main__":
    main()
