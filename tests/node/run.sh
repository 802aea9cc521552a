#!/bin/sh
# Runs the SDK end-to-end test; exits 77 (skipped) only when node is absent.
set -e
here=$(cd "$(dirname "$0")" && pwd)
bin=$1
command -v node >/dev/null 2>&1 || { echo "node is not installed: skipped"; exit 77; }
if [ ! -d "$here/node_modules/@modelcontextprotocol/sdk" ]; then
    (cd "$here" && npm ci --no-audit --no-fund)
fi
exec node "$here/e2e.mjs" "$bin"
