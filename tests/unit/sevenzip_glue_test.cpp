// The engine glue called directly, without the engine: the update callback's answers,
// the streams over descriptors, the replacement file and the mask splitter.
#include "platform/sevenzip/MaskList.h"
#include "platform/sevenzip/ReplacementFile.h"
#include "platform/sevenzip/engine/EngineLibrary.h"
#include "platform/sevenzip/engine/FileStreams.h"
#include "platform/sevenzip/engine/UpdateCallback.h"
#include "platform/sysutils/SysUtils.h"
#include "support/ArchiveTestKit.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <initializer_list>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace sevenzip;
using namespace sevenzip::engine;
using namespace std::chrono_literals;

namespace {

// ---- the update callback ----

// Memory of the test's own: strings in the engine's layout, counted; or none at all.
class TestMemory final : public EngineMemory {
public:
    BSTR allocString(const std::wstring& text) const noexcept override
    {
        if (failing)
            return nullptr;
        ++allocated;
        return allocEngineString(text);
    }
    void clearValue(PROPVARIANT& value) const noexcept override
    {
        if (value.vt == VT_BSTR && value.bstrVal) {
            ++freed;
            freeEngineString(value.bstrVal);
        }
        value = PROPVARIANT{};
    }

    bool failing = false;
    mutable int allocated = 0;
    mutable int freed = 0;
};

// The characters of an engine string, its layout checked: the length in bytes before
// them, a terminator after them.
std::wstring charactersOf(BSTR text)
{
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const char*>(text) - sizeof bytes, sizeof bytes);
    EXPECT_EQ(bytes % sizeof(wchar_t), 0u);
    const size_t length = bytes / sizeof(wchar_t);
    EXPECT_EQ(text[length], L'\0') << "no terminator after " << length << " characters";
    return std::wstring(text, length);
}

constexpr uint64_t kWriteTime = 0x01D712345678ABCDull;
constexpr uint64_t kCreationTime = 0x01D7000011112222ull;

class UpdateCallbackAnswers : public ::testing::Test {
protected:
    UpdateCallbackAnswers()
    {
        const QByteArray directory = QFile::encodeName(fDirectory.path()) + '/';
        testkit::writeHostFile(directory + "a\xc3\xa7\xc3\xa3o.dbf", "12345");

        BatchItem file;
        file.directory = WindowsPath(QStringLiteral("C:\\data\\"));
        file.hostDirectory = HostPath(directory);
        file.archiveFolder = QStringLiteral("\\lumo\\\\firma3\\"); // empty parts are dropped
        file.name = QStringLiteral("ação.dbf");
        file.attributes = 0x20;
        file.creationTime = 0; // unknown
        file.lastWriteTime = kWriteTime;
        file.size = 5;
        batch.push_back(file);

        BatchItem folder = file;
        folder.name = QStringLiteral("nfe");
        folder.isDirectory = true;
        folder.creationTime = kCreationTime;
        batch.push_back(folder);

        BatchItem missing = file;
        missing.name = QStringLiteral("gone.dbf");
        batch.push_back(missing);
    }

    QTemporaryDir fDirectory;
    std::vector<BatchItem> batch;
    TestMemory memory;
};

TEST_F(UpdateCallbackAnswers, AnIndexOutOfRangeIsAnInvalidArgument)
{
    ComPtr<UpdateCallback> callback(new UpdateCallback(batch, memory));
    const uint32_t beyond = static_cast<uint32_t>(batch.size());
    int32_t newData = -1, newProps = -1;
    uint32_t indexInArchive = 0;
    EXPECT_EQ(callback->GetUpdateItemInfo(beyond, &newData, &newProps, &indexInArchive), E_INVALIDARG);
    EXPECT_EQ(callback->GetUpdateItemInfo(UINT32_MAX, nullptr, nullptr, nullptr), E_INVALIDARG);
    PROPVARIANT value{};
    EXPECT_EQ(callback->GetProperty(beyond, kpidPath, &value), E_INVALIDARG);
    EXPECT_EQ(value.vt, VT_EMPTY);
    EXPECT_EQ(callback->GetProperty(0, kpidPath, nullptr), E_INVALIDARG);
    ISequentialInStream* stream = reinterpret_cast<ISequentialInStream*>(&value); // not null
    EXPECT_EQ(callback->GetStream(beyond, &stream), E_INVALIDARG);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(callback->GetStream(0, nullptr), E_INVALIDARG);
    EXPECT_FALSE(callback->raisedError());

    // In range: a new item with new properties, none from an earlier archive.
    EXPECT_EQ(callback->GetUpdateItemInfo(1, &newData, &newProps, &indexInArchive), S_OK);
    EXPECT_EQ(newData, 1);
    EXPECT_EQ(newProps, 1);
    EXPECT_EQ(indexInArchive, UINT32_MAX);
    EXPECT_EQ(callback->GetUpdateItemInfo(1, nullptr, nullptr, nullptr), S_OK);
}

