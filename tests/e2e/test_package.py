"""cpack -G DEB: the package installs with apt, its desktop entry starts a playing player, and
removing it leaves nothing behind. Changes the machine's installed packages, so it needs root."""

import configparser
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
from xml.etree import ElementTree

from desk.layout import APP_ID, TRACK_FILES
from desk.testcase import E2ETestCase
from desk.waits import run_command

BUILD = os.environ.get("HOLLOW_BUILD", "")
PACKAGE = "hollowdisk"
APT_ENV = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
APT = ["apt-get", "-o", "DPkg::Lock::Timeout=600", "-y", "-q"]
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]


def run(*args, **kw):
    return run_command(args, timeout=300, **kw)


def project_version():
    with open(os.path.join(BUILD, "CMakeCache.txt")) as cache:
        return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", cache.read(), re.M).group(1)


def installed():
    status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", PACKAGE], capture_output=True, text=True)
    return status.stdout.endswith("installed") and "not-installed" not in status.stdout


def purge():
    run(*APT, "purge", PACKAGE, env=APT_ENV)


@unittest.skipUnless(os.geteuid() == 0, "installs a package: needs root")
class PackageTest(E2ETestCase):
    def test_package_installs_plays_and_removes_cleanly(self):
        if installed():
            purge()  # left over from an interrupted run
        out = tempfile.mkdtemp(prefix="hd-deb-")
        self.addCleanup(shutil.rmtree, out, True)
        run("cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out)

        version = project_version()
        arch = run("dpkg", "--print-architecture").stdout.strip()
        deb = os.path.join(out, f"{PACKAGE}_{version}_{arch}.deb")
        self.assertTrue(os.path.exists(deb), os.listdir(out))
        depends = run("dpkg-deb", "-f", deb, "Depends").stdout
        for library in ["libopenmpt0", "libsdl2-2.0-0", "libqt6widgets6", "libjpeg62-turbo", "libc6"]:
            self.assertIn(library, depends)
        # Paths in the package, and which of them the machine had before (shared folders).
        paths = [re.sub(r"^\.", "", line.split()[-1]).rstrip("/")
                 for line in run("dpkg-deb", "-c", deb).stdout.splitlines()]
        paths = [p for p in paths if p]
        existed = {p for p in paths if os.path.lexists(p)}

        self.addCleanup(lambda: installed() and purge())
        run(*APT, "install", "--no-install-recommends", deb, env=APT_ENV)
        self.assertTrue(installed())

        self.assertEqual(run("/usr/bin/Hollowdisk", "--version").stdout, f"Hollowdisk {version}\n")
        # One app id: the entry's file name, the AppStream component and what it launches.
        applications = f"/usr/share/applications/{APP_ID}.desktop"
        metainfo = f"/usr/share/metainfo/{APP_ID}.metainfo.xml"
        self.assertIn(applications, paths)
        self.assertIn(metainfo, paths)
        validated = run("desktop-file-validate", applications)
        self.assertEqual(validated.stdout + validated.stderr, "")
        validated = run("appstreamcli", "validate", "--pedantic", "--no-net", metainfo)
        self.assertNotRegex(validated.stdout, r"(?m)^[EWIP]:", validated.stdout)
        component = ElementTree.parse(metainfo).getroot()
        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual(component.findtext("launchable[@type='desktop-id']"), APP_ID + ".desktop")
        with open(metainfo) as f:
            self.assertIn(f'<release version="{version}"', f.read())
        self.assertIn(f'"Hollowdisk {version}"', run("zcat", "/usr/share/man/man1/Hollowdisk.1.gz").stdout)
        for size in ICON_SIZES:
            self.assertIn(f"/usr/share/icons/hicolor/{size}x{size}/apps/hollowdisk.png", paths)

        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(applications)
        e = entry["Desktop Entry"]
        self.assertEqual(sorted(os.listdir(e["Path"])), sorted(TRACK_FILES + ["readme.nfo"]))
        # Started as the desktop would: the entry's program in the entry's folder.
        start = time.monotonic()
        monitor = self.desktop.record("package")
        player = self.launch(program=e["Exec"], album=e["Path"], in_place=True)
        self.wait_main_window(player)
        self.wait_playing(monitor, start)
        self.assertEqual(self.end_program(player), 0)

        purge()
        self.assertFalse(installed())
        left = [p for p in paths if p not in existed and os.path.lexists(p)]
        self.assertEqual(left, [], "left behind after purging the package")


if __name__ == "__main__":
    unittest.main()
