// Where restored items go: the plan of the company, read backwards, for both layouts.
#include "archives/RestoreMap.h"

#include "support/ArchiveTestKit.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A row holds a company folder as given, an item's path as stored in the archive, and either the
// expected restore directory or a fragment of the refusal text.
struct MapCase {
    const char* company;
    const char* stored;
    const char* directory; // nullptr: refused
    const char* refusal;   // part of the reason, when refused
};

// Renders a placement for SCOPED_TRACE as the refusal reason or as "directory | name", so a
// failing row shows what was decided.
std::string show(const TItemPlacement& placement)
{
    if (!placement.Place)
        return "refused: " + placement.Refusal.toStdString();
    return (placement.Place->Directory + QStringLiteral(" | ") + placement.Place->Name).toStdString();
}

TEST(RestoreMap, EachItemGoesToTheDirectoryOfTheRequestThatStoredIt)
{
    // The rows cover several cases in turn. First the first layout on C:. Then a company on D:
    // whose lumo/firmaN folder maps to the company's real directory, while the shared lumo and ruk
    // folders map to that drive's root. Then company numbers of several digits, matched whole, and
    // the second layout under tandel. Then the case of "lumo" choosing the layout, and two
    // requests that send one folder to different directories. Last, paths that are absolute, carry
    // a drive, or have ".", ".." or empty components, which must be refused.
    const MapCase cases[] = {
        // first layout, drive C:
        {R"(C:\lumo\firma3)", "lumo/produtos.dbf", R"(C:\lumo)", nullptr},
        {R"(C:\lumo\firma3)", "lumo/RUKREL.IDX", R"(C:\lumo)", nullptr},
        {R"(C:\lumo\firma3)", "lumo/siuser.dat", R"(C:\lumo)", nullptr},
        {R"(C:\lumo\firma3)", "lumo/sistema.dat", nullptr, "no mask"},
        {R"(C:\lumo\firma3)", "ruk/RDBF/PEDIDO.FR3", R"(C:\ruk\RDBF)", nullptr},
        {R"(C:\lumo\firma3)", "ruk/rdbf/PEDIDO.FR3", nullptr, "no request"},
        {R"(C:\lumo\firma3)", "lumo/firma3/notas.dbf", R"(C:\lumo\firma3)", nullptr},
        {R"(C:\lumo\firma3)", "lumo/firma3/nfe/a-procNFe.xml", R"(C:\lumo\firma3\nfe)", nullptr},
        {R"(C:\lumo\firma3)", "lumo/firma3/inutilizadas/inut.xml", R"(C:\lumo\firma3\inutilizadas)", nullptr},
        {R"(C:\lumo\firma3)", "lumo/firma3/nfe/danfe.pdf", nullptr, "no mask"},
        {R"(C:\lumo\firma3)", "lumo/firma3/nfe/2024/a.xml", nullptr, "no request"},
        {R"(C:\lumo\firma3)", "lumo/firma7/notas.dbf", nullptr, "no request"},
        {R"(C:\lumo\firma3)", "tandel/clientes.dbf", nullptr, "no request"},
        // a name with a "\" is a Linux file's name, not a folder
        {R"(C:\lumo\firma3)", R"(lumo/firma3/a\b.dbf)", R"(C:\lumo\firma3)", nullptr},
        {R"(C:\lumo\firma3)", R"(lumo\firma3/notas.dbf)", nullptr, "no request"},
        // drive D: the company's folder in the archive is not where it lives
        {R"(D:\data\lumo2\firma5)", "lumo/firma5/cinco.dbf", R"(D:\data\lumo2\firma5)", nullptr},
        {R"(D:\data\lumo2\firma5)", "lumo/firma5/nfe/n.xml", R"(D:\data\lumo2\firma5\nfe)", nullptr},
        {R"(D:\data\lumo2\firma5)", "lumo/cfop.dbf", R"(D:\lumo)", nullptr},
        {R"(D:\data\lumo2\firma5)", "ruk/RDBF/nota.fr3", R"(D:\ruk\RDBF)", nullptr},
        // several digits: the whole number, and never the company with the first digit
        {R"(C:\lumo\firma12\)", "lumo/firma12/notas.dbf", R"(C:\lumo\firma12)", nullptr},
        {R"(C:\lumo\firma12)", "lumo/firma1/notas.dbf", nullptr, "no request"},
        {R"(C:\lumo\firma12)", "lumo/firma2/notas.dbf", nullptr, "no request"},
        // second layout
        {R"(C:\tandel\firma1)", "tandel/firma1/vendas.dbf", R"(C:\tandel\firma1)", nullptr},
        {R"(C:\tandel\firma1)", "tandel/firma1/vendas.cdx", nullptr, "no mask"},
        {R"(C:\tandel\firma1)", "tandel/firma0/cidades.dbf", R"(C:\tandel\firma0)", nullptr},
        {R"(C:\tandel\firma1)", "tandel/TANDEL.DAT", R"(C:\tandel)", nullptr},
        {R"(C:\tandel\firma1)", "tandel/rukrel.cfg", R"(C:\tandel)", nullptr},
        {R"(C:\tandel\firma1)", "tandel/tandel.ini", nullptr, "no mask"},
        {R"(C:\tandel\firma1)", "ruk/RDBF/boleto.frx", R"(C:\ruk\RDBF)", nullptr},
        {R"(C:\tandel\firma1)", "lumo/firma1/vendas.dbf", nullptr, "no request"},
        // "lumo" is looked for with case: C:\LUMO\FIRMA3 has the second layout
        {R"(C:\LUMO\FIRMA3)", "tandel/firma3/notas.dbf", R"(C:\LUMO\FIRMA3)", nullptr},
        {R"(C:\LUMO\FIRMA3)", "tandel/firma0/cidades.dbf", R"(C:\tandel\firma0)", nullptr},
        // two requests, two directories, one folder: nothing tells them apart
        {R"(C:\LUMO\FIRMA0)", "tandel/firma0/cidades.dbf", nullptr, R"(both C:\LUMO\FIRMA0 and C:\tandel\firma0)"},
        {R"(C:\LUMO\FIRMA0)", "tandel/produtos.dbf", R"(C:\tandel)", nullptr},
        // ... but one directory however it is spelled is no ambiguity
        {R"(C:\tandel\firma0)", "tandel/firma0/cidades.dbf", R"(C:\tandel\firma0)", nullptr},
        {R"(C:\Tandel\Firma0)", "tandel/firma0/cidades.dbf", R"(C:\Tandel\Firma0)", nullptr},
        // hostile paths
        {R"(C:\lumo\firma3)", "/etc/passwd", nullptr, "absolute"},
        {R"(C:\lumo\firma3)", R"(\lumo\produtos.dbf)", nullptr, "absolute"},
        {R"(C:\lumo\firma3)", "C:/lumo/produtos.dbf", nullptr, "drive"},
        {R"(C:\lumo\firma3)", R"(c:\lumo/produtos.dbf)", nullptr, "drive"},
        {R"(C:\lumo\firma3)", "lumo/../lumo/produtos.dbf", nullptr, "\"..\""},
        {R"(C:\lumo\firma3)", "lumo/firma3/..", nullptr, "\"..\""},
        {R"(C:\lumo\firma3)", "lumo/./produtos.dbf", nullptr, "\".\""},
        {R"(C:\lumo\firma3)", "lumo//produtos.dbf", nullptr, "empty"},
        {R"(C:\lumo\firma3)", "lumo/firma3/", nullptr, "empty"},
        {R"(C:\lumo\firma3)", "", nullptr, "empty"},
        {R"(C:\lumo\firma3)", "produtos.dbf", nullptr, "no folder"},
    };
    // The companies' drives C: and D: in a prefix of their own.
    testkit::TempWinePrefix prefix;
    // Adds a d: link in the prefix's dosdevices, so that the D: rows have a drive to resolve.
    ASSERT_EQ(::symlink("drive_c", (prefix.root() + "/dosdevices/d:").constData()), 0);
    for (const MapCase& c : cases) {
        // Each row builds a fresh plan from the company, taken as the program's argument would be,
        // and places one stored path against it. The firma12 row with a trailing backslash expects
        // the same directory as the row without one.
        const QString company = WindowsFormOfArgument(QString::fromUtf8(c.company));
        const TItemPlacement placement = PlaceOfItem(BackupPlan(BackupArgumentOf(company)), QString::fromUtf8(c.stored));
        SCOPED_TRACE(std::string(c.company) + " " + c.stored + " -> " + show(placement));
        if (c.directory) {
            // ASSERT ends the test at the first row that should have been placed but was refused,
            // since the checks below dereference Place.
            ASSERT_TRUE(placement.Place);
            EXPECT_EQ(placement.Place->Directory, QString::fromUtf8(c.directory));
            const QString stored = QString::fromUtf8(c.stored);
            // The name is always the text after the stored path's last '/', so for "a\b.dbf" the
            // backslash stays in the name.
            EXPECT_EQ(placement.Place->Name, stored.mid(stored.lastIndexOf(u'/') + 1));
        } else {
            ASSERT_FALSE(placement.Place);
            // Only a fragment of the refusal is compared, so the wording around it may change.
            EXPECT_TRUE(placement.Refusal.contains(QString::fromUtf8(c.refusal))) << placement.Refusal.toStdString();
        }
    }
}