// Each property as the engine reads it; the engine's string in its layout, from the test's
// memory and from the library's own.
TEST_F(UpdateCallbackAnswers, GivesEachPropertyAndLeavesTheUnknownEmpty)
{
    const std::unique_ptr<EngineLibrary> library =
        EngineLibrary::load({testkit::programsDirectory() + "/7z.so"}, QStringLiteral("7z.so"));
    const struct {
        uint32_t index;
        PROPID property;
        uint16_t type;
        uint64_t number; // the flag, number or time the value holds
    } cases[] = {
        {0, kpidIsDir, VT_BOOL, 0},
        {1, kpidIsDir, VT_BOOL, 1},
        {0, kpidSize, VT_UI8, 5},
        {0, kpidAttrib, VT_UI4, 0x20},
        {0, kpidCTime, VT_EMPTY, 0}, // 0 is unknown: left empty, not 1601
        {1, kpidCTime, VT_FILETIME, kCreationTime},
        {0, kpidMTime, VT_FILETIME, kWriteTime},
        {0, kpidATime, VT_EMPTY, 0},
        {0, kpidIsAnti, VT_BOOL, 0},
        {0, 999, VT_EMPTY, 0},
    };
    const EngineMemory* memories[] = {&memory, library.get()};
    for (const EngineMemory* engineMemory : memories) {
        SCOPED_TRACE(engineMemory == &memory ? "the test's memory" : "the library's memory");
        ComPtr<UpdateCallback> callback(new UpdateCallback(batch, *engineMemory));
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "item " << c.index << ", property " << c.property);
            PROPVARIANT value;
            std::memset(&value, 0xA5, sizeof value); // what the engine hands in is not ours to read
            ASSERT_EQ(callback->GetProperty(c.index, c.property, &value), S_OK);
            EXPECT_EQ(value.vt, c.type);
            if (c.type == VT_BOOL) {
                EXPECT_EQ(value.boolVal, c.number ? VARIANT_TRUE : VARIANT_FALSE);
            } else if (c.type == VT_UI4) {
                EXPECT_EQ(value.ulVal, c.number);
            } else if (c.type == VT_UI8) {
                EXPECT_EQ(value.uhVal, c.number);
            } else if (c.type == VT_FILETIME) {
                EXPECT_EQ(value.wReserved1, 0); // plain 100 ns
                EXPECT_EQ(value.filetime.dwLowDateTime, uint32_t(c.number));
                EXPECT_EQ(value.filetime.dwHighDateTime, uint32_t(c.number >> 32));
            }
        }
        PROPVARIANT path{};
        ASSERT_EQ(callback->GetProperty(0, kpidPath, &path), S_OK);
        ASSERT_EQ(path.vt, VT_BSTR);
        EXPECT_EQ(charactersOf(path.bstrVal), L"lumo/firma3/ação.dbf");
        engineMemory->clearValue(path);
        EXPECT_EQ(path.vt, VT_EMPTY);
    }
    EXPECT_EQ(memory.allocated, 1);
    EXPECT_EQ(memory.freed, 1);
}

