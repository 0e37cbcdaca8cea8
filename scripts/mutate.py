#!/usr/bin/env python3
"""Puts one fault into the product, rebuilds one test, runs it, puts the code back.

    python3 scripts/mutate.py FILE OLD NEW TARGET [TEST ARGS...]

OLD must occur exactly once in FILE (relative to the source root). The test runs
from build/tests inside a private network namespace with the test environment of
tests/CMakeLists.txt. Prints "caught" with the first failure lines when the test
fails, "MISSED" when it passes (the file is restored either way).
"""
import os
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
path, old, new, target = sys.argv[1:5]
args = sys.argv[5:]
full = os.path.join(root, path)
text = open(full, encoding="utf-8").read()
if text.count(old) != 1:
    sys.exit("%s: the text to change occurs %d times" % (path, text.count(old)))
env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_QUICK_BACKEND="software",
           QT_QUICK_CONTROLS_STYLE="Fusion", OQ_MAP_TILE_URL="", OQ_SOURCE_DIR=root,
           OQ_BINARY_DIR=os.path.join(root, "build"),
           OQ_SHARED_DATA=os.path.join(root, "..", "shared", "data"))
try:
    open(full, "w", encoding="utf-8").write(text.replace(old, new))
    b = subprocess.run(["cmake", "--build", "build", "-j", "4", "--target", target], cwd=root,
                       capture_output=True, text=True)
    if b.returncode != 0:
        sys.exit("the fault does not build:\n" + b.stdout[-2000:])
    cmd = "ip link set lo up; cd build/tests && ./%s %s" % (target, " ".join("'%s'" % a for a in args))
    r = subprocess.run(["unshare", "-n", "bash", "-c", cmd], cwd=root, env=env, capture_output=True, text=True)
    out = r.stdout + r.stderr
    fails = [l for l in out.splitlines() if l.startswith("FAIL!") or "Actual" in l or "Expected" in l]
    if r.returncode != 0:
        print("caught:", target, *args)
        print("\n".join(fails[:4]) or out[-800:])
    else:
        print("MISSED:", target, *args)
finally:
    open(full, "w", encoding="utf-8").write(text)
    subprocess.run(["cmake", "--build", "build", "-j", "4", "--target", target], cwd=root, capture_output=True)
