// Renders the wait window as the program shows it, once without and once with its
// cancel button, into one PNG. Each picture is read back from the screen right after
// ShowWaitWindow returns, before any event is processed: what it shows is what the
// window painted by itself. Run it on an X server (scripts/wait-window-shot).
//   wait_window_shot OUTPUT.png
#include "platform/vcl/Application.h"
#include "utiAguardeGeral.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <cstdio>

namespace {

QImage shotOfWaitWindow(bool cancelVisible)
{
    ShowWaitWindow(QStringLiteral("Realizando Backup"), true, cancelVisible);
    TfrmAguarde* window = WaitWindow();
    return window->screen()->grabWindow(window->winId()).toImage();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    TApplication application;
    application.Initialize();

    const QImage shots[] = {shotOfWaitWindow(false), shotOfWaitWindow(true)};
    const QString captions[] = {QStringLiteral("ShowWaitWindow('Realizando Backup', true)"),
                                QStringLiteral("ShowWaitWindow('Realizando Backup', true, true)")};
    ShowWaitWindow(QString());

    // The two pictures side by side, each under the call that showed it.
    constexpr int margin = 16, captionHeight = 24;
    const QSize shot = shots[0].size();
    QImage sheet(margin + 2 * (shot.width() + margin), margin + captionHeight + shot.height() + margin,
                 QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(QColor(0x33, 0x33, 0x33));
    for (int i = 0; i < 2; ++i) {
        const int left = margin + i * (shot.width() + margin);
        painter.drawText(QRect(left, margin, shot.width(), captionHeight), Qt::AlignLeft | Qt::AlignTop, captions[i]);
        painter.drawImage(left, margin + captionHeight, shots[i]);
        painter.setPen(QColor(0x99, 0x99, 0x99));
        painter.drawRect(QRect(QPoint(left - 1, margin + captionHeight - 1), shot + QSize(1, 1)));
        painter.setPen(QColor(0x33, 0x33, 0x33));
    }
    painter.end();
    if (!sheet.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
