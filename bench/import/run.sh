#!/bin/sh
# The import benchmark as a timed command-line run: makes the two model files (an OBJ of
# 2,000,000 triangles, a glTF of 100,000 small objects) in FOLDER, then for each prints the time
# of a plain read of its bytes, the import (tolvane-host convert: reading with Assimp, building
# the document, saving the document file) and the export (tolvane-host export: import, then the
# plug-in's export), each with the peak memory.
#
# Usage: bench/import/run.sh [BUILD_DIR] [FOLDER]
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
folder=${2:-/tmp/tolvane-import-bench}
host="$build/bin/tolvane-host"
[ -f "$folder/grid.obj" ] && [ -f "$folder/many.gltf" ] || python3 "$top/bench/import/make_models.py" "$folder"
for model in grid.obj many.gltf; do
    file="$folder/$model"
    name=${model%.*}
    echo "== $model ($(stat -c %s "$file") bytes)"
    cat "$file" >/dev/null
    /usr/bin/time -f "plain read of the bytes: %e s" cat "$file" >/dev/null
    /usr/bin/time -f "convert: %e s in all, peak %M KB" "$host" convert "$file" "$folder/out/$name.tvd" 2>&1 |
        grep -E '^(Imported|Reading|Building|convert)'
    /usr/bin/time -f "export: %e s in all, peak %M KB" "$host" export "$file" "$folder/out/$name/$name.zvs" 2>&1 |
        grep -E '^(Imported|Object export time|Processing time|Saving time|export)'
done
