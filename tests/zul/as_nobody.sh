#!/usr/bin/env bash
# Runs a test program as the user nobody, so that what root may do
# regardless (write into a read-only folder, search one without the search
# bit, give a file away) is tried as a user who may not. Skipped (77) where
# the tests do not run as root, setpriv is missing, or nobody cannot reach
# the build folder.
# Usage: as_nobody.sh PROGRAM [ARGUMENT...]
set -euo pipefail
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
  echo "SKIP: running as nobody needs root and setpriv"
  exit 77
fi
# The tests start zul and preload the fault library from the build folder:
# in a checkout that only root may search (root's home, a 0700 folder),
# nobody cannot reach them.
program_folder=$(cd "$(dirname "$1")" && pwd)
if ! setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$program_folder"; then
  echo "SKIP: nobody cannot search $program_folder, where the programs under test are"
  exit 77
fi
cd "${TMPDIR:-/tmp}"
exec setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
