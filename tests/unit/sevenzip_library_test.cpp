// Loading and unloading the engine library behind the archive writer.
#include "platform/sevenzip/engine/EngineLibrary.h"
#include "platform/sevenzip/SevenZip.h"
#include "platform/sysutils/SysUtils.h"
#include "support/ArchiveTestKit.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fstream>
#include <string>

namespace {

bool isMapped(const QByteArray& libraryPath)
{
    // Any line naming the path counts, so a path that is part of a longer mapped path also
    // matches; the maps list the files actually mapped, so callers pass a link's target, not the
    // link.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(libraryPath.toStdString()) != std::string::npos)
            return true;
    return false;
}

QString loadError(const QByteArray& libraryPath)
{
    // The writer made here is dropped at once; only the message of a thrown Exception is kept.
    try {
        CreateArchiveWriterFromLibrary(CLSID_CFormat7z, libraryPath);
    } catch (const Exception& error) {
        return error.Message;
    }
    return QStringLiteral("(no error)");
}

TEST(SevenZipLibrary, LoadsTheEngineBesideTheProgramAndUnloadsItWithTheLastReference)
{
    // /proc/self/maps shows the file that the 7z.so link points to, so that target is what is
    // looked for; an empty target means 7z.so there is not a link.
    const QByteArray engine = QFile::encodeName(QFile(QFile::decodeName(testkit::programsDirectory() + "/7z.so")).symLinkTarget());
    ASSERT_FALSE(engine.isEmpty()) << "no 7z.so link in " << testkit::programsDirectory().constData();

    std::shared_ptr<I7zOutArchive> writer = CreateArchiveWriter(CLSID_CFormat7z);
    ASSERT_TRUE(writer);
    EXPECT_TRUE(writer->Batch().empty());
    EXPECT_TRUE(isMapped(engine));
    // The copy keeps the engine mapped after the first pointer is reset; it is unmapped only once
    // the last reference goes.
    std::shared_ptr<I7zOutArchive> second = writer;
    writer.reset();
    EXPECT_TRUE(isMapped(engine)) << "unloaded while a reference remains";
    second.reset();
    EXPECT_FALSE(isMapped(engine));
}

TEST(SevenZipLibrary, ReportsALibraryThatCannotBeLoaded)
{
    QTemporaryDir empty;
    // A missing file and a file that is not a shared object give the same message.
    EXPECT_EQ(loadError(QFile::encodeName(empty.path()) + "/7z.so"), u"Error loading library 7z.so");
    QFile notAnObject(empty.filePath(QStringLiteral("7z.so")));
    ASSERT_TRUE(notAnObject.open(QIODevice::WriteOnly));
    notAnObject.write("not a shared object");
    notAnObject.close();
    EXPECT_EQ(loadError(QFile::encodeName(notAnObject.fileName())), u"Error loading library 7z.so");
}

// A damaged library is refused before the loader maps it: a truncated file made the
// loader fault (SIGBUS) inside dlopen.
TEST(SevenZipLibrary, ReportsATruncatedLibraryInsteadOfCrashing)
{
    const QByteArray engine = QFile::encodeName(QFile(QFile::decodeName(testkit::programsDirectory() + "/7z.so")).symLinkTarget());
    const QByteArray whole = testkit::readHostFile(engine);
    // More than 2 MiB makes each of the three cuts, 1 MiB, half and 64 bytes, shorter than the
    // whole file.
    ASSERT_GT(whole.size(), 2 << 20);
    QTemporaryDir folder;
    const QByteArray truncated = QFile::encodeName(folder.path()) + "/7z.so";
    for (const qsizetype size : {qsizetype(1) << 20, whole.size() / 2, qsizetype(64)}) {
        SCOPED_TRACE(size);
        // The same path is rewritten with each cut, so each round loads a fresh truncated file.
        testkit::writeHostFile(truncated, whole.left(size));
        EXPECT_EQ(loadError(truncated), u"Error loading library 7z.so");
        // The truncated file must never appear in the maps: it is refused before the loader maps
        // it.
        EXPECT_FALSE(isMapped(truncated));
    }
}

// The first library that is there is the one: when it cannot be loaded, the search does
// not go on to another (as the platform's loader stops at the first file it finds).
TEST(SevenZipLibrary, TheFirstLibraryThereIsTheOneLoaded)
{
    const QByteArray engine = QFile::encodeName(QFile(QFile::decodeName(testkit::programsDirectory() + "/7z.so")).symLinkTarget());
    QTemporaryDir folder;
    const QByteArray base = QFile::encodeName(folder.path());
    testkit::writeHostFile(base + "/text/7z.so", "not a shared object");
    testkit::writeHostFile(base + "/truncated/7z.so", testkit::readHostFile(engine).left(1 << 20));
    // Each unusable file comes first in the list and must end the search with its error, although
    // the working engine follows it.
    for (const QByteArray& unusable : {base + "/text/7z.so", base + "/truncated/7z.so"}) {
        SCOPED_TRACE(unusable.toStdString());
        try {
            sevenzip::EngineLibrary::load({unusable, engine}, QStringLiteral("7z.so"));
            ADD_FAILURE() << "went on to the next library";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message, u"Error loading library 7z.so");
        }
    }
    // Nothing there: the next place is tried.
    EXPECT_TRUE(sevenzip::EngineLibrary::load({base + "/missing/7z.so", engine}, QStringLiteral("7z.so")));
}

// A library without the engine's entry points or with another interface layout is
// refused, and unloaded before the error.
TEST(SevenZipLibrary, RefusesAndUnloadsALibraryThatIsNotAUsableEngine)
{
    QTemporaryDir folder;
    const QByteArray foreign = QFile::encodeName(folder.filePath(QStringLiteral("7z.so")));
    // A real shared object that loads but lacks the engine's entry points; the stub engines each
    // differ from a usable one in one way: a missing handler property, a missing module property
    // or virtual destructors.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/lib/x86_64-linux-gnu/libz.so.1"), QFile::decodeName(foreign)));
    const QByteArray stubs = testkit::programsDirectory() + "/stub-engines/";
    const QString layoutError = QStringLiteral("7z.so uses an interface layout this program does not support "
                                               "(7-Zip 23 or later without virtual destructors is needed)");
    const struct {
        QByteArray library;
        QString error;
    } cases[] = {
        {foreign, QStringLiteral("7z.so is not a 7z library")},
        {stubs + "no-handler-property/7z.so", QStringLiteral("7z.so is not a Format library")},
        {stubs + "no-module-prop/7z.so", layoutError},
        {stubs + "virtual-destructor/7z.so", layoutError},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.library.toStdString());
        ASSERT_TRUE(QFile::exists(QFile::decodeName(row.library)));
        EXPECT_EQ(loadError(row.library), row.error);
        // Each refused library must already be unloaded when its error is reported.
        EXPECT_FALSE(isMapped(row.library));
    }
}

} // namespace
