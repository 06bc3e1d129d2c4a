#!/bin/sh
# Runs the whole-process benchmarks against the build folder given.
set -eu
exec python3 "$(dirname "$0")/run.py" "$1"
