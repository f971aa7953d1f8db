// The archives program's commands: their names, usages and options, parsed from the command line.
#include "archives/Commands.h"
#include "platform/sysutils/TraceLine.h"
#include <QDate>
#include <cstdio>

namespace {

// Each command comes from its own function's static, built on first call. The list is therefore
// built whatever order the files' globals are set up in. Its order is also the order programUsage
// lists them in.
const std::vector<const TArchivesCommand*>& allCommands()
{
    static const std::vector<const TArchivesCommand*> commands = {
        &ListCommand(), &CheckCommand(), &PruneCommand(), &FindCommand(), &RestoreCommand(), &OffsiteCommand(),
    };
    return commands;
}

// The match is exact and with case; an unknown name gives nullptr.
const TArchivesCommand* commandNamed(const QString& name)
{
    for (const TArchivesCommand* command : allCommands())
        if (command->Name == name)
            return command;
    return nullptr;
}

const QString kProgram = QStringLiteral("backup-automatico-archives");

QString commandUsage(const TArchivesCommand& command)
{
    QString text = QStringLiteral("usage: %1 %2\n\n%3\n").arg(kProgram, command.Synopsis, command.Description);
    if (!command.Options.empty()) {
        text += QStringLiteral("\noptions:\n");
        for (const QCommandLineOption& option : command.Options) {
            // Only an option's first name is shown, followed by its value name if it has one, e.g.
            // "--newest N".
            QString names = QStringLiteral("--") + option.names().constFirst();
            if (!option.valueName().isEmpty())
                names += QLatin1Char(' ') + option.valueName();
            text += QStringLiteral("  %1\n      %2\n").arg(names, option.description());
        }
    }
    return text;
}

QString programUsage()
{
    QString text = QStringLiteral(
                       "usage: %1 COMMAND COMPANY [options]\n\n"
                       "The dated archives that backup-automatico leaves in a company's directory.\n"
                       "COMPANY is given as to backup-automatico: C:\\lumo\\firma3, or the directory's host path.\n\n"
                       "commands:\n")
                       .arg(kProgram);
    for (const TArchivesCommand* command : allCommands())
        text += QStringLiteral("  %1\n").arg(command->Synopsis);
    text += QStringLiteral("\n%1 COMMAND --help tells more of each.\n"
                           "Exit codes: 0 done and everything sound; 1 done, but something is wrong (named on\n"
                           "standard error); 2 a mistake on the command line.\n")
                .arg(kProgram);
    return text;
}

void printText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // The text goes out as UTF-8 bytes and is flushed straight away.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

int runCommand(const TArchivesCommand& command, const QStringList& arguments)
{
    QCommandLineParser parser;
    // A single dash reads a whole word, so "-newest 3" is taken as "--newest 3" rather than as a
    // cluster of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("help"), QStringLiteral("h")});
    parser.addOption(help);
    for (const QCommandLineOption& option : command.Options)
        parser.addOption(option);
    // A parse error, such as an unknown option, becomes a usage error with exit 2.
    if (!parser.parse(arguments))
        throw TUsageError(parser.errorText());
    // Help is checked before the operands, so "check --help" works without a COMPANY.
    if (parser.isSet(help)) {
        printText(commandUsage(command));
        return aeSound;
    }
    QStringList operands = parser.positionalArguments();
    if (operands.isEmpty())
        throw TUsageError(QStringLiteral("%1: COMPANY is missing").arg(command.Name));
    // COMPANY is always the first operand, and MinOperands and MaxOperands count only what follows
    // it. A negative MaxOperands means there is no upper bound; with several extra operands, the
    // last one is named.
    const QString company = operands.takeFirst();
    if (operands.size() < command.MinOperands)
        throw TUsageError(QStringLiteral("%1: too few arguments (%2)").arg(command.Name, command.Synopsis));
    if (command.MaxOperands >= 0 && operands.size() > command.MaxOperands)
        throw TUsageError(QStringLiteral("%1: unexpected argument \"%2\"").arg(command.Name, operands.last()));
    if (command.CheckOptions)
        command.CheckOptions(parser); // a mistake on the line is exit 2 whatever the company
    // The calendar uses today's date and the current format settings. ResolveCompany runs only
    // after every line check has passed.
    const TStampCalendar calendar(FormatSettings, QDate::currentDate());
    TCommandContext context{ResolveCompany(company), parser, operands, calendar};
    return command.Run(context);
}

} // namespace

std::optional<int> CountOption(const QCommandLineParser& options, const QString& name)
{
    if (!options.isSet(name))
        return std::nullopt;
    const QString text = options.value(name);
    bool ok = false;
    const int value = text.toInt(&ok);
    // The extra checks turn away "+3" and " 3" as well as negatives and non-numbers, while "0" is
    // accepted.
    if (!ok || value < 0 || text.startsWith(u'+') || text.trimmed() != text)
        throw TUsageError(QStringLiteral("--%1: \"%2\" is not a whole number of 0 or more").arg(name, text));
    return value;
}

void PrintLine(const QString& line)
{
    printText(line + u'\n');
}

void ReportProblem(const QString& text)
{
    // The problem goes out as an "error" trace line.
    WriteTraceLine(QStringLiteral("error"), text);
}

int RunArchivesProgram(const QStringList& arguments)
{
    try {
        if (arguments.size() < 2)
            throw TUsageError(QStringLiteral("no command given (try --help)"));
        const QString name = arguments[1];
        if (name == u"--help" || name == u"-h" || name == u"help") {
            printText(programUsage());
            return aeSound;
        }
        const TArchivesCommand* command = commandNamed(name);
        if (!command)
            throw TUsageError(QStringLiteral("unknown command \"%1\" (try --help)").arg(name));
        QStringList rest = arguments.mid(2);
        // QCommandLineParser::parse treats its first element as the program name, so the name is
        // put back in front of the command's own arguments.
        rest.prepend(arguments[0]);
        return runCommand(*command, rest);
    } catch (const TUsageError& error) {
        WriteTraceLine(QStringLiteral("error"), error.Message);
        return aeUsage;
    } catch (const Exception& error) {
        ReportProblem(error.Message);
        return aeSomethingWrong;
    } catch (const std::exception& error) {
        // Anything outside the program's Exception hierarchy still ends as exit 1, with its
        // message read in the local 8-bit encoding.
        ReportProblem(QString::fromLocal8Bit(error.what()));
        return aeSomethingWrong;
    }
}
