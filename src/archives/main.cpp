// The archives program's entry: one command on one company's archives.
#include "archives/Commands.h"
#include "platform/files/WinPath.h"
#include <QCoreApplication>

int main(int argc, char** argv)
{
    // Qt Core only: no display is ever needed, and Qt takes none of the arguments.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QCoreApplication application(qtArgc, qtArgv);

    // File names are bytes: an argument that is not UTF-8 must reach the file layer intact.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(files::decodeFileName(QByteArray(argv[i])));
    return RunArchivesProgram(arguments);
}
