// The text files of the program (the text export and the event report): 8-bit text in the code page
// of the language in force, no byte-order mark, tab-separated, every line ended by CR LF.
#pragma once

#include "app/records.h"

#include <QByteArray>
#include <QString>

namespace platform {
class FileReplacement;
}

// One line of a text file: the text in the code page in force, then CR LF.
QByteArray TextFileLine(const QString& text);

// The seven lines that begin every text file: ID and name, gender, age, height and weight (in the
// units of the "UnitSetup" setting, read now), each under its label.
QByteArray PatientHeaderBlock(const PatientRecord& patient);

class TextExport {
public:
    // The whole text export of count samples: the patient header block, the heading line and one
    // line per sample, oldest first.
    static QByteArray Encode(const PatientRecord& patient, const SampleRecord* samples, int count);

    // The same bytes written to file piece by piece, so that a long recording needs no buffer of
    // its whole text. False once a write failed.
    static bool Write(platform::FileReplacement& file, const PatientRecord& patient,
        const SampleRecord* samples, int count);

    // One line per sample appended to text.
    static void AppendSampleLines(QByteArray& text, const SampleRecord* samples, int count);

    static constexpr int kLinesPerPiece = 4096;

    static QByteArray HeadingLine();
};
