#!/usr/bin/env bash
# Runs one terminal test, and once more if it fails: the tests drive tmux panes on a machine
# that may be running the whole suite at once, and a key delivered while a heavily loaded
# tmux server is still redrawing can be missed however long the test waits. A fault of the
# program fails both runs. Both outputs are printed.
#
#   second_try.sh TEST_SCRIPT ARGS...
script=$1
shift
bash "$script" "$@"
status=$?
case $status in
0 | 77) exit "$status" ;;
esac
echo "--- failed with status $status; running it once more ---"
bash "$script" "$@"
