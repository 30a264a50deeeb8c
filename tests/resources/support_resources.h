// Paths of the language library built beside the program, shared by the resource tests.
#pragma once

#include <QString>

QString ProgramDir();
QString EnglishLibraryPath();
QString WrongVersionLibraryPath();
QString MalformedLibraryPath();
