// The company's backup plan: the argument's values, the two product layouts, the archive's name.
#include "BackupPlan.h"

#include "TextUtils.h"
#include "platform/files/WinPath.h"

namespace {

// Every trailing "\" goes, but a root's.
QString withoutTrailingSeparators(QString path)
{
    for (QString shorter = ExcludeTrailingPathDelimiter(path); shorter != path;
         shorter = ExcludeTrailingPathDelimiter(path))
        path = shorter;
    return path;
}

// The plans: a directory on the argument's drive or below the argument, the folder in
// the archive ("#" stands for the company suffix) and the mask.
enum TPlanBase { pbDrive, pbArgument };
struct TPlanEntry {
    TPlanBase Base;
    const char16_t* Directory;
    const char16_t* Folder;
    const char16_t* Mask;
};

constexpr TPlanEntry kLumoPlan[] = {
    {pbDrive, u"\\lumo", u"lumo", u"*.dbf"},
    {pbDrive, u"\\lumo", u"lumo", u"rukrel*"},
    {pbDrive, u"\\lumo", u"lumo", u"siuser.dat"},
    {pbDrive, u"\\ruk\\RDBF", u"ruk\\RDBF", u"*.fr*"},
    {pbArgument, u"", u"lumo\\firma#", u"*.dbf"},
    {pbArgument, u"nfe", u"lumo\\firma#\\nfe", u"*.xml"},
    {pbArgument, u"envio", u"lumo\\firma#\\envio", u"*.xml"},
    {pbArgument, u"contig", u"lumo\\firma#\\contig", u"*.xml"},
    {pbArgument, u"inutilizadas", u"lumo\\firma#\\inutilizadas", u"*.xml"},
    {pbArgument, u"cancel", u"lumo\\firma#\\cancel", u"*.xml"},
};

constexpr TPlanEntry kTandelPlan[] = {
    {pbDrive, u"\\tandel", u"tandel", u"*.dbf"},
    {pbDrive, u"\\tandel", u"tandel", u"rukrel*"},
    {pbDrive, u"\\tandel", u"tandel", u"*.dat"},
    {pbDrive, u"\\ruk\\RDBF", u"ruk\\RDBF", u"*.fr*"},
    {pbArgument, u"", u"tandel\\firma#", u"*.dbf"},
    {pbDrive, u"\\tandel\\firma0", u"tandel\\firma0", u"*.dbf"},
};

} // namespace

QString WindowsFormOfArgument(const QString& argument)
{
    if (!ExtractFileDrive(argument).isEmpty()) {
        // The environment's prefix, which must hold the drive the argument names.
        files::useWinePrefix(std::nullopt);
        if (const std::optional<QString> reason = files::driveMissingReason(argument[0]))
            throw Exception(*reason);
        QString path = argument;
        path.replace(u'/', u'\\');
        return withoutTrailingSeparators(path);
    }
    if (argument.startsWith(u'\\')) {
        files::useWinePrefix(std::nullopt);
        return withoutTrailingSeparators(argument);
    }
    // The prefix that holds the directory wins over WINEPREFIX, for the plan's paths on
    // its drives as well as for the argument.
    const QByteArray hostPath = files::encodeFileName(argument);
    files::useWinePrefix(files::prefixContaining(hostPath));
    const std::optional<QString> windowsPath = files::windowsPathOf(hostPath);
    if (!windowsPath)
        throw Exception(QStringLiteral("The directory \"%1\" is on no drive of the Wine prefix").arg(argument));
    return withoutTrailingSeparators(*windowsPath);
}

TBackupArgument BackupArgumentOf(const QString& windowsDirectory)
{
    TBackupArgument values;
    values.Directory = windowsDirectory;
    values.DrivePrefix = windowsDirectory.left(2);
    const QString component = ExtractFileName(windowsDirectory); // none for a drive root
    qsizetype digits = 0;
    while (digits < component.size() && component[component.size() - 1 - digits].isDigit()
           && component[component.size() - 1 - digits].unicode() < 128)
        ++digits;
    values.CompanySuffix = digits > 0 ? component.right(digits) : component.right(1);
    values.Layout = windowsDirectory.contains(QStringLiteral("lumo"), Qt::CaseSensitive) ? plLumo : plTandel;
    return values;
}

std::vector<TAddRequest> BackupPlan(const TBackupArgument& argument)
{
    const auto build = [&argument](const auto& entries) {
        std::vector<TAddRequest> plan;
        for (const TPlanEntry& entry : entries) {
            const QString directory = QString::fromUtf16(entry.Directory);
            TAddRequest request;
            if (entry.Base == pbDrive)
                request.Directory = argument.DrivePrefix + directory;
            else
                request.Directory =
                    directory.isEmpty() ? argument.Directory : IncludeTrailingPathDelimiter(argument.Directory) + directory;
            request.Folder = QString::fromUtf16(entry.Folder).replace(u'#', argument.CompanySuffix);
            request.Mask = QString::fromUtf16(entry.Mask);
            plan.push_back(request);
        }
        return plan;
    };
    return argument.Layout == plLumo ? build(kLumoPlan) : build(kTandelPlan);
}

QString DateStamp(const QDateTime& now, const TFormatSettings& settings)
{
    // Neither separator may stay: the stamp is part of the archive's file name, and a
    // "\" (with ".." between two) would lead the archive out of the company directory.
    const QString date = DateTimeToString(settings.ShortDateFormat, now, settings);
    return ReplaceChar(ReplaceChar(date, QStringLiteral("/"), QString()), QStringLiteral("\\"), QString());
}

void AddBackupPlan(I7zOutArchive& archive, const TBackupArgument& argument)
{
    for (const TAddRequest& request : BackupPlan(argument))
        archive.AddMatchingFiles(request.Directory, request.Folder, request.Mask, false);
}

QString ArchiveName(const QString& directory, const QString& dateStamp)
{
    return IncludeTrailingPathDelimiter(directory) + QStringLiteral("backup") + dateStamp + QStringLiteral(".7z");
}