TEST_F(UpdateCallbackAnswers, AStringThatCannotBeMadeIsOutOfMemory)
{
    memory.failing = true;
    ComPtr<UpdateCallback> callback(new UpdateCallback(batch, memory));
    PROPVARIANT value{};
    EXPECT_EQ(callback->GetProperty(0, kpidPath, &value), E_OUTOFMEMORY);
    EXPECT_EQ(value.vt, VT_EMPTY);

    // An item stored without a path asks for no string at all.
    batch[0].archiveFolder.clear();
    batch[0].name.clear();
    EXPECT_EQ(callback->GetProperty(0, kpidPath, &value), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);
}

TEST_F(UpdateCallbackAnswers, StreamsTheSourceAndNamesOneThatCannotBeOpened)
{
    ComPtr<UpdateCallback> callback(new UpdateCallback(batch, memory));
    ISequentialInStream* stream = nullptr;
    ASSERT_EQ(callback->GetStream(0, &stream), S_OK);
    ASSERT_NE(stream, nullptr);
    char bytes[16] = {};
    uint32_t read = 0;
    EXPECT_EQ(stream->Read(bytes, sizeof bytes, &read), S_OK);
    EXPECT_EQ(QByteArray(bytes, read), "12345");
    EXPECT_EQ(stream->Read(bytes, sizeof bytes, &read), S_OK);
    EXPECT_EQ(read, 0u);
    stream->Release();
    EXPECT_EQ(callback->sources().bytesHanded(0), 5u);
    EXPECT_FALSE(callback->sources().changedWhileRead(0));

    // A folder has no stream.
    stream = reinterpret_cast<ISequentialInStream*>(bytes);
    EXPECT_EQ(callback->GetStream(1, &stream), S_OK);
    EXPECT_EQ(stream, nullptr);

    EXPECT_EQ(callback->GetStream(2, &stream), hresultOfErrno(ENOENT));
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(callback->raisedError(), QStringLiteral("Cannot open file \"C:\\data\\gone.dbf\". ")
                                           + QString::fromLocal8Bit(std::strerror(ENOENT)));
}

// ---- the streams ----

// While it lives, SIGUSR1 interrupts the blocking call of the thread it is sent to, as
// a signal whose handler was installed without SA_RESTART does: the call fails with
// EINTR, or ends short where some bytes had gone through already.
class InterruptingSignal {
public:
    InterruptingSignal()
    {
        struct sigaction action {};
        action.sa_handler = [](int) { ++handled; };
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        ::sigaction(SIGUSR1, &action, &fPrevious);
        handled = 0;
    }
    ~InterruptingSignal() { ::sigaction(SIGUSR1, &fPrevious, nullptr); }

    // Sends the signal to thread every millisecond until done.
    static void interruptUntil(std::thread& thread, const std::atomic<bool>& done)
    {
        while (!done) {
            ::pthread_kill(thread.native_handle(), SIGUSR1);
            std::this_thread::sleep_for(1ms);
        }
    }

    static inline std::atomic<int> handled{0};

private:
    struct sigaction fPrevious {};
};

struct Pipe {
    Pipe() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0); }
    ~Pipe()
    {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
    int fds[2] = {-1, -1};
};

TEST(SourceStream, AReadInterruptedBySignalsIsResumed)
{
    InterruptingSignal interrupting;
    Pipe pipe;
    const QByteArray contents = "contents of a source";
    struct stat opened {};
    opened.st_size = contents.size(); // as the source was when opened
    ComPtr<InFileStream> stream(new InFileStream(std::make_shared<SourceReadLog>(1), 0));
    stream->adopt(std::exchange(pipe.fds[0], -1), opened);

    QByteArray received(contents.size(), '\0');
    uint32_t got = 0;
    HRESULT result = E_FAIL;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        result = stream->Read(received.data(), uint32_t(received.size()), &got);
        done = true;
    });
    // The reader waits for data while the signals come.
    std::thread interrupter([&] { InterruptingSignal::interruptUntil(reader, done); });
    std::this_thread::sleep_for(50ms);
    const int signalsBefore = InterruptingSignal::handled;
    EXPECT_FALSE(done) << "the read ended before there was anything to read";
    EXPECT_EQ(::write(pipe.fds[1], contents.constData(), size_t(contents.size())), contents.size());
    interrupter.join(); // first: it signals the reader until that is done
    reader.join();

    EXPECT_GT(signalsBefore, 0);
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(received.left(got), contents);
}

