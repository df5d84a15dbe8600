"""Where the project's files lie, and how much slower than usual this run is allowed to be."""

import os
import tempfile

SOURCE = os.environ.get("HOLLOW_SOURCE", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
ALBUM = os.path.join(SOURCE, "album")
RESOURCES = os.path.join(SOURCE, "resources")
PROGRAM = os.environ.get("HOLLOW_PROGRAM", "")
ARTIFACTS = os.environ.get("HOLLOW_ARTIFACTS", os.path.join(tempfile.gettempdir(), "hollowdisk-e2e"))
# Sanitizer builds run the program several times slower: every wait scales with this.
SLOW = float(os.environ.get("HOLLOW_E2E_SLOW", "1"))
