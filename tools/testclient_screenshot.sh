#!/usr/bin/env bash
# Screenshot of the automation test client, connected, after GetListFiles and EvalExpr, taken
# under Xvfb on a private session bus with fresh directories: the bus starts the calculator
# from the activation file that "kvoran -RegServer" writes there.
# Usage: tools/testclient_screenshot.sh [OUT.png] [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/testclient.png}")
build=${2:-$root/build}
cmake --build "$build" --target testclient_screenshot kvoran
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/data" "$dir/program" "$dir/cwd/C:"
touch "$dir/cwd/C:/readme.txt" "$dir/cwd/C:/totals.csv"
cd "$dir/cwd"
export XDG_DATA_HOME="$dir/data" KVORAN_PROGRAM_DIR="$dir/program"
# The bus's socket stays in the folder, which goes at the end.
cat >"$dir/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=$dir</listen><standard_session_servicedirs/>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
EOF
xvfb-run -a -s "-screen 0 800x600x24" dbus-run-session --config-file="$dir/bus.conf" -- bash -c '
  "$1/app/kvoran" -RegServer
  "$1/testclient/testclient_screenshot" "$2"
' _ "$build" "$out"
