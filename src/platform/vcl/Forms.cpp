// The form: a top-level window built from its stored layout.
#include "platform/vcl/Forms.h"
#include "platform/vcl/WindowSystem.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QThread>
#include <QWindow>

// The form is a top-level widget whatever its Owner is. The layout is not read here, because the
// derived class's members are not constructed yet.
TForm::TForm(QObject* Owner, QString layoutResource) : QWidget(nullptr), TControl(this), fLayoutResource(std::move(layoutResource))
{
    // ParentFont starts true. Turning it off makes applyFont give the form its own TFont.
    SetParentFont(false); // a form's font is its own
    // Applies the default colour and turns on background filling.
    SetColor(fColor);
    applyWindowFlags();
    // The form is the context of this connection, so deleting the form first drops the connection.
    if (Owner)
        connect(Owner, &QObject::destroyed, this, [this] { delete this; });
}

TForm::~TForm() = default;

void TForm::AfterConstruction()
{
    // A second call does nothing.
    if (fConstructed)
        return;
    fConstructed = true;
    // An exception from reading the layout leaves before Loaded and DoCreate run.
    if (!fLayoutResource.isEmpty())
        StoredLayout::loadLayoutResource(this, fLayoutResource);
    Loaded();
    DoCreate();
}

void TForm::DoCreate()
{
    // RunHandled hands an exception from OnCreate to the exception handler, or rethrows it when
    // none is set.
    if (fOnCreate)
        Vcl::RunHandled([this] { fOnCreate(this); });
}

void TForm::DoShow()
{
    if (fOnShow)
        Vcl::RunHandled([this] { fOnShow(this); });
}

void TForm::throwMissingComponent(const QString& name) const
{
    throw Exception(QStringLiteral("%1 has no component %2").arg(QLatin1String(metaObject()->className()), name));
}

void TForm::Show()
{
    // This goes through the setVisible override, so the first Show places the window.
    setVisible(true);
    raise();
    activateWindow();
}

void TForm::ShowAndPaintNow()
{
    if (Vcl::Windowless())
        return; // no display: nobody to show it to
    Show();
    // A window that is not exposed yet paints nothing: wait for it, bounded.
    QElapsedTimer waited;
    waited.start();
    // Events without user input are processed for at most 3000 ms until the native window is
    // exposed. There is a 1 ms pause between rounds while it is still not exposed. After the limit
    // the form is painted anyway.
    while (!(windowHandle() && windowHandle()->isExposed()) && waited.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!(windowHandle() && windowHandle()->isExposed()))
            QThread::msleep(1);
    }
    // repaint paints at once, unlike update, which waits for the event loop.
    repaint();
}

void TForm::Hide() { hide(); }

void TForm::Close()
{
    // The handler can change the action it is given. caHide is the action when no handler is
    // bound.
    TCloseAction action = caHide;
    if (fOnClose)
        fOnClose(this, action);
    if (action == caNone)
        return;
    // The main form is never minimised or released here. caMinimize falls through to hiding, and
    // caFree only hides.
    const bool isMainForm = MainFormHook && MainFormHook() == this;
    switch (action) {
    case caMinimize:
        if (!isMainForm) {
            showMinimized();
            break;
        }
        [[fallthrough]];
    case caHide:
        Hide();
        break;
    case caFree:
        Hide();
        if (!isMainForm)
            Release();
        break;
    case caNone:
        break;
    }
    // Any action but caNone on the main form ends the program through the hook.
    if (isMainForm && TerminateHook)
        TerminateHook();
}

// Deletion waits for the event loop, so a Close called from inside one of the form's own handlers
// does not delete the form under its caller.
void TForm::Release() { deleteLater(); }

void TForm::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps Qt from closing the window itself. Close decides, and exceptions
    // from OnClose go to the exception handler.
    event->ignore();
    Vcl::RunHandled([this] { Close(); });
}

void TForm::SetBorderIcons(TBorderIcons value)
{
    fBorderIcons = value;
    applyWindowFlags();
}

void TForm::SetBorderStyle(TFormBorderStyle value)
{
    fBorderStyle = value;
    applyWindowFlags();
}

