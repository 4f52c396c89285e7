/*
 * Redirects family names the font database lacks to the family of the system's general font;
 * installed families stay untouched.
 */
#include "widgets/NB_Fonts.h"

#include <QFont>
#include <QFontDatabase>

using namespace ampliko;

void ampliko::InstallFontSubstitutions() {
    const QString sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    for (const char* name : {"MS San Serif", "MS Sans Serif", "Tahoma", "Arial"})
        if (!QFontDatabase::hasFamily(name)) QFont::insertSubstitution(name, sans);
}
