#!/usr/bin/env bash
# Installs what is needed, builds Tandrel and starts it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh" "$here/build"
exec "$here/build/tandrel/Tandrel" "$@"
