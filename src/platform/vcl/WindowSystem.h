#pragma once
// Where the program's windows go. The program runs the same with or without a display:
// without one (a timer, cron, a dead DISPLAY) Qt gets its offscreen platform, no window is
// shown and no dialog waits for anyone.
#include <QByteArray>
#include <QList>
#include <vector>

namespace Vcl {

// The command line QApplication is created with: the program's name and, when the display
// Qt would open does not answer, the platform to use instead. Never an argument of the
// user's: Qt takes "-reverse", "-style x", "-platform x" ... out of its list as its own.
// Build it before the QApplication and keep it as long: Qt keeps argc and argv by reference.
class TQtCommandLine {
public:
    explicit TQtCommandLine(const char* programName);
    TQtCommandLine(const TQtCommandLine&) = delete;
    TQtCommandLine& operator=(const TQtCommandLine&) = delete;

    int& argc() { return fCount; }
    char** argv() { return fPointers.data(); }

private:
    QList<QByteArray> fArguments;
    std::vector<char*> fPointers;
    int fCount = 0;
};

// The options that make Qt use a platform that can be opened, read from the environment
// before the QApplication exists: none when the first platform Qt would try answers (Qt
// then does as it always does), "-platform <entry>" for a later one that answers, else
// "-platform offscreen". X is asked over a connection of its own, given DisplayAnswerMs
// to answer (a server that accepts and never answers would block Qt for good); Wayland by
// its socket, with Qt's Wayland plugin installed. A platform the user names in
// QT_QPA_PLATFORM that is neither is taken as it is.
QList<QByteArray> PlatformArguments();
constexpr int DisplayAnswerMs = 800;

// After the QApplication exists: whether its platform shows windows to anybody (not
// offscreen, not minimal).
bool PlatformShowsWindows();

// A windowless run: forms that would be shown and painted at once stay hidden and the
// message dialogs are answered at once (their trace line is all that remains). Off until
// the program entry sets it from PlatformShowsWindows().
bool Windowless();
void SetWindowless(bool value);

} // namespace Vcl
