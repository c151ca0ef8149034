#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed pieces against
# each other: the device library starts the installed daemon from its own folder,
# the installed commands reach it, the daemon serves a socket passed by a service
# manager, and the installed program starts offscreen.
# usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d /tmp/morvane-install-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  # A daemon that the installed library started before a step failed, whose pid was
  # never learnt: anything running from the temporary prefix.
  for p in $(pgrep -x vkeyd || true); do
    case "$(readlink "/proc/$p/exe" 2>/dev/null)" in
      "$tmp"/*) kill "$p" 2>/dev/null || true ;;
    esac
  done
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for log in "$tmp"/state*/vkeyd.log "$tmp"/*.log; do
    [ -f "$log" ] && { echo "--- $log"; cat "$log"; } >&2
  done
  exit 1
}

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || fail "cmake --install"
libexec=$prefix/libexec/morvane

# The layout.
for f in "$libexec/vkeyd" "$libexec/libSKF.so" "$libexec/vkey" "$prefix/bin/vkey" \
  "$prefix/lib/systemd/user/vkeyd.socket" "$prefix/lib/systemd/user/vkeyd.service" \
  "$prefix/share/applications/MorvaneToolForWBF.desktop" \
  "$prefix/share/metainfo/MorvaneToolForWBF.metainfo.xml" \
  "$prefix/share/bash-completion/completions/vkey"; do
  [ -e "$f" ] || fail "missing $f"
done
grep -qx "ExecStart=$libexec/vkeyd" "$prefix/lib/systemd/user/vkeyd.service" ||
  fail "vkeyd.service does not start $libexec/vkeyd"
grep -qx "LimitCORE=0" "$prefix/lib/systemd/user/vkeyd.service" ||
  fail "vkeyd.service lets the daemon leave a core dump"
# The machine-wide unit: the daemon under its own account, hardened, and sound in the
# eyes of systemd itself (which also finds the installed daemon executable).
sysunit=$prefix/lib/systemd/system/vkeyd-system.service
[ -e "$sysunit" ] || fail "missing $sysunit"
[ -e "$prefix/lib/sysusers.d/vkeyd.conf" ] || fail "missing lib/sysusers.d/vkeyd.conf"
grep -qx "ExecStart=$libexec/vkeyd --system" "$sysunit" ||
  fail "vkeyd-system.service does not start $libexec/vkeyd --system"
for line in User=vkeyd StateDirectory=vkey RuntimeDirectory=vkey ProtectHome=yes \
  ProtectSystem=strict NoNewPrivileges=yes LimitCORE=0; do
  grep -qx "$line" "$sysunit" || fail "vkeyd-system.service lacks $line"
done
if command -v systemd-analyze >/dev/null; then
  # Unknown or misspelt settings are only warned about: any remark is a failure.
  verify=$(cd "$tmp" && systemd-analyze verify --man=no "$sysunit" 2>&1) ||
    fail "systemd-analyze verify: $verify"
  [ -z "$verify" ] || fail "systemd-analyze verify: $verify"
else
  echo "skipped: systemd-analyze is not installed, vkeyd-system.service not verified"
fi
if [ -x "$build/bin/vkey-panel" ]; then
  [ -x "$prefix/bin/vkey-panel" ] || fail "missing bin/vkey-panel"
fi
for size in 16 22 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/MorvaneToolForWBF.png
  [ -f "$icon" ] || fail "missing $icon"
  # Width and height sit at bytes 16..23 of a PNG.
  dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || fail "$icon is $dims"
done
desktop-file-validate "$prefix/share/applications/MorvaneToolForWBF.desktop" ||
  fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/MorvaneToolForWBF.metainfo.xml" \
  >"$tmp/appstream.log" || { cat "$tmp/appstream.log"; fail "appstreamcli validate"; }

daemon_pid() { # the pid of the installed daemon serving socket $1
  for p in $(pgrep -x vkeyd || true); do
    if [ "$(readlink "/proc/$p/exe")" = "$libexec/vkeyd" ] &&
      tr '\0' ' ' <"/proc/$p/cmdline" | grep -q -- "$1"; then
      echo "$p"
      return
    fi
  done
}

# The installed libSKF starts the installed vkeyd beside itself; the installed vkey
# (through its wrapper in bin) reaches it.
export VKEY_SOCKET=$tmp/run/vkeyd.sock VKEY_STATE_DIR=$tmp/state
# A library built with a sanitizer needs its runtime loaded before anything else, which
# an ordinary Python cannot do by itself.
runtime=$(ldd "$libexec/libSKF.so" | awk '/lib(a|t|ub)san\.so/ { printf "%s:", $3 }')
# Python is not built for the leak checker and keeps its own objects at exit, so leaks
# are not looked for in this one process.
names=$(LD_PRELOAD="$runtime${LD_PRELOAD:-}" ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
  /usr/bin/python3 "$here/enum_devices.py" "$libexec/libSKF.so") || fail "SKF_EnumDev"
[ -n "$names" ] || fail "the installed libSKF lists no key"
pid=$(daemon_pid "$VKEY_SOCKET")
[ -n "$pid" ] || fail "no daemon from $libexec serves $VKEY_SOCKET"
pids+=("$pid")
status=$("$prefix/bin/vkey" --json status) || fail "installed vkey status"
grep -q '"plugged":true' <<<"$status" || fail "vkey status: $status"

# morvane and the age plugin are on the PATH and reach the key through the installed
# library beside their real files (the fresh key has no key pair yet).
for command in morvane age-plugin-morvane; do
  [ -L "$prefix/bin/$command" ] || fail "bin/$command is not a link"
  [ -e "$prefix/share/man/man1/$command.1" ] || fail "no man page for $command"
done
[ -e "$prefix/share/man/zh_CN/man1/morvane.1" ] || fail "no Chinese man page for morvane"
plugin=$(PATH=$prefix/bin:/usr/bin:/bin command -v age-plugin-morvane) ||
  fail "age-plugin-morvane is not on the PATH"
[ "$plugin" = "$prefix/bin/age-plugin-morvane" ] || fail "age-plugin-morvane found at $plugin"
"$plugin" --list >"$tmp/plugin.log" 2>&1 && fail "a key without a key pair has a recipient"
grep -q "has no key pair" "$tmp/plugin.log" || fail "age-plugin-morvane --list: $(cat "$tmp/plugin.log")"
# Encrypting (recipient-v1) runs in the program beside the plugin's real file: the
# installed plugin reaches it, and it refuses the recipient (then ends with status 1, as
# the input ends where age would acknowledge).
printf -- '-> add-recipient age1morvane1invalid\n\n-> done\n\n' |
  "$plugin" --age-plugin=recipient-v1 >"$tmp/recipient.log" 2>&1 || true
grep -q -- '-> error recipient 0' "$tmp/recipient.log" ||
  fail "recipient-v1 of the installed plugin: $(cat "$tmp/recipient.log")"
# Without a settings file it speaks Chinese, the default.
mkdir -p "$tmp/no-settings"
MORVANE_CONFIG_DIR=$tmp/no-settings "$prefix/bin/morvane" status >"$tmp/morvane.log" 2>&1 ||
  fail "installed morvane status"
grep -q "age 接收者：无" "$tmp/morvane.log" || fail "morvane status: $(cat "$tmp/morvane.log")"
# The installed completion offers the plugged key's serial, from the installed morvane.
serial=$("$prefix/bin/morvane" keys) || fail "installed morvane keys"
offered=$(PATH=$prefix/bin:$PATH bash --norc --noprofile -c \
  'source "$1" && COMP_WORDS=(morvane status --serial "") && COMP_CWORD=3 && _morvane &&
   printf "%s\n" "${COMPREPLY[@]}"' - "$prefix/share/bash-completion/completions/morvane") ||
  fail "the installed completion of morvane"
[ "$offered" = "$serial" ] || fail "completion offered '$offered', not the serial '$serial'"

# A daemon started on demand by the service manager serves the socket it was passed
# and leaves the socket file in place when it stops.
act=$tmp/act/vkeyd.sock
mkdir -m 0700 "$tmp/act"
systemd-socket-activate -l "$act" "$libexec/vkeyd" --state-dir "$tmp/state-act" \
  >"$tmp/activate.log" 2>&1 &
activator=$!
pids+=("$activator")
for _ in $(seq 100); do [ -S "$act" ] && break; sleep 0.05; done
[ -S "$act" ] || fail "the activator made no socket"
VKEY_SOCKET=$act "$prefix/bin/vkey" status >"$tmp/act-status.log" ||
  fail "vkey status through the passed socket"
grep -q "plugged" "$tmp/act-status.log" || fail "status through the passed socket"
apid=$(daemon_pid "$tmp/state-act")
[ -n "$apid" ] || fail "the activated daemon is not the installed one"
kill "$apid"
while kill -0 "$apid" 2>/dev/null; do sleep 0.05; done
[ -S "$act" ] || fail "the activated daemon removed the manager's socket"

# A passed descriptor that is no listening socket is refused, not served.
if sh -c 'LISTEN_PID=$$ LISTEN_FDS=1 exec "$0" --state-dir "$1"' "$libexec/vkeyd" \
  "$tmp/state-bad" 3</dev/null 2>"$tmp/bad-fd.log"; then
  fail "vkeyd served a passed descriptor that is not a socket"
fi
grep -q "not a listening Unix stream socket" "$tmp/bad-fd.log" || fail "bad passed descriptor"

# The installed program starts offscreen against the installed daemon.
if [ -e "$prefix/bin/MorvaneToolForWBF" ]; then
  [ -L "$prefix/bin/MorvaneToolForWBF" ] || fail "bin/MorvaneToolForWBF is not a link"
  export MORVANE_CONFIG_DIR=$tmp/config
  QT_QPA_PLATFORM=offscreen "$prefix/bin/MorvaneToolForWBF" >"$tmp/program.log" 2>&1 &
  program=$!
  pids+=("$program")
  sleep 2
  kill -0 "$program" 2>/dev/null || fail "the installed program ended early"
  [ "$(readlink "/proc/$program/exe")" = "$libexec/MorvaneToolForWBF" ] ||
    fail "the program runs from $(readlink "/proc/$program/exe")"
  grep -q "$libexec/libSKF.so" "/proc/$program/maps" || fail "the program did not load $libexec/libSKF.so"
  # One of the program's sockets is connected to one the daemon accepted.
  served=$(ss -xpH state connected | { grep "pid=$pid," || true; } | awk '{print $6}')
  peers=$(ss -xpH state connected | { grep "pid=$program," || true; } | awk '{print $8}')
  grep -qxF -f <(printf '%s\n' $served) <(printf '%s\n' $peers) ||
    fail "the daemon has no connection from the program"
fi
echo "install test passed"
