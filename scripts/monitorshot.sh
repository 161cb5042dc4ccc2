#!/usr/bin/env bash
# Makes the monitor table's pictures of the README (docs/monitor.png, docs/monitor-zh.png), as
# scripts/trendshot.sh makes the trend window's; the same arguments.
FP0_SHOT_WINDOW=monitor exec "$(dirname "$0")/trendshot.sh" "$@"