TEST(RestoreMap, NulInAStoredPathIsRefused)
{
    // A valid path is followed by an embedded NUL and more text; the whole item must be refused
    // with a reason naming NUL, rather than placed by its valid prefix.
    const QString stored = QStringLiteral("lumo/produtos.dbf") + QChar(u'\0') + QStringLiteral("x");
    const TItemPlacement placement = PlaceOfItem(BackupPlan(BackupArgumentOf(QStringLiteral("C:\\lumo\\firma3"))), stored);
    EXPECT_FALSE(placement.Place);
    EXPECT_TRUE(placement.Refusal.contains(u"NUL"));
}

TEST(RestoreMap, ComponentsBelowTheDrive)
{
    // Each case pairs a Windows directory with its components below the drive. A bare drive root
    // gives an empty list, while a path without a drive or with a "." or ".." component gives
    // nullopt.
    const struct {
        const char* directory;
        std::optional<QStringList> components;
    } cases[] = {
        {R"(D:\data\lumo2\firma5)", QStringList{"data", "lumo2", "firma5"}},
        {R"(C:\ruk\RDBF)", QStringList{"ruk", "RDBF"}},
        {R"(C:\)", QStringList{}},
        {R"(\lumo\firma3)", std::nullopt},
        {R"(C:\lumo\..\tandel)", std::nullopt},
        {R"(C:\lumo\.\firma3)", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComponentsBelowDrive(QString::fromUtf8(c.directory)), c.components) << c.directory;
}

} // namespace
