# Included by the packaging checks: `need <command> <package>` goes on when
# the command is installed. Otherwise it ends the check, skipped with status
# 77 (CTest's SKIP_RETURN_CODE) and the line "needs <command> (package
# <package>)" that `make test` gathers into its summary; in CI (CI=true) a
# missing tool is a failure.
need() {
  command -v "$1" >/dev/null 2>&1 && return 0
  if [ "${CI:-}" = true ]; then
    echo "in CI (CI=true) every tool must be installed: $1 (package $2)"
    exit 1
  fi
  echo "needs $1 (package $2)"
  exit 77
}
