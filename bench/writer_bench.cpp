// The archive writer alone, without the program's windows: collects the backup plan
// for a company directory and saves it, timing each step; or only collects, to
// measure the cost of the listing per item.
//
//   writer_bench save COMPANY ARCHIVE     e.g. 'C:\lumo\firma3' 'C:\lumo\firma3\bench.7z'
//   writer_bench list COMPANY [REPEAT]    collects REPEAT times (default 5), one writer each
//
// Paths are in Windows form, resolved through $WINEPREFIX as the program resolves them.
// Output: one "key=value ..." line per measurement, for scripts/bench to read. A save
// reports its steps apart: the engine writing the archive, the read-back check, and the
// flush and rename.
#include "Unit1.h"
#include "platform/files/WinPath.h"
#include "platform/sevenzip/SevenZip.h"
#include "platform/sysutils/SysUtils.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A field of /proc/self/status in kB (VmRSS, VmHWM).
long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == std::string(field) + ":") {
            status >> value;
            return value;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

// Large blocks (the batch's array past glibc's mmap threshold) are not in uordblks.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The program's own plan for the argument, as the run makes it.
void collect(I7zOutArchive& writer, const QString& company)
{
    AddBackupPlan(writer, BackupArgumentOf(WindowsFormOfArgument(company)));
}

uint64_t bytesOf(const std::vector<BatchItem>& batch)
{
    uint64_t total = 0;
    for (const BatchItem& item : batch)
        total += item.size;
    return total;
}

// How long the steps of a save took, in wall seconds, and the process's CPU seconds
// (all threads) during the engine's writing and the read-back check: taken at each
// step the save reports.
struct StepTimes {
    double write = 0, flush = 0, check = 0, commit = 0, writeCpu = 0, checkCpu = 0;
    std::chrono::steady_clock::time_point lap;
    double cpuLap = 0;

    void start()
    {
        lap = std::chrono::steady_clock::now();
        cpuLap = cpuSeconds();
    }
    sevenzip::SaveHooks hooks()
    {
        sevenzip::SaveHooks hooks;
        hooks.afterStep = [this](sevenzip::SaveStep step, int) {
            const double wall = secondsSince(lap);
            const double cpu = cpuSeconds() - cpuLap;
            switch (step) {
            case sevenzip::SaveStep::written: write = wall, writeCpu = cpu; break;
            case sevenzip::SaveStep::flushed: flush = wall; break;
            case sevenzip::SaveStep::checked: check = wall, checkCpu = cpu; break;
            case sevenzip::SaveStep::placed: commit = wall; break;
            }
            start();
        };
        return hooks;
    }
};

int save(const QString& company, const QString& archive)
{
    StepTimes steps;
    auto start = std::chrono::steady_clock::now();
    auto writer = CreateArchiveWriter(CLSID_CFormat7z, steps.hooks());
    const double load = secondsSince(start);

    start = std::chrono::steady_clock::now();
    const double cpuBeforeList = cpuSeconds();
    collect(*writer, company);
    const double list = secondsSince(start);
    const double listCpu = cpuSeconds() - cpuBeforeList;

    start = std::chrono::steady_clock::now();
    const double cpuBeforeSave = cpuSeconds();
    steps.start();
    writer->SaveArchive(archive);
    const double saveSeconds = secondsSince(start);
    const double saveCpu = cpuSeconds() - cpuBeforeSave;

    std::printf("mode=save items=%zu bytes=%llu load_s=%.6f list_s=%.6f list_cpu_s=%.6f save_s=%.3f save_cpu_s=%.3f "
                "write_s=%.3f write_cpu_s=%.3f flush_s=%.3f check_s=%.3f check_cpu_s=%.3f commit_s=%.3f peak_rss_kb=%ld\n",
                writer->Batch().size(), (unsigned long long)bytesOf(writer->Batch()), load, list, listCpu,
                saveSeconds, saveCpu, steps.write, steps.writeCpu, steps.flush, steps.check, steps.checkCpu, steps.commit,
                statusKb("VmHWM"));
    return 0;
}

int list(const QString& company, int repeat)
{
    std::vector<double> times;
    size_t items = 0;
    long rssGrowthKb = 0;
    size_t heapGrowth = 0;
    for (int r = 0; r < repeat; ++r) {
        auto writer = CreateArchiveWriter(CLSID_CFormat7z);
        malloc_trim(0);
        const long rssBefore = statusKb("VmRSS");
        const size_t heapBefore = heapInUse();
        const auto start = std::chrono::steady_clock::now();
        collect(*writer, company);
        times.push_back(secondsSince(start));
        items = writer->Batch().size();
        rssGrowthKb = statusKb("VmRSS") - rssBefore;
        heapGrowth = heapInUse() - heapBefore;
        std::printf("mode=list_run run=%d items=%zu list_s=%.6f\n", r + 1, items, times.back());
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::printf("mode=list items=%zu runs=%d median_s=%.6f min_s=%.6f us_per_item=%.3f heap_bytes_per_item=%.1f "
                "rss_bytes_per_item=%.1f peak_rss_kb=%ld\n",
                items, repeat, median, sorted.front(), items ? median * 1e6 / double(items) : 0.0,
                items ? double(heapGrowth) / double(items) : 0.0,
                items ? double(rssGrowthKb) * 1024.0 / double(items) : 0.0, statusKb("VmHWM"));
    return 0;
}

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: writer_bench save COMPANY ARCHIVE\n"
                         "       writer_bench list COMPANY [REPEAT]\n");
    std::exit(2);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        usage();
    const std::string mode = argv[1];
    // File names are bytes, decoded as the program decodes its argument.
    const QString company = files::decodeFileName(QByteArray(argv[2]));
    try {
        if (mode == "save" && argc == 4)
            return save(company, files::decodeFileName(QByteArray(argv[3])));
        if (mode == "list" && argc <= 4)
            return list(company, argc == 4 ? std::max(1, std::atoi(argv[3])) : 5);
    } catch (const Exception& error) {
        std::fprintf(stderr, "writer_bench: %s\n", error.what());
        return 1;
    }
    usage();
}
