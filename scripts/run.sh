#!/usr/bin/env bash
# Installs what the console needs, builds it, and starts it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVOX_TESTS=OFF -DKELVOX_BENCH=OFF
exec "$here/build/kelvox"
