#pragma once
// The form: a top-level window built from its stored layout, with create, show and
// close events bound by handler name.
#include "platform/vcl/Controls.h"
#include "platform/vcl/StoredLayout.h"
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace Vcl::Forms {
Q_NAMESPACE

enum TCloseAction { caNone, caHide, caFree, caMinimize };
Q_ENUM_NS(TCloseAction)

// Where the window appears the first time it is shown. poScreenCenter: centred on
// the primary screen; poDesktopCenter: centred on the area all screens span, the
// top-left corner moved back inside it; poMainFormCenter/poOwnerFormCenter: over the
// main form (else as poScreenCenter); the others: at Left, Top.
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
Q_ENUM_NS(TPosition)

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
Q_ENUM_NS(TFormBorderStyle)

enum TBorderIcon { biSystemMenu = 0x1, biMinimize = 0x2, biMaximize = 0x4, biHelp = 0x8 };
Q_DECLARE_FLAGS(TBorderIcons, TBorderIcon)
Q_FLAG_NS(TBorderIcons)

} // namespace Vcl::Forms
Q_DECLARE_OPERATORS_FOR_FLAGS(Vcl::Forms::TBorderIcons)

using Vcl::Forms::TBorderIcon;
using Vcl::Forms::TBorderIcons;
using Vcl::Forms::TCloseAction;
using Vcl::Forms::TFormBorderStyle;
using Vcl::Forms::TPosition;
using enum Vcl::Forms::TBorderIcon;
using enum Vcl::Forms::TCloseAction;
using enum Vcl::Forms::TFormBorderStyle;
using enum Vcl::Forms::TPosition;

using TModalResult = int;

// procedure(Sender; var Action: TCloseAction): FormClose(QObject* Sender, TCloseAction& Action)
struct TCloseEvent : TEvent<TCloseEvent> {
    static constexpr const char* Parameters = "QObject*,TCloseAction&";
    void operator()(QObject* Sender, TCloseAction& Action) const
    {
        void* args[] = {nullptr, &Sender, &Action};
        Invoke(args);
    }
};
Q_DECLARE_METATYPE(TCloseEvent)
VCL_REGISTER_EVENT(TCloseEvent)

// A derived form:
//   class TfrmAguarde : public TForm {
//       Q_OBJECT
//       Q_PROPERTY(TcxLabel* lblAguarde MEMBER lblAguarde)   // bound by name when loaded
//   public:
//       explicit TfrmAguarde(QObject* Owner) : TForm(Owner, ":/forms/utiAguardeGeral.form") {}
//       TcxLabel* lblAguarde = nullptr;
//   public slots:                                            // or Q_INVOKABLE
//       void FormCreate(QObject* Sender);
//       void FormClose(QObject* Sender, TCloseAction& Action);
//   };
//   auto* f = TForm::Create<TfrmAguarde>(Application);       // new + AfterConstruction
class TForm : public QWidget, public TControl {
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth STORED false)
    Q_PROPERTY(int Height READ Height WRITE SetHeight STORED false)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(Vcl::Forms::TBorderIcons BorderIcons READ BorderIcons WRITE SetBorderIcons)
    Q_PROPERTY(Vcl::Forms::TFormBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int ClientHeight READ ClientHeight WRITE SetClientHeight)
    Q_PROPERTY(int ClientWidth READ ClientWidth WRITE SetClientWidth)
    Q_PROPERTY(Vcl::Graphics::TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(TFont* Font READ Font WRITE SetFont)
    Q_PROPERTY(bool OldCreateOrder READ OldCreateOrder WRITE SetOldCreateOrder)
    Q_PROPERTY(Vcl::Forms::TPosition Position READ Position WRITE SetPosition)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult STORED false)
    Q_PROPERTY(TCloseEvent OnClose READ OnClose WRITE SetOnClose)
    Q_PROPERTY(TNotifyEvent OnCreate READ OnCreate WRITE SetOnCreate)
    Q_PROPERTY(TNotifyEvent OnShow READ OnShow WRITE SetOnShow)
    Q_PROPERTY(int PixelsPerInch READ PixelsPerInch WRITE SetPixelsPerInch)
    Q_PROPERTY(int TextHeight READ TextHeight WRITE SetTextHeight)
    Q_CLASSINFO("Default.BorderIcons", "[biSystemMenu, biMinimize, biMaximize]")
    Q_CLASSINFO("Default.BorderStyle", "bsSizeable")
    Q_CLASSINFO("Default.Color", "clBtnFace")
    Q_CLASSINFO("Default.Position", "poDefaultPosOnly")
    Q_CLASSINFO("Default.ShowHint", "False")
    Q_CLASSINFO("Default.Visible", "False")

