#!/bin/sh
# Builds a Debian package from the source tree as it is, with the least
# packaging debhelper takes (`dh $@ --buildsystem=cmake`, no options), and
# has lintian check it: it must find no error. The packaging is written into
# a copy of the tree in a folder of its own, so the tree ships none; without
# debhelper or lintian the check is skipped (see need.sh).
#
#   sh tests/packaging/debian_package.sh <source-tree>
set -u
source=${1:?usage: debian_package.sh <source-tree>}
. "$(dirname "$0")/need.sh"
need dpkg-buildpackage dpkg-dev
need dh debhelper
need lintian lintian
# What dpkg-buildpackage checks a build machine for before it builds.
need_package build-essential

version=$(sed -n 's/^project(bulls_and_cows VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
[ -n "$version" ] || { echo "no version in CMakeLists.txt"; exit 1; }
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
tree=$work/bulls-and-cows-$version
mkdir "$tree"
# Without the build folders, whatever their names, and git's.
tar -C "$source" --exclude-tag-all=CMakeCache.txt --exclude='./build*' --exclude=./.git \
  --exclude=./.build-folders --exclude='./obj-*' -cf - . |
  tar -C "$tree" -xf - || exit 1

mkdir -p "$tree/debian/source"
echo "3.0 (native)" >"$tree/debian/source/format"
printf '#!/usr/bin/make -f\n%%:\n\tdh $@ --buildsystem=cmake\n' >"$tree/debian/rules"
chmod +x "$tree/debian/rules"
maintainer="The bulls-and-cows developers <developers@bulls-and-cows.org>"
cat >"$tree/debian/control" <<END
Source: bulls-and-cows
Section: games
Priority: optional
Maintainer: $maintainer
Build-Depends: debhelper-compat (= 13), cmake, libncurses-dev
Standards-Version: 4.6.2
Rules-Requires-Root: no

Package: bulls-and-cows
Architecture: any
Depends: \${shlibs:Depends}, \${misc:Depends}
Description: guessing game of bulls and cows, in Russian
 The traditional console guessing game, every text in Russian: the program
 picks a secret of four different digits and answers each guess with its
 bulls (right digit, right place) and cows (right digit, wrong place).
END
cat >"$tree/debian/changelog" <<END
bulls-and-cows ($version) unstable; urgency=medium

  * Built from the source tree for lintian's check.

 -- $maintainer  $(date -R)
END
{
  echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  echo "Upstream-Name: bulls-and-cows"
  echo
  echo "Files: *"
  echo "Copyright: 2026 The bulls-and-cows developers"
  echo "License: Expat"
  sed -n '/^Permission/,$p' "$source/LICENSE" | sed 's/^$/./; s/^/ /'
} >"$tree/debian/copyright"

# Built as the distribution builds it: its compiler (gcc, g++) and the flags
# dpkg-buildflags gives, not those of whoever runs the tests (make test
# CXX=clang++ exports CXX), nor the jobs of the make that runs CTest.
for variable in $(env | sed -n 's/^\(CC\|CXX\|CPP\|[A-Z]*FLAGS\|DEB_[A-Z_]*\|CMAKE_[A-Z_]*\|MAKELEVEL\|MFLAGS\)=.*/\1/p'); do
  unset "$variable"
done
echo "== dpkg-buildpackage"
(cd "$tree" && DEB_BUILD_OPTIONS="nocheck parallel=4" dpkg-buildpackage -us -uc -b) \
  >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; exit 1; }
deb=$(ls "$work"/bulls-and-cows_"$version"_*.deb) || exit 1
echo "== the package's files"
files=$(dpkg-deb -c "$deb" | awk '{ print substr($NF, 2) }' | grep -v '/$')
echo "$files"
for file in /usr/games/bulls-and-cows /usr/share/man/man6/bulls-and-cows.6.gz \
  /usr/share/applications/bulls-and-cows.desktop \
  /usr/share/metainfo/io.github.bulls_and_cows.metainfo.xml; do
  echo "$files" | grep -qx "$file" || { echo "not in the package: $file"; exit 1; }
done
echo "== lintian"
lintian --fail-on error --display-level '>=pedantic' "$work"/bulls-and-cows_"$version"_*.changes
status=$?
[ $status = 0 ] && echo "lintian found no error"
exit $status
