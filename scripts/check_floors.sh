#!/usr/bin/env bash
# Keeps the floors honest: a folder may include only itself and the folders
# listed below it here. Prints every include that runs upwards and fails on any.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A below=(
  [platform]=""
  [driver]="platform"
  [shell]="platform"
  [plots]="platform"
  [acquisition]="shell driver platform"
  [midi]="shell platform"
  [sync]="shell platform"
  [sessions]="acquisition plots shell driver platform"
  [review]="midi acquisition plots shell platform"
  [mainwindow]="review sessions sync midi acquisition plots shell driver platform"
  [app]="mainwindow review sessions sync midi acquisition plots shell driver platform"
  [games]="sessions shell platform"
)

bad=0
for floor in "${!below[@]}"; do
  [ -d "$floor" ] || continue
  allowed=" $floor ${below[$floor]} "
  while IFS=: read -r file line include; do
    target=${include#*\"}
    target=${target%%/*}
    case "$allowed" in
      *" $target "*) ;;
      *) echo "$file:$line: $floor includes $target (${include#\#include })"; bad=1 ;;
    esac
  done < <(grep -rnE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z_]+/' "$floor" || true)
done
if [ "$bad" -ne 0 ]; then
  echo "An include above runs from a lower floor to a higher one."
  exit 1
fi
echo "Every include runs downwards."
