// The wait window and the version-text routines.
#include "utiAguardeGeral.h"

#include "platform/sysutils/SysUtils.h"
#include "platform/vcl/Application.h"
#include "platform/version/ElfVersion.h"

#include <QPointer>

namespace {

// The one wait window, null while there is none. Only ShowWaitWindow sets it; a guarded
// pointer, so that the window's owner destroying it at the program's end leaves no
// dangling reference behind.
QPointer<TfrmAguarde> frmAguarde;

} // namespace

TfrmAguarde::TfrmAguarde(QObject* Owner) : TForm(Owner, QStringLiteral(":/forms/utiAguardeGeral.form")) {}

void TfrmAguarde::FormCreate(QObject*)
{
    lblVersao->SetCaption(QStringLiteral("Versão.:") + GetExeVersionText());
    progres->Properties()->SetText(WaitBarText(TApplication::ExeName()));
    CancelaProcesso = false;
}

void TfrmAguarde::FormClose(QObject*, TCloseAction&)
{
    tmr1->SetEnabled(false);
}

void TfrmAguarde::tmr1Timer(QObject*)
{
    ++fTickDepth;
    TApplication::ProcessMessages();
    --fTickDepth;
    if (progres->Position() == 100)
        progres->SetPosition(0);
    else
        progres->SetPosition(progres->Position() + 10);
    if (fReleaseAfterTick && fTickDepth == 0)
        Release();
}

void TfrmAguarde::btnCancelarClick(QObject*)
{
    CancelaProcesso = true;
}

void ShowWaitWindow(const QString& text) { ShowWaitWindow(text, true, false); }

void ShowWaitWindow(const QString& text, bool animate) { ShowWaitWindow(text, animate, false); }

void ShowWaitWindow(const QString& text, bool animate, bool cancelVisible)
{
    if (text.isEmpty()) {
        if (!frmAguarde)
            return;
        TfrmAguarde* window = frmAguarde;
        window->Close();
        frmAguarde = nullptr;
        if (window->fTickDepth > 0)
            window->fReleaseAfterTick = true; // its own tick is still running: it goes when that ends
        else
            delete window;
        return;
    }

    if (!frmAguarde) // a window whose building failed is not kept: the next call tries afresh
        frmAguarde = TForm::Create<TfrmAguarde>(Application);
    frmAguarde->tmr1->SetEnabled(animate);
    frmAguarde->lblAguarde->SetCaption(text);
    frmAguarde->btnCancelar->SetVisible(cancelVisible);
    frmAguarde->ShowAndPaintNow();
}

TfrmAguarde* WaitWindow() { return frmAguarde.data(); }

QString WaitBarText(const QString& programPath)
{
    QString name = host::ExtractFileName(programPath);
    const qsizetype n = name.size();
    if (n >= 4 && name[n - 4] == u'.' && !name.right(3).contains(u'.'))
        name.chop(4);
    return name + QStringLiteral(" AGUARDE...");
}

QString GetFileVersionText(const QString& fileName)
{
    const auto version = version::readFileVersion(fileName);
    if (!version)
        return QString();
    const auto& v = *version;
    return QString::asprintf("%d.%d.%d.%d", int(v[0]), int(v[1]), int(v[2]), int(v[3]));
}

QString GetExeVersionText() { return GetFileVersionText(TApplication::ExeName()); }