TEST(ArchiveStream, ShortWritesAreCompleted)
{
    InterruptingSignal interrupting;
    Pipe pipe;
    ASSERT_GT(::fcntl(pipe.fds[1], F_SETPIPE_SZ, 4096), 0); // a write blocks after 4 KiB
    QByteArray data(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 + i / 4093);
    ComPtr<OutFileStream> stream(new OutFileStream(pipe.fds[1]));

    uint32_t written = 0;
    HRESULT result = E_FAIL;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        result = stream->Write(data.constData(), uint32_t(data.size()), &written);
        done = true;
    });
    // The pipe is drained, with pauses, while signals cut the writer's calls short; the
    // drain ends once the writer is done and the pipe closed.
    QByteArray received;
    std::thread drain([&] {
        char chunk[1024];
        for (ssize_t got; (got = ::read(pipe.fds[0], chunk, sizeof chunk)) != 0;) {
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return;
            received.append(chunk, got);
            if (received.size() % (64 * 1024) < qsizetype(sizeof chunk))
                std::this_thread::sleep_for(1ms);
        }
    });
    std::thread interrupter([&] { InterruptingSignal::interruptUntil(writer, done); });
    interrupter.join();
    writer.join();
    ::close(std::exchange(pipe.fds[1], -1));
    drain.join();

    EXPECT_GT(InterruptingSignal::handled, 0);
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(written, uint32_t(data.size()));
    EXPECT_TRUE(received == data) << "the bytes arrived changed or out of order";
}

// A seek of a stream the engine is given, and how it ends: the code, and the position
// where it succeeds.
struct SeekCase {
    int64_t offset;
    uint32_t origin; // 0 start, 1 current, 2 end
    HRESULT result;
    uint64_t position;
};

template <class Stream>
void expectSeeks(Stream& stream, std::initializer_list<SeekCase> cases)
{
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "seek " << c.offset << " from " << c.origin);
        uint64_t position = 99;
        EXPECT_EQ(stream.Seek(c.offset, c.origin, &position), c.result);
        if (c.result == S_OK) {
            EXPECT_EQ(position, c.position);
        }
    }
}

TEST(ArchiveStream, SeeksAndSetsTheSize)
{
    QTemporaryDir directory;
    const QByteArray path = QFile::encodeName(directory.filePath(QStringLiteral("a.7z")));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ComPtr<OutFileStream> stream(new OutFileStream(fd));
    uint32_t written = 0;
    ASSERT_EQ(stream->Write("0123456789", 10, &written), S_OK);
    expectSeeks(*stream.get(), {
                                   {2, 0, S_OK, 2},
                                   {-1, 2, S_OK, 9},
                                   {-20, 1, hresultOfErrno(EINVAL), 0},
                                   {0, 3, E_INVALIDARG, 0},
                               });
    EXPECT_EQ(stream->SetSize(4), S_OK);
    EXPECT_EQ(testkit::readHostFile(path), "0123");
    stream.reset();
    EXPECT_EQ(::close(fd), 0) << "the stream closed a descriptor it does not own";
}

// The written archive read back: no further than its size, with a position of its own.
TEST(ArchiveReadStream, ReadsWithinItsSizeAndSeeksWithinRange)
{
    QTemporaryDir directory;
    const QByteArray path = QFile::encodeName(directory.filePath(QStringLiteral("a.7z")));
    testkit::writeHostFile(path, "abcdef");
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const uint64_t kSize = 10; // as though the file had been cut short since
    ComPtr<InArchiveStream> stream(new InArchiveStream(fd, kSize));
    char bytes[16] = {};
    uint32_t got = 0;

    expectSeeks(*stream.get(), {{4, 0, S_OK, 4}});
    EXPECT_EQ(stream->Read(bytes, sizeof bytes, &got), S_OK);
    EXPECT_EQ(QByteArray(bytes, got), "ef"); // the end the file has now
    expectSeeks(*stream.get(), {{-3, 2, S_OK, 7}});
    EXPECT_EQ(stream->Seek(0, 0, nullptr), S_OK);
    EXPECT_EQ(stream->Read(bytes, 3, &got), S_OK);
    EXPECT_EQ(QByteArray(bytes, got), "abc");
    expectSeeks(*stream.get(), {
                                   {0, 1, S_OK, 3},
                                   {-4, 1, hresultOfErrno(EINVAL), 0}, // before the start
                                   {INT64_MAX, 1, hresultOfErrno(EINVAL), 0},
                                   {0, 3, E_INVALIDARG, 0},
                                   {20, 0, S_OK, 20}, // beyond the end: nothing to read there
                               });
    EXPECT_EQ(stream->Read(bytes, sizeof bytes, &got), S_OK);
    EXPECT_EQ(got, 0u);
    stream.reset();
    EXPECT_EQ(::close(fd), 0);
}

