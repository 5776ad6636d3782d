#include "comm/commlog.h"

#include <algorithm>

QString LogTimeStamp(const QDateTime& when) { return when.toString(QStringLiteral("yyMMdd-HHmmss ")); }

QStringList LogEntryLines(const QString& stamp, const QString& text) {
    QStringList lines;
    QString line = stamp;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines << line;
            line.clear();
            // The other half of a CR LF or LF CR pair belongs to the same line end.
            if (i + 1 < text.size() && (text[i + 1] == u'\r' || text[i + 1] == u'\n') && text[i + 1] != c) ++i;
        } else {
            line += c;
        }
    }
    lines << line;
    return lines;
}

int LogLinesToDrop(int existing, int adding) {
    return std::clamp(existing + adding - kLogMaxLines, 0, std::max(existing, 0));
}
