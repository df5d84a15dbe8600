"""What the memory benches share: where the player and the pointer program are, and the tidying up
after a run (the player, its private desktop, the run's files)."""

import os
import shutil

from desk.project import SOURCE as ROOT


def add_program_arguments(parser):
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "ui", "Hollowdisk"))
    parser.add_argument("--pointer", default=os.path.join(ROOT, "build", "tests", "e2e", "pointer", "virtual_pointer"))


def close_run(player, desktop, artifacts):
    if player:
        player.close()
    desktop.close()
    shutil.rmtree(artifacts, ignore_errors=True)