// ---- the replacement file ----

bool hasDefaultAction(int signal)
{
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL;
}

TEST(ReplacementFiles, ADroppedReplacementLeavesNothingAndACommittedOneTakesThePlace)
{
    for (const bool namedOnly : {false, true}) {
        for (const bool commit : {false, true}) {
            SCOPED_TRACE(testing::Message() << (namedOnly ? "named" : "unnamed where possible")
                                            << (commit ? ", committed" : ", dropped"));
            QTemporaryDir directory;
            const QByteArray folder = QFile::encodeName(directory.path());
            const QByteArray target = folder + "/backup.7z";
            testkit::writeHostFile(target, "the earlier archive");
            {
                ReplacementFile file(HostPath(target), QStringLiteral("C:\\backup.7z"), {.namedOnly = namedOnly});
                ASSERT_EQ(::write(file.fd(), "the new one", 11), 11);
                if (namedOnly) {
                    EXPECT_EQ(testkit::directoryEntries(folder).size(), 2) << "no named temporary beside the target";
                    EXPECT_FALSE(hasDefaultAction(SIGTERM)) << "no clean-up armed for the temporary";
                }
                if (commit) {
                    file.flush();
                    EXPECT_EQ(file.putInPlace(), 0);
                }
            }
            EXPECT_EQ(testkit::directoryEntries(folder), QList<QByteArray>{"backup.7z"});
            EXPECT_EQ(testkit::readHostFile(target), commit ? "the new one" : "the earlier archive");
            EXPECT_TRUE(hasDefaultAction(SIGTERM)) << "the clean-up outlived its file";
            struct stat status {};
            ASSERT_EQ(::stat(target.constData(), &status), 0);
            if (commit) {
                EXPECT_EQ(status.st_mode & 0777, 0600u);
            }
        }
    }
}

// ---- the mask splitter ----

TEST(MaskList, SplitsAtSemicolonsAndBlanksWithQuotedMasksWhole)
{
    const struct {
        QString masks;
        QStringList split;
    } cases[] = {
        {QStringLiteral("*.dbf;*.xml"), {"*.dbf", "*.xml"}},
        {QStringLiteral("*.dbf *.xml\t*.fr*\n*.dat"), {"*.dbf", "*.xml", "*.fr*", "*.dat"}}, // any blank
        {QStringLiteral(" *.dbf ;; *.xml ;"), {"*.dbf", "*.xml"}},
        {QStringLiteral("\"a b.txt\";*.xml"), {"a b.txt", "*.xml"}},
        {QStringLiteral("\"say \"\"hi\"\".txt\""), {"say \"hi\".txt"}}, // a doubled quote is one
        {QStringLiteral("\"open ended"), {"open ended"}},
        {QStringLiteral("\"\";x"), {"x"}},                          // an empty mask matches nothing
        {QStringLiteral("a\"b"), {"a\"b"}},                         // a quote inside a mask is a character
        {QStringLiteral("*.dbf") + QChar(u'\0') + QStringLiteral("*.xml"), {"*.dbf"}}, // the text ends at a NUL
        {QString(), {}},
        {QStringLiteral(" ; ;"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.masks.toStdString());
        EXPECT_EQ(splitMasks(c.masks), c.split);
    }
}

} // namespace
