#!/usr/bin/env python3
"""Compiles every one of our sources for arm64, syntax only, with Debian's cross compiler and the
build's own flags: the code must not depend on x86 beyond the vector layer. Exit status 1 names
the files that do not compile.

Usage: check-arm64-syntax.py BUILD_FOLDER
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys

CROSS = "aarch64-linux-gnu-g++"


def commands(build_dir, source_root):
    compdb = subprocess.run(["ninja", "-C", build_dir, "-t", "compdb"], check=True,
                            capture_output=True, text=True).stdout
    seen = set()
    for entry in json.loads(compdb):
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        if not path.startswith(os.path.join(source_root, "src") + os.sep) or not path.endswith(".cpp"):
            continue
        if path in seen or "/MIVORA.dir/" not in entry.get("output", "/MIVORA.dir/"):
            continue
        seen.add(path)
        args = shlex.split(entry["command"])
        # The launcher (env, ccache) stands before the compiler.
        while args and not (args[0].endswith("c++") or args[0].endswith("g++") or args[0].endswith("clang++")):
            args.pop(0)
        out = [CROSS, "-fsyntax-only"]
        skip = False
        for i, arg in enumerate(args[1:], start=1):
            if skip:
                skip = False
                continue
            if arg in ("-o", "-MF", "-MT", "-include"):
                # The precompiled header was made by the host compiler.
                skip = True
                continue
            if arg in ("-c", "-MD", "-Winvalid-pch") or arg.startswith("-march") or arg.startswith("-mtune"):
                continue
            if arg == entry["file"] or os.path.normpath(os.path.join(entry["directory"], arg)) == path:
                continue
            out.append(arg)
        out.append(path)
        yield path, out, entry["directory"]


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build_dir = os.path.abspath(sys.argv[1])
    source_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    jobs = list(commands(build_dir, source_root))
    if not jobs:
        print("check-arm64-syntax: no sources found in", build_dir, file=sys.stderr)
        return 1

    def run(job):
        path, args, directory = job
        result = subprocess.run(args, cwd=directory, capture_output=True, text=True)
        return path, result.returncode, result.stderr

    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        for path, code, errors in pool.map(run, jobs):
            if code != 0:
                failed.append(path)
                print(errors, file=sys.stderr)
    print(f"arm64 syntax check: {len(jobs) - len(failed)} of {len(jobs)} sources compile")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
