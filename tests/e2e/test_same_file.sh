#!/usr/bin/env bash
# A target that names the source under another spelling is refused on the
# form; the source stays byte for byte as it was.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1
e2e_random_source daten.bin 5000

e2e_start
e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
e2e_keys Enter
e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
e2e_keys v "daten.bin" Enter "./daten.bin" Enter
e2e_wait_for "dieselbe Datei"
cmp -s daten.bin original.bin || e2e_fail "the source was changed"
e2e_keys Enter
e2e_poll 5 sh -c "! tmux -L '$E2E_SOCKET' capture-pane -p -t e2e | grep -qF 'dieselbe'" ||
  e2e_fail "the STOP box did not close"
e2e_keys Escape
e2e_wait_for "Eingaben der Seite überprüfen ? j"
e2e_keys n
e2e_expect_exit_zero
cmp -s daten.bin original.bin || e2e_fail "the source was changed"
echo "PASS: the same file is refused and left alone"
