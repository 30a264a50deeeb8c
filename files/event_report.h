// The event report: the desaturation and pulse events of the current recording as a tab-separated
// text file below the patient header block, one line per event with its start and end as stored in
// its first and last sample, its duration and its highest and lowest value.
#pragma once

#include "app/records.h"

#include <QByteArray>
#include <QString>

struct EventNode;

// The whole report: header block, "SpO2 Event", heading, the SpO2 events, two empty lines,
// "PR Event", heading, the pulse events. Each list is followed from its head along next; an event
// whose first sample lies outside the count samples is left out, one whose end lies beyond them
// ends at the last sample.
QByteArray EncodeEventReport(const PatientRecord& patient, const SampleRecord* samples, int count,
    const EventNode* spo2Events, const EventNode* pulseEvents);

// The column heading of both sections.
QByteArray EventReportHeadingLine();

// The name the Save dialog offers: "ID <id>  Name Event " and the patient's name as FileNameText gives it.
QString EventReportDefaultName(const PatientRecord& patient);
