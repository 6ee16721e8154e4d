/*
 * Builds the finder's user texts from the language bundle: fillIn puts arguments into "%s" and
 * "%d" markers from left to right, and fileProblemsText turns a condition file report into a
 * heading followed by one line per problem, using the one-count wording where a count is 1.
 */
#include "FinderStrings.h"

#include "FinderUi.h"

#include "core/ConditionFile.h"

namespace corvanta::finder {

QString fillIn(QString text, const QStringList& arguments) {
    int from = 0;
    for (const QString& argument : arguments) {
        int at = -1;
        // The search starts after the last inserted argument, so a marker inside an argument is
        // never filled; "%s of %d" with {"a", "2"} gives "a of 2".
        for (int i = from; i + 1 < text.size(); ++i)
            if (text[i] == QLatin1Char('%') && (text[i + 1] == QLatin1Char('s') || text[i + 1] == QLatin1Char('d'))) {
                at = i;
                break;
            }
        // Arguments beyond the markers are dropped, and markers beyond the arguments stay as they
        // are.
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
    // A counted line in the words for one, or for any other count.
    const auto counted = [](unsigned line, int count, QStringList arguments) {
        const unsigned id = count == 1 ? IdsFileProblemsOne + line - 3 : IdsFileProblems + line;
        arguments.prepend(QString::number(count));
        return fillIn(finderText(id), count == 1 ? arguments.mid(1) : arguments);
    };
    if (report.deviceCountMismatch)
        lines << counted(3, report.deviceCount, {QString::number(report.deviceNames)});
    if (report.badTypes)
        lines << counted(4, report.badTypes, {});
    if (report.badDepths)
        lines << counted(5, report.badDepths, {});
    for (const ConditionFileReport::UnreadableValue& value : report.unreadableValues) {
        QStringList arguments{QString::fromStdString(value.text), QString::number(value.step)};
        if (value.member > 0)
            arguments << QString::number(value.member);
        lines << fillIn(finderText(value.member > 0 ? IdsUnreadableMember : IdsUnreadableValue), arguments);
    }
    for (const std::string& name : report.ambiguousDevices)
        lines << fillIn(finderText(IdsAmbiguousDevice), {QString::fromStdString(name)});
    if (lines.isEmpty())
        return {};
    return fillIn(finderText(IdsFileProblems), {name}) + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}

} // namespace corvanta::finder
