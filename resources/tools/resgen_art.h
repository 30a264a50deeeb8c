// Drawing of the resource libraries' bitmaps and icons, and typesetting of the manual.
#pragma once

#include <QString>

// Writes bitmap_<id>.png and icon_<id>.png into the folder.
bool DrawArt(const QString& folder);

// Typesets a Markdown manual as an A4 PDF.
bool WriteManual(const QString& markdownPath, const QString& pdfPath);
