/*
 * Checks what WriteTraceLine puts on stderr. Each call writes one line: the program's file name,
 * the kind and the text joined by ": ", with a newline inside the text turned into a space. When
 * JOURNAL_STREAM names stderr's own device and inode, each line also starts with a syslog priority
 * in angle brackets: 3 for error, 4 for warning, 6 for information. writtenWith builds the
 * variable from stderr's real identity, so the two tests differ only in what that variable holds.
 */
#include "platform/sysutils/TraceLine.h"
#include "support/ArchiveTestKit.h"
#include "support/DialogAnswerer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace {

using testkit::ScopedEnv;
using testkit::StderrCapture;

// Gives stderr's device and inode as decimal numbers joined by a colon, the form JOURNAL_STREAM
// takes, so a test can name the very stream the lines go to.
QByteArray stderrIdentity()
{
    struct stat status {};
    EXPECT_EQ(::fstat(STDERR_FILENO, &status), 0);
    return QByteArray::number(qulonglong(status.st_dev)) + ':' + QByteArray::number(qulonglong(status.st_ino));
}

QString line(const QString& kind, const QString& text)
{
    // The prefix is the program's file name alone, without its folder.
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(": ") + kind
        + QStringLiteral(": ") + text + u'\n';
}

// Writes one line of each kind with JOURNAL_STREAM made by streamOf from stderr's own
// "<device>:<inode>" (nullopt: unset), and gives what reached stderr.
template <typename StreamOf> QString writtenWith(StreamOf streamOf)
{
    StderrCapture captured;
    // The identity is read after the capture is in place, so the variable is built from the stream
    // the lines are written to.
    const ScopedEnv stream("JOURNAL_STREAM", streamOf(stderrIdentity()));
    WriteTraceLine(QStringLiteral("error"), QStringLiteral("Cannot create file \"C:\\lumo\\firma9\\backup.7z\"."));
    WriteTraceLine(QStringLiteral("warning"), QStringLiteral("notas.dbf changed\nwhile it was read"));
    WriteTraceLine(QStringLiteral("information"), QStringLiteral("Fim da Compressão"));
    return captured.text();
}

QString plainLines()
{
    // The warning's newline comes out as a space, so a text of two lines still gives one line of
    // output.
    return line(QStringLiteral("error"), QStringLiteral("Cannot create file \"C:\\lumo\\firma9\\backup.7z\"."))
        + line(QStringLiteral("warning"), QStringLiteral("notas.dbf changed while it was read"))
        + line(QStringLiteral("information"), QStringLiteral("Fim da Compressão"));
}

TEST(TraceLineJournal, StderrThatIsTheJournalStreamGetsEachLinesSyslogPriority)
{
    const QString written = writtenWith([](const QByteArray& self) { return std::optional(self); });
    EXPECT_EQ(written, QStringLiteral("<3>") + line(QStringLiteral("error"), QStringLiteral("Cannot create file \"C:\\lumo\\firma9\\backup.7z\"."))
                  + QStringLiteral("<4>") + line(QStringLiteral("warning"), QStringLiteral("notas.dbf changed while it was read"))
                  + QStringLiteral("<6>") + line(QStringLiteral("information"), QStringLiteral("Fim da Compressão")));
}

TEST(TraceLineJournal, AnyOtherStderrKeepsTheLinesExactlyAsTheyAre)
{
    // A program started by a unit inherits JOURNAL_STREAM even when its stderr goes to a
    // file; a value that does not parse names no stream.
    const std::pair<const char*, std::optional<QByteArray> (*)(const QByteArray&)> cases[] = {
        {"unset", [](const QByteArray&) { return std::optional<QByteArray>(); }},
        {"empty", [](const QByteArray&) { return std::optional<QByteArray>(""); }},
        {"another inode", [](const QByteArray& self) {
             // Same device, inode one higher: a stream that differs only in its inode.
             const QList<QByteArray> parts = self.split(':');
             return std::optional(parts[0] + ':' + QByteArray::number(parts[1].toULongLong() + 1));
         }},
        {"another device", [](const QByteArray& self) {
             const QList<QByteArray> parts = self.split(':');
             return std::optional(QByteArray::number(parts[0].toULongLong() + 1) + ':' + parts[1]);
         }},
        {"device only", [](const QByteArray& self) { return std::optional(self.split(':')[0]); }},
        {"inode only", [](const QByteArray& self) { return std::optional(':' + self.split(':')[1]); }},
        {"trailing text", [](const QByteArray& self) { return std::optional(self + "x"); }},
        {"three fields", [](const QByteArray& self) { return std::optional(self + ":1"); }},
        {"not numbers", [](const QByteArray&) { return std::optional<QByteArray>("dev:ino"); }},
    };
    for (const auto& [name, streamOf] : cases)
        EXPECT_EQ(writtenWith(streamOf), plainLines()) << name;
}

} // namespace
