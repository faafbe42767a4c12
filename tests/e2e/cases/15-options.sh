# The program's options: --help and --version answer on standard output without a display or a
# session bus, an unknown option is one line on standard error and exit code 2.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
  "$kelvox" --help 2>"$work/options.err")
check "--help exits 0" test $? = 0
check "--help prints the usage on standard output" grep -q '^Usage: kelvox' <<<"$out"
check "and nothing on standard error" test ! -s "$work/options.err"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$kelvox" --version 2>/dev/null)
check "--version exits 0 and prints the version" bash -c "[ $? = 0 ] && grep -q '^kelvox [0-9]' <<<'$out'"
env -u DISPLAY -u WAYLAND_DISPLAY "$kelvox" --bogus >/dev/null 2>"$work/options.err"
check "an unknown option exits 2" test $? = 2
check "with one line on standard error" test "$(wc -l <"$work/options.err")" = 1
