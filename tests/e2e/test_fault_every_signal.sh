#!/usr/bin/env bash
# Every signal whose default action ends the process ends the program with
# the terminal given back and exit code 128 + signal, whichever it is: the
# standard ones (those the program handles otherwise left out) and the
# real-time ones at both ends of their range. The other tests show SIGTERM,
# SIGHUP, SIGINT and the faults in more detail.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1
e2e_zero_sources

# Kept by the program, or not ending it by default: SIGPIPE and SIGXFSZ
# are ignored, SIGTSTP and SIGCONT stop and continue it, the rest neither
# end nor can be caught.
readonly NOT_ENDING="KILL STOP CHLD URG TTIN TTOU WINCH TSTP CONT PIPE XFSZ"

ending_signals() {
  local n name
  for n in $(seq 1 31); do
    name=$(kill -l "$n")
    case " $NOT_ENDING " in *" $name "*) continue ;; esac
    echo "$n"
  done
  local first last
  first=$(kill -l RTMIN) last=$(kill -l RTMAX)
  echo "$first" $((first + 1)) $((last - 1)) "$last"
}

# A fault is ended by the signal itself after the emergency restore; the
# shell may then name it on standard error ("Quit"), the program says nothing.
readonly FAULTS="QUIT ILL TRAP ABRT BUS FPE SEGV SYS"

for n in $(ending_signals); do
  e2e_start_logged
  e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
  e2e_keys Enter
  e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
  kill "-$n" "$(e2e_program_pid)"
  name="signal $n ($(kill -l "$n")) on the form"
  said=""
  case " $FAULTS " in
    *" $(kill -l "$n") "*)
      e2e_wait_for "EXIT=" 15
      said=$(cat "$E2E_STDERR")
      [ "$(printf '%s' "$said" | grep -c .)" -le 1 ] && ! grep -q domavex "$E2E_STDERR" ||
        e2e_fail "$name: standard error is '$said'"
      ;;
  esac
  e2e_expect_end "$name" $((128 + n)) "$said"
  e2e_tmux kill-server
done
echo "checked on the form: $(ending_signals | tr '\n' ' ')"

# The reference for the run's target: the whole encryption of zero bytes.
e2e_reference_encryption null.bin null.zul

# During a run the end is as orderly as for SIGTERM: every counted byte is
# written, and nothing else.
for signal in USR1 ALRM RTMIN; do
  n=$(kill -l "$signal")
  e2e_start_logged
  e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
  e2e_keys Enter
  e2e_encrypt_form gross.bin ziel.zul
  e2e_wait_run
  kill "-$n" "$(e2e_program_pid)"
  e2e_expect_end "SIG$signal during the run" $((128 + n))
  e2e_expect_zeros_encrypted "SIG$signal during the run" ziel.zul null.zul
  rm -f ziel.zul
  e2e_tmux kill-server
done
echo "PASS"
