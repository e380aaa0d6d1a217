#pragma once

#include <QList>
#include <QSize>
#include <QString>

// The short texts that describe the machine in a result record.
namespace hostinfo {

// Product name, display version and build, one blank apart even around an empty part. Builds
// from 22000 on are Windows 11, though the registry still names them Windows 10.
QString osText(const QString &productName, const QString &displayVersion, const QString &build);

// Whole GB of 2^30 bytes; any remainder counts as one more.
quint64 gigabytesRoundedUp(quint64 bytes);

// Total and available memory in whole GB, a line feed between them.
QString memoryText(quint64 totalBytes, quint64 availableBytes);

// "Screen 1: 1920 X 1080 | Screen 2: ..."; one screen is reported even when none is known.
QString screenText(const QList<QSize> &screenSizes);

} // namespace hostinfo
