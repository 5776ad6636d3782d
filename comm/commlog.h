#pragma once
// Rules of the communication log, kept apart from the widget that shows it.

#include <QDateTime>
#include <QString>
#include <QStringList>

// The log settles at this many lines; the oldest go first.
inline constexpr int kLogMaxLines = 701;

// "yymmdd-hhnnss " of a local time.
QString LogTimeStamp(const QDateTime& when);

// One log entry as lines: the stamp in front of the first line; CR LF, LF CR,
// a lone CR and a lone LF each end a line.
QStringList LogEntryLines(const QString& stamp, const QString& text);

// How many of the oldest lines go before `adding` lines join `existing`
// ones, so that the log never holds more than kLogMaxLines.
int LogLinesToDrop(int existing, int adding);