public:
    // Owner destroys the form when it is destroyed itself (the application object
    // for the program's forms); the form stays a top-level window. layoutResource is
    // read by AfterConstruction, not here.
    explicit TForm(QObject* Owner, QString layoutResource = {});
    ~TForm() override;

    // new T(Owner) followed by AfterConstruction: the way to create a form. A form whose
    // building throws is destroyed before the exception goes on.
    template <class T> static T* Create(QObject* Owner)
    {
        std::unique_ptr<T> form(new T(Owner));
        form->AfterConstruction();
        return form.release();
    }

    // Runs once the most derived constructor has finished: reads the stored layout
    // (components, properties, handlers; a layout error throws ELayoutError and the
    // create handler does not run), calls Loaded, then DoCreate.
    void AfterConstruction();

    // The main form's close ends the program through these, set by the application
    // object. A form is the main form when MainFormHook returns it.
    static inline std::function<QWidget*()> MainFormHook;
    static inline std::function<void()> TerminateHook;

    // Components below the form by name: the component or Exception when there is
    // none of that name and class.
    template <class T> T* component(const QString& name) const
    {
        T* found = findChild<T*>(name);
        if (!found)
            throwMissingComponent(name);
        return found;
    }

    // Visible := true and to the front, without waiting.
    void Show();
    // Show, then wait (events without user input, at most 3 s) until the window is
    // exposed and paint it at once: the window is on the screen with its current
    // contents when this returns, even if the caller then blocks. In a windowless run
    // (Vcl::Windowless()) it stays hidden.
    void ShowAndPaintNow();
    void Hide();
    // OnClose with Action caHide; then caNone: nothing, caHide: hide, caMinimize:
    // minimise, caFree: hide and delete later. Closing the main form (not caNone)
    // also asks the application to terminate.
    void Close();
    // Deletes the form once control is back in the event loop.
    void Release();

    TBorderIcons BorderIcons() const { return fBorderIcons; }
    void SetBorderIcons(TBorderIcons value);
    TFormBorderStyle BorderStyle() const { return fBorderStyle; }
    void SetBorderStyle(TFormBorderStyle value);
    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& value) { setWindowTitle(value); }
    int ClientHeight() const { return height(); }
    void SetClientHeight(int value);
    int ClientWidth() const { return width(); }
    void SetClientWidth(int value);
    TColor Color() const { return fColor; }
    void SetColor(TColor value);
    bool OldCreateOrder() const { return fOldCreateOrder; }
    void SetOldCreateOrder(bool value) { fOldCreateOrder = value; }
    TPosition Position() const { return fPosition; }
    void SetPosition(TPosition value) { fPosition = value; }
    TModalResult ModalResult() const { return fModalResult; }
    void SetModalResult(TModalResult value) { fModalResult = value; }
    int PixelsPerInch() const { return fPixelsPerInch; }
    void SetPixelsPerInch(int value) { fPixelsPerInch = value; }
    int TextHeight() const { return fTextHeight; }
    void SetTextHeight(int value) { fTextHeight = value; }

    TCloseEvent OnClose() const { return fOnClose; }
    void SetOnClose(const TCloseEvent& handler) { fOnClose = handler; }
    TNotifyEvent OnCreate() const { return fOnCreate; }
    void SetOnCreate(const TNotifyEvent& handler) { fOnCreate = handler; }
    TNotifyEvent OnShow() const { return fOnShow; }
    void SetOnShow(const TNotifyEvent& handler) { fOnShow = handler; }

    // The Qt window flags that BorderStyle and BorderIcons give.
    Qt::WindowFlags WindowFlagsFor(TFormBorderStyle style, TBorderIcons icons) const;

protected:
    // After the layout has been read, before OnCreate.
    virtual void Loaded() {}
    // Runs OnCreate; an exception leaving it goes to the exception handler of
    // Classes.h (rethrown when none is set).
    virtual void DoCreate();
    // Runs OnShow the same way.
    virtual void DoShow();

    void setVisible(bool visible) override; // first show: placement by Position
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override; // Esc/Alt+letter to the controls
    void closeEvent(QCloseEvent* event) override;  // the window's close box: Close

private:
    [[noreturn]] void throwMissingComponent(const QString& name) const;
    void applyPosition();
    void applyWindowFlags();
    void resizeClient(QSize size);
    bool fixedSize() const;

    QString fLayoutResource;
    bool fConstructed = false;
    bool fPlaced = false;
    TBorderIcons fBorderIcons = TBorderIcons(biSystemMenu | biMinimize | biMaximize);
    TFormBorderStyle fBorderStyle = bsSizeable;
    TColor fColor = clBtnFace;
    bool fOldCreateOrder = false;
    TPosition fPosition = poDefaultPosOnly;
    TModalResult fModalResult = 0;
    int fPixelsPerInch = 96;
    int fTextHeight = 13;
    TCloseEvent fOnClose;
    TNotifyEvent fOnCreate;
    TNotifyEvent fOnShow;
};
