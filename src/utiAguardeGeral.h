#pragma once
// The wait window and the version-text routines.
#include "ebotoes2.h"
#include "platform/controls/Label.h"
#include "platform/controls/ProgressBar.h"
#include "platform/controls/TabControl.h"
#include "platform/controls/Timer.h"
#include "platform/vcl/Forms.h"
#include <QString>

class TfrmAguarde : public TForm {
    Q_OBJECT
    Q_PROPERTY(TcxTabControl* cxTabControl1 MEMBER cxTabControl1)
    Q_PROPERTY(TcxLabel* lblAguarde MEMBER lblAguarde)
    Q_PROPERTY(TcxLabel* lblVersao MEMBER lblVersao)
    Q_PROPERTY(TcxProgressBar* progres MEMBER progres)
    Q_PROPERTY(TTimer* tmr1 MEMBER tmr1)
    Q_PROPERTY(TeBitBtn2* btnCancelar MEMBER btnCancelar)

public:
    // Builds the window from its stored layout once AfterConstruction runs; Owner
    // destroys it if it is still there when Owner goes.
    explicit TfrmAguarde(QObject* Owner);

    TcxTabControl* cxTabControl1 = nullptr;
    TcxLabel* lblAguarde = nullptr;
    TcxLabel* lblVersao = nullptr;
    TcxProgressBar* progres = nullptr;
    TTimer* tmr1 = nullptr;
    TeBitBtn2* btnCancelar = nullptr;
    // The user asked to cancel: true from the first click on btnCancelar on.
    bool CancelaProcesso = false;

public slots:
    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender, TCloseAction& Action);
    void tmr1Timer(QObject* Sender);
    void btnCancelarClick(QObject* Sender);

private:
    friend void ShowWaitWindow(const QString& text, bool animate, bool cancelVisible);
    int fTickDepth = 0;             // inside tmr1Timer's message pump
    bool fReleaseAfterTick = false; // closed from inside that pump
};

// Opens the single wait window or updates the open one: message, stepping of the bar,
// cancel button; returns with the window on the screen, in front and painted. An
// empty text closes and destroys the window (a text of blanks is not empty).
void ShowWaitWindow(const QString& text);                                     // stepping, no button
void ShowWaitWindow(const QString& text, bool animate);                       // no button
void ShowWaitWindow(const QString& text, bool animate, bool cancelVisible);

// The open wait window, null while there is none; read CancelaProcesso through it.
TfrmAguarde* WaitWindow();

// The bar's text for the program at that path: its file name without a final
// four-character extension such as ".exe", then " AGUARDE...".
QString WaitBarText(const QString& programPath);

// The file's version as "major.minor.release.build"; empty text when the file has no
// version record, is not a program file, cannot be read or does not exist.
QString GetFileVersionText(const QString& fileName);
// GetFileVersionText of the running program's own file.
QString GetExeVersionText();