Qt::WindowFlags TForm::WindowFlagsFor(TFormBorderStyle style, TBorderIcons icons) const
{
    // CustomizeWindowHint makes the window show only the hints added below. Minimise and maximise
    // buttons exist only for bsSingle and bsSizeable, help only for bsDialog, and all of them need
    // biSystemMenu. Example: bsDialog with [biSystemMenu, biHelp] gives Dialog, title, system
    // menu, close and context help.
    Qt::WindowFlags flags;
    switch (style) {
    // bsNone is frameless, with no title or buttons, whatever the icons are.
    case bsNone: return Qt::Window | Qt::FramelessWindowHint;
    case bsToolWindow:
    case bsSizeToolWin: flags = Qt::Tool; break;
    case bsDialog: flags = Qt::Dialog; break;
    case bsSingle:
    case bsSizeable: flags = Qt::Window; break;
    }
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (icons.testFlag(biSystemMenu)) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (style == bsSingle || style == bsSizeable) {
            if (icons.testFlag(biMinimize))
                flags |= Qt::WindowMinimizeButtonHint;
            if (icons.testFlag(biMaximize))
                flags |= Qt::WindowMaximizeButtonHint;
        }
        if (style == bsDialog && icons.testFlag(biHelp))
            flags |= Qt::WindowContextHelpButtonHint;
    }
    return flags;
}

void TForm::applyWindowFlags()
{
    const bool wasVisible = isVisible();
    // setWindowFlags hides a visible widget, so it is shown again.
    setWindowFlags(WindowFlagsFor(fBorderStyle, fBorderIcons));
    if (wasVisible)
        show();
}

bool TForm::fixedSize() const
{
    // Only bsSizeable and bsSizeToolWin can be resized by the user.
    return fBorderStyle == bsSingle || fBorderStyle == bsDialog || fBorderStyle == bsToolWindow || fBorderStyle == bsNone;
}

void TForm::resizeClient(QSize size)
{
    // A fixed form that is already placed gets a new fixed size. Before the first show, a plain
    // resize is enough, because setVisible fixes the size then.
    if (fixedSize() && fPlaced)
        setFixedSize(size);
    else
        resize(size);
    // A hidden form gets no resize event until it is shown, so its children are laid out now.
    RealignChildren(this);
}

void TForm::SetClientHeight(int value) { resizeClient(QSize(width(), value)); }

void TForm::SetClientWidth(int value) { resizeClient(QSize(value, height())); }

void TForm::SetColor(TColor value)
{
    fColor = value;
    QPalette p = palette();
    const QColor color = ColorToQColor(value);
    // An invalid colour leaves the window role as it was. Autofill makes the palette's window
    // colour paint the background.
    if (color.isValid())
        p.setColor(QPalette::Window, color);
    setPalette(p);
    setAutoFillBackground(true);
}

void TForm::setVisible(bool visible)
{
    if (visible && !fPlaced) {
        // Set before placing, so later shows keep wherever the window has been moved to.
        fPlaced = true;
        if (fixedSize())
            setFixedSize(size());
        applyPosition();
    }
    QWidget::setVisible(visible);
}

void TForm::applyPosition()
{
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    // Centre the whole window, frame included, as far as the platform tells the frame.
    create();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    // Example: a 1920x1080 screen, an 800x600 form and margins of 8,31,8,8 give outer 816x639, so
    // x = 552 and y = 220.
    const QSize outer = size().grownBy(frame);
    const auto centreOn = [this, outer](const QRect& area) {
        move(area.left() + (area.width() - outer.width()) / 2, area.top() + (area.height() - outer.height()) / 2);
    };
    switch (fPosition) {
    case poScreenCenter:
        centreOn(primary->geometry());
        break;
    case poDesktopCenter: {
        const QRect desktop = primary->virtualGeometry();
        centreOn(desktop);
        // A window larger than the desktop would get a negative offset when centred, so its
        // top-left corner is moved back inside.
        move(std::max(x(), desktop.left()), std::max(y(), desktop.top()));
        break;
    }
    case poMainFormCenter:
    case poOwnerFormCenter: {
        QWidget* main = MainFormHook ? MainFormHook() : nullptr;
        // Only another, visible main form is centred over. Otherwise the primary screen is used.
        centreOn(main && main != this && main->isVisible() ? main->frameGeometry() : primary->geometry());
        break;
    }
    default:
        break; // at Left, Top as the layout put it
    }
}

void TForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) // the window system's own (a restore from minimised) is no new show
        DoShow();
}

void TForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // RealignChildren also runs for the form itself here, since no TAlignWatcher sits on a form
    // that is not a child.
    RealignChildren(this);
}

void TForm::keyPressEvent(QKeyEvent* event)
{
    // Alt together with a key code below Key_Escape, that is a character key in Qt's numbering, is
    // an accelerator for DialogChar. Every other key goes to DialogKey.
    const bool accelerator = (event->modifiers() & Qt::AltModifier) && event->key() < Qt::Key_Escape;
    // Each control below the form is offered the key in findChildren order, and the first that
    // returns true consumes it. An unused key goes to QWidget.
    for (QWidget* child : findChildren<QWidget*>()) {
        TControl* control = AsControl(child);
        if (control && (accelerator ? control->DialogChar(*event) : control->DialogKey(*event))) {
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}
