#pragma once
// In-process answers to modal message boxes, and standard error captured while a test
// runs: the offscreen platform has nobody to press OK.
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

class QMessageBox;

namespace testkit {

// What a message box showed when it was answered.
struct SeenBox {
    QString title;
    QString text;
    int icon = 0;              // QMessageBox::Icon
    QStringList buttons;       // button texts, in the box's order
    QString defaultButton;     // text of the default button
    QString escapeButton;      // text of the button Esc presses
    QRect frame;               // geometry on the screen
    bool applicationModal = false;
    QStringList visibleWindows; // titles of the other visible top-level windows
};

// While it lives, answers every modal message box that opens: records it, runs onBox,
// then presses key (Return, the default button) on it.
class DialogAnswerer : public QObject {
public:
    explicit DialogAnswerer(int key = Qt::Key_Return);
    std::vector<SeenBox> seen;
    std::function<void(QMessageBox*)> onBox; // runs before the key, e.g. to close it otherwise
    int key;

private:
    void poll();
    QTimer fTimer;
};

// Captures what the process writes to file descriptor 2 while it lives (or until text()).
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    // Stops capturing (the earlier stderr comes back) and gives what was written, as UTF-8.
    QString text();

private:
    void stop();
    int fSaved = -1;
    int fFile = -1;
    QString fText;
};

// The program's own trace lines in captured text ("<program file name>: kind: text"),
// that prefix taken off; other lines (platform warnings) are left out.
QStringList traceLines(const QString& captured);

} // namespace testkit
