// Running rclone: copying new files to a remote, listing them there and comparing them with ours.
#include "platform/rclone/Rclone.h"
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace rclone {

namespace {

// Exit code of rclone for a directory that is not there.
constexpr int kDirectoryNotFound = 3;

struct TRun {
    int ExitCode = 0;
    QByteArray Out;
    QByteArray Err;
};

QStringList nonEmptyLines(const QByteArray& text)
{
    QStringList lines;
    for (const QByteArray& line : text.split('\n'))
        if (const QString trimmed = QString::fromUtf8(line).trimmed(); !trimmed.isEmpty())
            lines.append(trimmed);
    return lines;
}

// rclone ends with "Failed to <command>: <why>"; earlier lines say "ERROR : <file>: <why>".
QString reasonOf(const TRun& run)
{
    const QStringList lines = nonEmptyLines(run.Err);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (line->startsWith(u"Failed to "))
            return *line;
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (line->startsWith(u"ERROR "))
            return *line;
    if (!lines.isEmpty())
        return lines.last();
    return QStringLiteral("rclone ended with exit code %1").arg(run.ExitCode);
}

TRun runRclone(QStringList arguments)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("rclone"));
    if (program.isEmpty())
        throw Missing();
    // A remote that does not answer costs one bounded attempt. Nothing waits for a
    // person: an encrypted configuration without RCLONE_CONFIG_PASS is an error. Log
    // lines without a date, so that rclone's reason reads as one plain line.
    arguments << QStringLiteral("--contimeout=%1s").arg(kConnectSeconds)
              << QStringLiteral("--timeout=%1s").arg(kIdleSeconds) << QStringLiteral("--retries=1")
              << QStringLiteral("--low-level-retries=1") << QStringLiteral("--ask-password=false")
              << QStringLiteral("--log-format=");
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        throw Failure(QStringLiteral("%1 cannot be started: %2").arg(program, process.errorString()));
    process.waitForFinished(-1);
    TRun run{process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    if (process.exitStatus() != QProcess::NormalExit)
        throw Failure(QStringLiteral("rclone ended abnormally: %1").arg(reasonOf(run)));
    return run;
}

QString localPath(const QByteArray& directory)
{
    const QString path = QString::fromUtf8(directory);
    if (path.toUtf8() != directory || !path.startsWith(u'/'))
        throw Failure(QStringLiteral("The directory \"%1\" cannot be named to rclone (not an absolute UTF-8 path)")
                          .arg(path));
    return path;
}

// rclone takes a list of the files meant from a file, one name a line, read as it is.
class TNameList {
public:
    explicit TNameList(const QStringList& names)
    {
        if (!fFile.open())
            throw Exception(QStringLiteral("Cannot create a temporary file: %1").arg(fFile.errorString()));
        const QByteArray text = names.join(u'\n').toUtf8() + '\n';
        if (fFile.write(text) != text.size() || !fFile.flush())
            throw Exception(QStringLiteral("Cannot write \"%1\": %2").arg(fFile.fileName(), fFile.errorString()));
    }
    QString Path() const { return fFile.fileName(); }

private:
    QTemporaryFile fFile;
};

} // namespace

Missing::Missing()
    : Exception(QStringLiteral("rclone is not installed (Debian package rclone): the off-site copy needs it"))
{
}

Remote::Remote(QString path) : fPath(std::move(path)) {}

QStringList Remote::HashTypes() const
{
    const TRun run = runRclone({QStringLiteral("backend"), QStringLiteral("features"), fPath});
    if (run.ExitCode != 0)
        throw Failure(reasonOf(run));
    // {"Name": ..., "Hashes": ["md5", "sha1"], ...}; a remote without any has null there.
    const QJsonObject features = QJsonDocument::fromJson(run.Out).object();
    if (!features.contains(u"Hashes"))
        throw Failure(QStringLiteral("rclone did not tell the hashes of %1").arg(fPath));
    QStringList hashes;
    for (const QJsonValue& hash : features.value(u"Hashes").toArray())
        hashes.append(hash.toString());
    return hashes;
}

QStringList Remote::FileNames() const
{
    const TRun run = runRclone({QStringLiteral("lsf"), QStringLiteral("--files-only"), fPath});
    if (run.ExitCode == kDirectoryNotFound)
        return {};
    if (run.ExitCode != 0)
        throw Failure(reasonOf(run));
    QStringList names;
    for (const QByteArray& line : run.Out.split('\n'))
        if (!line.isEmpty())
            names.append(QString::fromUtf8(line));
    return names;
}

void Remote::CopyNew(const QByteArray& localDirectory, const QStringList& names) const
{
    const TNameList list(names);
    const TRun run = runRclone({QStringLiteral("copy"), localPath(localDirectory), fPath,
                                QStringLiteral("--files-from-raw=") + list.Path(), QStringLiteral("--ignore-existing")});
    if (run.ExitCode != 0)
        throw Failure(reasonOf(run));
}

Comparison Remote::Compare(const QByteArray& localDirectory, const QStringList& names, bool byReading) const
{
    const TNameList list(names);
    QStringList arguments{QStringLiteral("check"), localPath(localDirectory), fPath, QStringLiteral("--one-way"),
                          QStringLiteral("--files-from-raw=") + list.Path(), QStringLiteral("--combined=-")};
    if (byReading)
        arguments << QStringLiteral("--download");
    const TRun run = runRclone(arguments);

    // "= name" identical, "+ name" only here, "* name" different, "! name" not compared.
    QHash<QString, CopyState> states;
    for (const QByteArray& line : run.Out.split('\n')) {
        if (line.size() < 3 || line[1] != ' ')
            continue;
        const QString name = QString::fromUtf8(line.mid(2));
        switch (line[0]) {
        case '=': states.insert(name, CopyState::Identical); break;
        case '+': states.insert(name, CopyState::Missing); break;
        case '*': states.insert(name, CopyState::Different); break;
        default: break;
        }
    }
    // "ERROR : <name>: <why>" for a file that could not be compared.
    QHash<QString, QString> whys;
    for (const QString& line : nonEmptyLines(run.Err)) {
        static const QString kError = QStringLiteral("ERROR : ");
        if (const qsizetype colon = line.indexOf(u": ", kError.size()); line.startsWith(kError) && colon > 0)
            whys.insert(line.mid(kError.size(), colon - kError.size()), line.mid(colon + 2));
    }
    Comparison comparison;
    for (const QString& name : names) {
        const CopyState state = states.value(name, CopyState::Unproved);
        comparison.Files.push_back({name, state, state == CopyState::Unproved ? whys.value(name) : QString()});
        if (state == CopyState::Unproved && comparison.Files.back().Why.isEmpty())
            comparison.Reason = reasonOf(run);
    }
    comparison.SomeHashesUnchecked = run.Err.contains("hashes could not be checked");
    return comparison;
}

} // namespace rclone
