#!/bin/sh
# Runs a validator from a package on files of the source tree, or skips
# without it (see need.sh):
#
#   sh tests/packaging/validate.sh <package> <command> [arguments...]
set -u
. "$(dirname "$0")/need.sh"
package=$1
shift
need "$1" "$package"
exec "$@"
