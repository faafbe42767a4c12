#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh <folder> [cmake options...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/kelvox-ccache}
# Hits across checkouts in other folders: paths are hashed relative to the source tree.
export CCACHE_BASEDIR=$here CCACHE_NOHASHDIR=true
cmake -S "$here" -B "$build" -G Ninja "$@" >/dev/null
ninja -C "$build" -j"$(nproc)"
