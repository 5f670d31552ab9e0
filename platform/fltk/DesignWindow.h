#pragma once

#include <FL/Fl_Window.H>

#include <deque>
#include <memory>
#include <vector>

#include "common/window/FormDesign.h"
#include "platform/fltk/DrawingArea.h"
#include "platform/fltk/MenuTable.h"
#include "platform/fltk/Timeouts.h"
#include "platform/rules/ListenerGate.h"
#include "platform/rules/PixelRect.h"
#include "platform/rules/ShowRule.h"
#include "platform/rules/Withdrawal.h"
#include "platform/x11/WindowManagerHints.h"
#include "platform/x11/WindowWatcher.h"

class Fl_Menu_Bar;

// A form's top-level window built from its design: the menu bar on top, the drawing area
// below it at the design's client size, the labels and buttons over the drawing area, and
// the timers, which run from the window's creation.
//
// The toolkit owns it: Close() hides it at once and deletes it once no handler that came
// through it is still running.
class DesignWindow final : public Fl_Window, private WindowWatcher::Watched {
public:
    struct Services {
        double twipsPerPixel;
        const WindowManagerHints& hints;
        WindowWatcher& watcher;
        LiveAreas& liveAreas;
        Timeouts& timeouts;
    };

    DesignWindow(const FormDesign& design, WindowListener& listener, Services services);
    ~DesignWindow() override;

    DrawingArea& drawingArea() { return *area_; }

    // Maps the window the first time, raises and focuses it after that.
    void ShowOrRaise();
    void Close();

    void resize(int x, int y, int width, int height) override;
    void draw() override;

private:
    struct Settings {
        Border border;
        bool maximized;
        bool showInTaskbar;
        bool minButton;
        // Borderless over the whole monitor: a display's main window.
        bool fullScreen;
    };
    // Where a control stays when the window changes size.
    struct Control {
        Fl_Widget* widget;
        int x;
        int y;
        int width;
        int height;
    };
    struct Command {
        ListenerGate* gate;
        Handler handler;
    };
    struct Timer {
        Command command;
        double seconds;
    };

    // The construction's steps, in order.
    void AddContents(const FormDesign& design, Fl_Color background);
    void SetBorder(Border border);
    void CoverPointersMonitor();
    void CentreOnProgramsMonitor();
    void AddControls(const FormDesign& design, double twipsPerPixel, Fl_Color background);
    void StartTimers(const std::vector<TimerDesign>& timers);
    void StopTimers();
    void ShowFirst();
    bool StartsMaximized() const;
    bool SkipsTaskbarByRequest() const;
    void LoadTextFont();
    XResourceId FullScreenOwner() const;
    PixelRect DialogWorkArea() const;
    void AskDesignSizeAgain();
    const DesignWindow* ShownMainWindow() const;

    void FirstMapped() override;
    void Remapped() override;
    void FirstExposed() override;
    void BecameActive() override;
    void CloseRequestedDuringGrab() override;
    void OriginSeen(int x, int y) override;
    void Minimized() override;
    void FullScreenLeft() override;
    void FullScreenNotTaken() override;
    void Withdrawn(XResourceId otherWindow) override;
    void StandingChanged() override;
    void FrontTakenAway() override;
    bool KeptShown() const;
    void ActivateFront() const;

    static void OnCloseRequest(Fl_Widget*, void* window);
    static void OnButton(Fl_Widget*, void* command);
    static void OnTimer(void* timer);
    static void DeliverActivation(void* window);
    static void DeliverCloseAfterGrab(void* window);
    static void ShowDisplayAgain(void* window);
    static void ShowWithdrawnAgain(void* window);
    static void TakeDesignSize(void* window);

    ListenerGate gate_;
    Services services_;
    Settings settings_;
    int menuBarHeight_;
    int textSize_;
    std::unique_ptr<MenuTable> menuTable_;
    Fl_Menu_Bar* menuBar_ = nullptr;
    DrawingArea* area_ = nullptr;
    std::vector<Control> controls_;
    std::deque<Timer> timers_;
    std::deque<Command> buttonCommands_;
    int designWidth_;
    int designHeight_;
    XResourceId xid_ = 0;
    bool showsText_;
    // Whether the window has been drawn once: its background is the server's to paint until then.
    bool drawn_ = false;
    XResourceId owner_ = 0; // the full-screen window a dialog is kept in front of
    bool activationPending_ = false;
    // What the window manager is asked, and what the window does itself (UnheardRequests).
    UnheardRequests route_{};
    // The window focuses itself, once it is viewable.
    bool focusWhenViewable_ = false;
    bool closePending_ = false;
    bool showAgainPending_ = false;
    Withdrawal withdrawal_;
    ShowRule show_;
    bool withdrawnCheckPending_ = false;
    int designSizeTries_ = 0; // left to ask, once the window manager took it out of full screen
    bool askingDesignSize_ = false;
};
