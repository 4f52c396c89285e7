#!/usr/bin/env bash
# The layers include only downwards: core nothing else of the engine; formats, persistence and
# trimming none of each other; assembly formats and trimming; undo persistence; variants and the
# report assembly; the commands everything (each engine library links the same floors, so the
# build refuses a call up as well);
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
# The engine's rules, for its folders and (with "tests/") for the tests of each folder, which
# link the same floors.
engine_rules() {
    forbid "${1}core" "formats/|persistence/|trimming/|assembly/|undo/|variants/|editing/|report/|commands/|widgets/|editors/|updater/|app/|Q" "other engine folders or the GUI"
    for engine in formats persistence trimming assembly undo variants editing report commands cli; do
        forbid "${1}$engine" "widgets/|editors/|updater/|app/|Q" "the GUI or Qt"
    done
    # Variants and the report read the engine folders below them; the commands of both programs sit
    # on top.
    for engine in formats persistence trimming assembly undo; do
        forbid "${1}$engine" "variants/|editing/|report/|commands/" "variants, genome editing, the report or the commands, which sit above them"
    done
    forbid "${1}variants" "editing/|report/|commands/" "genome editing, the report or the commands"
    # Genome editing sits beside variants; the report draws its results.
    forbid "${1}editing" "variants/|report/|commands/|undo/|persistence/" "variants, the report, the commands, undo or persistence"
    forbid "${1}report" "commands/" "the commands, which sit above it"
    # The engine's floors as its libraries link them: core <- formats, persistence, trimming <-
    # assembly (formats, trimming), undo (persistence) <- variants, editing (assembly) <- report
    # (assembly, editing) <- commands.
    forbid "${1}formats" "persistence/|trimming/|assembly/|undo/" "persistence, trimming, assembly or undo"
    forbid "${1}persistence" "formats/|trimming/|assembly/|undo/" "formats, trimming, assembly or undo"
    forbid "${1}trimming" "formats/|persistence/|assembly/|undo/" "formats, persistence, assembly or undo"
    forbid "${1}assembly" "persistence/|undo/" "persistence or undo, which its library does not link"
    forbid "${1}undo" "formats/|trimming/|assembly/" "formats, trimming or assembly, which its library does not link"
    forbid "${1}variants" "undo/|persistence/" "undo or persistence, which its library does not link"
    forbid "${1}report" "variants/|undo/|persistence/" "variants, undo or persistence, which its library does not link"
    forbid "${1}commands" "undo/" "undo, which its library does not link"
}
engine_rules ""
engine_rules "tests/"

forbid widgets "editors/|updater/|app/" "editors, updater or app"
# The tree's model is tried without a window: nothing of Qt or the widgets around it.
hits=$(grep -nE "#include [<\"](Q|widgets/NB_(TreeView|Palette|Graphics))" widgets/NB_TreeModel.h widgets/NB_TreeModel.cpp)
if [ -n "$hits" ]; then
    echo "the tree model must not include Qt or the views:"
    echo "$hits"
    status=1
fi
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
