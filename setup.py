"""Builds the extension module with CMake."""

import contextlib
import importlib.util
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
COMMANDS = {}

# Without build isolation, an interpreter built from source has no `wheel`. Debian's serves as well.
if not importlib.util.find_spec("wheel"):
    sys.path.append("/usr/lib/python3/dist-packages")
    with contextlib.suppress(ImportError):
        COMMANDS["bdist_wheel"] = importlib.import_module("wheel.bdist_wheel").bdist_wheel


class CMakeBuild(build_ext):
    def build_extension(self, extension):
        # A folder as deep in the checkout as build/demo, with the same generator and flags as make
        # demo's, so that the compiler cache, whose paths are relative to the checkout, finds what
        # make demo built.
        build = Path(self.build_temp).resolve()
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DXELVANTIS_TESTS=OFF",
            "-DPython3_EXECUTABLE=" + sys.executable,
        ]
        cache = build / "CMakeCache.txt"
        if shutil.which("ninja") and (not cache.exists() or "=Ninja\n" in cache.read_text()):
            configure += ["-G", "Ninja"]
        # As many jobs as the cores this process may run on, which may be fewer than the machine's.
        cores = os.sched_getaffinity(0) if hasattr(os, "sched_getaffinity") else None
        jobs = str(len(cores) if cores else os.cpu_count() or 1)
        compile_ = ["cmake", "--build", str(build), "--target", "xelvantis", "-j", jobs]
        subprocess.check_call(configure)
        if subprocess.call(compile_) != 0:
            # A compiler newer than ours may have new warnings, which must not stop an install.
            print("Building again with warnings that are not errors", flush=True)
            subprocess.check_call(configure + ["--compile-no-warning-as-error"])
            subprocess.check_call(compile_)
        target = Path(self.get_ext_fullpath(extension.name))
        self.mkpath(str(target.parent))
        self.copy_file(str(build / "lib" / target.name), str(target))

setup(
    name="xelvantis",
    description="DB-API 2.0 driver for Xelvantis database servers",
    long_description=(ROOT / "README.md").read_text(encoding="utf-8"),
    long_description_content_type="text/markdown",
    python_requires=">=3.7",
    version=re.search(r"project\(xelvantis VERSION (\S+)", (ROOT / "CMakeLists.txt").read_text())[1],
    packages=[],
    ext_modules=[Extension("xelvantis", sources=[])],
    cmdclass=dict(COMMANDS, build_ext=CMakeBuild),
)
