#!/bin/sh
# Runs the whole-process benchmarks: the Release build folder (with the
# floors), then the default build's folder and a profile-guided build's, when
# given.
set -eu
exec python3 "$(dirname "$0")/run.py" "$@"
