/*
 * Answers modal message boxes from inside the test process and captures what is written to
 * standard error. A DialogAnswerer polls every 10 ms on its own timer, so it acts only while
 * events are processed. Each new box is recorded into seen, handed to onBox, then sent the key.
 * StderrCapture redirects descriptor 2 into an unlinked temporary file. When stopped, it restores
 * the saved descriptor and reads the file back as UTF-8. traceLines then keeps only the lines
 * carrying the program's own prefix.
 */
#include "support/DialogAnswerer.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace testkit {

DialogAnswerer::DialogAnswerer(int key) : key(key)
{
    connect(&fTimer, &QTimer::timeout, this, &DialogAnswerer::poll);
    fTimer.start(10);
}

void DialogAnswerer::poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The "answered" property marks a box that was already handled, so a box still visible on a
    // later tick is recorded and pressed only once.
    if (!box || !box->isVisible() || box->property("answered").toBool())
        return;
    box->setProperty("answered", true);
    SeenBox s;
    s.title = box->windowTitle();
    s.text = box->text();
    s.icon = box->icon();
    for (QAbstractButton* button : box->buttons())
        s.buttons.append(button->text());
    if (QPushButton* d = box->defaultButton())
        s.defaultButton = d->text();
    if (QAbstractButton* e = box->escapeButton())
        s.escapeButton = e->text();
    s.frame = box->frameGeometry();
    s.applicationModal = box->windowModality() == Qt::ApplicationModal;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != box && w->isVisible())
            s.visibleWindows.append(w->windowTitle());
    }
    seen.push_back(s);
    if (onBox)
        onBox(box);
    // onBox may already have closed the box; in that case no key is sent.
    if (box->isVisible()) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &press);
    }
}

StderrCapture::StderrCapture()
{
    // Flushing first sends text that is still buffered to the real stderr instead of the capture
    // file.
    std::fflush(stderr);
    char name[] = "/tmp/stderr-capture-XXXXXX";
    fFile = mkstemp(name);
    if (fFile < 0)
        return;
    // Once unlinked, the file is reachable only through fFile, so nothing is left behind in /tmp
    // after it is closed.
    unlink(name);
    fSaved = dup(2);
    dup2(fFile, 2);
}

StderrCapture::~StderrCapture()
{
    stop();
}

void StderrCapture::stop()
{
    // This also covers a failed mkstemp and a second call, since text() and the destructor both
    // call stop().
    if (fFile < 0)
        return;
    std::fflush(stderr);
    dup2(fSaved, 2);
    close(fSaved);
    QByteArray bytes;
    // Writes through descriptor 2 left the shared offset at the end, so it is rewound before
    // reading back.
    lseek(fFile, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t n; (n = read(fFile, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    close(fFile);
    fFile = -1;
    fText = QString::fromUtf8(bytes);
}

QString StderrCapture::text()
{
    stop();
    return fText;
}

QStringList traceLines(const QString& captured)
{
    const QString prefix = QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(": ");
    QStringList lines;
    for (const QString& line : captured.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(prefix))
            lines.append(line.mid(prefix.size()));
    }
    return lines;
}

} // namespace testkit
