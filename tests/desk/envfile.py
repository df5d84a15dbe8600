"""FOLDER/env: what a started set of services tells its clients, as lines a shell can source
(`export NAME=value`) and this module reads back."""

import os


def path(folder):
    return os.path.join(folder, "env")


def write(folder, values):
    """Writes the set's environment; the file appears whole, so a reader never sees half of it."""
    partial = path(folder) + ".partial"
    with open(partial, "w") as f:
        f.writelines(f"export {name}={value}\n" for name, value in values.items())
    os.replace(partial, path(folder))


def read(folder):
    """The environment a started set gives its clients."""
    out = {}
    with open(path(folder)) as f:
        for line in f:
            name, value = line.removeprefix("export ").rstrip("\n").split("=", 1)
            out[name] = value
    return out


def remove(folder):
    for name in (path(folder), path(folder) + ".partial"):
        if os.path.exists(name):
            os.remove(name)
