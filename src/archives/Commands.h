#pragma once
// The archives program's commands: each one a name, its usage, its options and what it
// does with the company. One file per command defines it; Commands.cpp lists them and
// reads the command line.
#include "archives/Company.h"
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

// Exit codes of every command.
enum TArchivesExit { aeSound = 0, aeSomethingWrong = 1, aeUsage = 2 };

// A mistake on the command line: one line on stderr, exit 2.
class TUsageError : public Exception {
public:
    using Exception::Exception;
};

struct TCommandContext {
    const TCompany& Company;
    const QCommandLineParser& Options;
    QStringList Operands;            // what follows COMPANY (masks)
    const TStampCalendar& Calendar;  // today, and how names carry dates
};

struct TArchivesCommand {
    QString Name;
    QString Synopsis;     // "list COMPANY [--max-age DAYS]"
    QString Description;  // a few lines for --help
    std::vector<QCommandLineOption> Options;
    int MinOperands = 0;  // after COMPANY
    int MaxOperands = 0;  // -1: any number
    std::function<int(TCommandContext&)> Run;
    // Checks the options before the company is resolved (TUsageError); may be empty.
    std::function<void(const QCommandLineParser&)> CheckOptions = {};
};

const TArchivesCommand& ListCommand();
const TArchivesCommand& CheckCommand();
const TArchivesCommand& PruneCommand();
const TArchivesCommand& FindCommand();
const TArchivesCommand& RestoreCommand();
const TArchivesCommand& OffsiteCommand();

// Reads arguments (arguments[0] is the program) and runs the command; the exit code.
int RunArchivesProgram(const QStringList& arguments);

// A non-negative whole number given to option name, or none when the option is absent;
// TUsageError for anything else.
std::optional<int> CountOption(const QCommandLineParser& options, const QString& name);

// One line of a command's report, UTF-8 on standard output.
void PrintLine(const QString& line);
// One thing that is wrong, named on standard error (the command then ends with 1).
void ReportProblem(const QString& text);
