#!/usr/bin/env bash
# Runs a test program as the user nobody, so that what root may do
# regardless (write into a read-only folder, search one without the search
# bit, give a file away) is tried as a user who may not. Skipped (77) where
# the tests do not run as root or setpriv is missing.
# Usage: as_nobody.sh PROGRAM [ARGUMENT...]
set -euo pipefail
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
  echo "SKIP: running as nobody needs root and setpriv"
  exit 77
fi
cd "${TMPDIR:-/tmp}"
exec setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
