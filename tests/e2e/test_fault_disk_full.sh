#!/usr/bin/env bash
# A disk that is full, or fills up during the run, ends the program with
# "Runtime error 101" and exit code 101; the terminal is given back, the
# source is untouched and the target holds only converted bytes: a prefix
# of the whole encryption. The small filesystem is a tmpfs in the test's
# own mount namespace, so nothing of it outlives the test.
if [ -z "${E2E_OWN_MOUNTS:-}" ] && unshare -m true 2>/dev/null; then
  E2E_OWN_MOUNTS=1 exec unshare -m bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1
trap 'e2e_tmux kill-server 2>/dev/null; umount "$E2E_WORKDIR/klein" 2>/dev/null; e2e_cleanup' EXIT
e2e_random_source quelle.bin 3000000

# The whole encryption to compare with, then the same run into /dev/full.
e2e_start_logged
e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
e2e_keys Enter
e2e_encrypt_form quelle.bin voll.zul
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 30
e2e_keys j
e2e_encrypt_form quelle.bin /dev/full
e2e_expect_end "/dev/full" 101 "Runtime error 101"
cmp -s quelle.bin original.bin || e2e_fail "/dev/full: the source was changed"
e2e_tmux kill-server

mkdir klein
# A size that is no multiple of the program's blocks: the last write is cut short.
if [ -n "${E2E_OWN_MOUNTS:-}" ] && mount -t tmpfs -o size=1500k tmpfs klein 2>/dev/null; then
  e2e_start_logged
  e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
  e2e_keys Enter
  e2e_encrypt_form quelle.bin klein/ziel.zul
  e2e_expect_end "small disk" 101 "Runtime error 101"
  cmp -s quelle.bin original.bin || e2e_fail "small disk: the source was changed"
  size=$(stat -c %s klein/ziel.zul)
  [ "$size" -gt 80 ] && [ "$size" -lt "$(stat -c %s voll.zul)" ] ||
    e2e_fail "small disk: the target holds $size bytes"
  e2e_expect_prefix "small disk" klein/ziel.zul voll.zul
  echo "small disk: the target holds $size bytes, a prefix of the whole encryption"
else
  echo "SKIP: no tmpfs could be mounted here (needs root and a mount namespace); only /dev/full was tested"
fi
echo "PASS"
