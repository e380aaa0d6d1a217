#pragma once

#include "run/resultrecord.h"

#include <QByteArray>
#include <QString>

// What a headless run of several renders prints: the machine once, then one line per render, in
// the words and figures of the single run's report.
namespace runsconsole {

// The report's heading and its lines of the machine, from "gpu: " to "installerVersion: ",
// followed by a blank line.
QByteArray machineLines(const RunRecord &run);

// "Render 2 of 3: averageFPS: 13.272644, picTime: 00:01, videoTime: 00:04, totalTime: 00:05",
// then where the render's file went (nothing without an output folder; why, as the system said,
// where it could not be saved) and a line feed.
QByteArray renderLine(int render, int renders, const RunRecord &run, const QString &savedTo,
    bool saved, const QString &why = QString());

} // namespace runsconsole
