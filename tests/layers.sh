#!/usr/bin/env bash
# The layers include only downwards: core nothing else of the engine; formats, persistence,
# trimming, assembly and undo neither variants, the report nor the commands; variants and the
# report not the commands;
# the engine nothing of the GUI or Qt; widgets nothing of editors, updater or app; editors and
# updater nothing of app.
set -u
cd "$(dirname "$0")/.."
status=0
forbid() { # folder pattern reason
    local hits
    hits=$(grep -rnE "#include [<\"]($2)" "$1" --include=*.h --include=*.cpp 2>/dev/null)
    if [ -n "$hits" ]; then
        echo "$1 must not include $3:"
        echo "$hits"
        status=1
    fi
}
forbid core "formats/|persistence/|trimming/|assembly/|undo/|variants/|report/|commands/|widgets/|editors/|updater/|app/|Q" "other engine folders or the GUI"
for engine in formats persistence trimming assembly undo variants report commands cli; do
    forbid "$engine" "widgets/|editors/|updater/|app/|Q" "the GUI or Qt"
done
# Variants and the report read the engine folders below them; the commands of both programs sit
# on top.
for engine in formats persistence trimming assembly undo; do
    forbid "$engine" "variants/|report/|commands/" "variants, the report or the commands, which sit above them"
done
forbid variants "report/|commands/" "the report or the commands"
forbid report "commands/" "the commands, which sit above it"
forbid widgets "editors/|updater/|app/" "editors, updater or app"
forbid editors "updater/|app/" "updater or app"
[ -d updater ] && forbid updater "editors/|app/" "editors or app"
# A folder's internal/ headers are its own (its fuzz targets may look inside too).
for lib in assembly formats persistence report; do
    hits=$(grep -rnE "#include \"$lib/internal/" --include=*.h --include=*.cpp . 2>/dev/null |
        grep -vE "^\./($lib|fuzz|build[^/]*)/")
    if [ -n "$hits" ]; then
        echo "only $lib/ may include $lib/internal/:"
        echo "$hits"
        status=1
    fi
done
exit $status
