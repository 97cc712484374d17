"""The build's compile commands, for scripts/tidy and scripts/preprocessed-lines.

A unity build (HORNWILD_UNITY, or CMake's CMAKE_UNITY_BUILD) compiles batches of sources
through generated files that #include them, and compile_commands.json then lists the batches,
not the sources. Each entry read here names the sources it compiles: one for a plain entry, a
batch's for a unity entry.
"""

import json
import os
import re
import shlex

UNITY_FILE = re.compile(r"[/\\]Unity[/\\]unity_\d+_(cxx|c)\.(cxx|c)$")
UNITY_INCLUDE = re.compile(r'^#include "([^"]+)"\s*$', re.M)


def is_batch(path):
    return bool(UNITY_FILE.search(path))


def load(build, split_batches=False):
    """The entries of BUILD/compile_commands.json, each with "directory", "file" (absolute),
    "arguments", "sources" (absolute) and "batch" (True for a unity batch). With split_batches,
    each source of a batch gets an entry of its own: the batch's command with the source in the
    batch's place, and "batch" still True (the batch's object and depfile cover them all)."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    out = []
    for entry in entries:
        directory = entry["directory"]
        file = os.path.realpath(os.path.join(directory, entry["file"]))
        args = list(entry["arguments"]) if "arguments" in entry else shlex.split(entry["command"])
        if not is_batch(file) or not os.path.isfile(file):
            out.append({"directory": directory, "file": file, "arguments": args, "sources": [file],
                        "batch": False})
            continue
        with open(file, encoding="utf-8", errors="replace") as f:
            sources = [os.path.realpath(os.path.join(os.path.dirname(file), s))
                       for s in UNITY_INCLUDE.findall(f.read())]
        if not split_batches:
            out.append({"directory": directory, "file": file, "arguments": args, "sources": sources,
                        "batch": True})
            continue
        for source in sources:
            one = [source if os.path.realpath(os.path.join(directory, a)) == file else a for a in args]
            out.append({"directory": directory, "file": source, "arguments": one, "sources": [source],
                        "batch": True})
    return out
