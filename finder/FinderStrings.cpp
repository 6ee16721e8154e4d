#include "FinderStrings.h"

#include "FinderUi.h"

#include "core/ConditionFile.h"

namespace corvanta::finder {

QString fillIn(QString text, const QStringList& arguments) {
    int from = 0;
    for (const QString& argument : arguments) {
        int at = -1;
        for (int i = from; i + 1 < text.size(); ++i)
            if (text[i] == QLatin1Char('%') && (text[i + 1] == QLatin1Char('s') || text[i + 1] == QLatin1Char('d'))) {
                at = i;
                break;
            }
        if (at < 0)
            break;
        text.replace(at, 2, argument);
        from = at + static_cast<int>(argument.size());
    }
    return text;
}

QString fileProblemsText(const ConditionFileReport& report, const QString& name) {
    QStringList lines;
    if (report.notConditionFile)
        lines << finderText(IdsFileProblems + 1);
    if (report.truncated)
        lines << finderText(IdsFileProblems + 2);
    if (report.deviceCountMismatch)
        lines << fillIn(finderText(IdsFileProblems + 3),
                        {QString::number(report.deviceCount), QString::number(report.deviceNames)});
    if (report.badTypes)
        lines << fillIn(finderText(IdsFileProblems + 4), {QString::number(report.badTypes)});
    if (report.badDepths)
        lines << fillIn(finderText(IdsFileProblems + 5), {QString::number(report.badDepths)});
    if (lines.isEmpty())
        return {};
    return fillIn(finderText(IdsFileProblems), {name}) + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}

} // namespace corvanta::finder
