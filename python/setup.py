# Builds the extension tovalix._tovalix with CMake (CMakeLists.txt beside this file) from the
# engine and table sources, which are found, in this order:
#   1. $TOVALIX_SOURCE_DIR, a folder holding engine/ and table/;
#   2. _sources/ beside this file, the copy a source distribution carries (made by `sdist`);
#   3. the folder above this one, the repository this package lives in (pip builds a local
#      folder in place, so `pip install ./python` from the repository finds them there).
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.sdist import sdist

HERE = Path(__file__).resolve().parent
# What a source distribution carries of the repository: the two libraries and the license.
BUNDLED = ("engine", "table")


def has_sources(folder):
    return all((folder / part / "CMakeLists.txt").is_file() for part in BUNDLED)


def source_dir():
    candidates = []
    if os.environ.get("TOVALIX_SOURCE_DIR"):
        candidates.append(Path(os.environ["TOVALIX_SOURCE_DIR"]).resolve())
    candidates += [HERE / "_sources", HERE.parent]
    for folder in candidates:
        if has_sources(folder):
            return folder
    sys.exit("tovalix: the engine's sources were not found (engine/ and table/ in "
             + ", ".join(str(c) for c in candidates) + "); set TOVALIX_SOURCE_DIR")


def version():
    # One version for every part: the project's, from the top CMakeLists.txt (a source
    # distribution carries it as _sources/VERSION).
    bundled = HERE / "_sources" / "VERSION"
    if bundled.is_file():
        return bundled.read_text().strip()
    top = source_dir() / "CMakeLists.txt"
    match = re.search(r"project\(\s*Tovalix\s+VERSION\s+([0-9.]+)", top.read_text()) if top.is_file() else None
    return match.group(1) if match else "0"


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class BuildWithCMake(build_ext):
    def build_extension(self, ext):
        out_dir = Path(self.get_ext_fullpath(ext.name)).resolve().parent
        # TOVALIX_PYTHON_BUILD_DIR keeps CMake's work elsewhere (the tests build in their own
        # folder while a person may be building here).
        build_dir = Path(os.environ.get("TOVALIX_PYTHON_BUILD_DIR") or Path(self.build_temp) / "cmake").resolve()
        build_dir.mkdir(parents=True, exist_ok=True)
        configure = [
            "cmake", "-S", str(HERE), "-B", str(build_dir),
            f"-DTOVALIX_SOURCE_DIR={source_dir()}",
            f"-DPython_EXECUTABLE={sys.executable}",
            f"-DCMAKE_LIBRARY_OUTPUT_DIRECTORY={out_dir}",
            "-DCMAKE_BUILD_TYPE=Release",
        ]
        if shutil.which("ninja") and not (build_dir / "CMakeCache.txt").exists():
            configure += ["-G", "Ninja"]
        subprocess.check_call(configure)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.check_call(["cmake", "--build", str(build_dir), "--target", "_tovalix", "-j", jobs])


class SdistWithSources(sdist):
    # The source distribution carries the engine and table sources, so that it builds anywhere.
    def make_release_tree(self, base_dir, files):
        super().make_release_tree(base_dir, files)
        root = source_dir()
        target = Path(base_dir) / "_sources"
        for part in BUNDLED:
            shutil.copytree(root / part, target / part, dirs_exist_ok=True,
                            ignore=shutil.ignore_patterns("__pycache__"))
        (target / "VERSION").write_text(version() + "\n")
        if (root / "LICENSE").is_file():
            shutil.copy(root / "LICENSE", target / "LICENSE")


setup(
    name="tovalix",
    version=version(),
    description="Estimated GFR of whole tables of patients, exactly as tovalix-batch gives it",
    long_description=(HERE / "README.md").read_text(encoding="utf-8"),
    long_description_content_type="text/markdown",
    license="See LICENSE in the repository",
    packages=["tovalix"],
    python_requires=">=3.9",
    install_requires=["numpy", "pandas"],
    ext_modules=[CMakeExtension("tovalix._tovalix")],
    cmdclass={"build_ext": BuildWithCMake, "sdist": SdistWithSources},
    zip_safe=False,
)
