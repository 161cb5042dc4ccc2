#!/usr/bin/env bash
# Brings translations/*.ts up to date with the texts of app/, wording/ and panel/: new texts come in unfinished, texts
# gone from the sources go out. Translate the unfinished entries (Qt Linguist, or by hand: the
# <translation> element, then drop its type="unfinished"); test_translations checks them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
lupdate=${LUPDATE:-$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)}
cd "$top"
# No source locations: line numbers would change the file at every edit of the sources.
"$lupdate" -silent -no-obsolete -locations none -extensions cpp,h -I "$top" app wording panel -ts translations/fp0panel_*.ts
