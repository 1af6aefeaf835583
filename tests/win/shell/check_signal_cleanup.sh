#!/usr/bin/env bash
# fretz ended by SIGTERM or SIGHUP (a logout) leaves no temporary folder behind.
# Usage: check_signal_cleanup.sh FRETZ
set -uo pipefail
fretz=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "$*" >&2; exit 1; }

for signal in TERM HUP; do
  TMPDIR=$scratch QT_QPA_PLATFORM=offscreen "$fretz" &
  pid=$!
  for _ in $(seq 1 200); do
    compgen -G "$scratch/fretz-*" > /dev/null && break
    sleep 0.05
  done
  compgen -G "$scratch/fretz-*" > /dev/null || { kill -KILL "$pid"; fail "SIG$signal: fretz made no temporary folder"; }
  sleep 0.2  # the message loop is running
  kill -"$signal" "$pid"
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "SIG$signal: fretz ended with status $status"
  if compgen -G "$scratch/fretz-*" > /dev/null; then fail "SIG$signal: the temporary folder was left behind"; fi
done
echo "temporary folder removed on SIGTERM and SIGHUP"
