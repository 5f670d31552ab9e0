// The floor for resident memory: the toolkit with one empty full-screen window.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

int main()
{
    Fl_Window window(312, 213, "empty");
    window.color(FL_BLACK);
    window.resizable(&window); // a fixed-size window would not be made full screen
    window.border(0);
    window.fullscreen();
    window.show();
    return Fl::run();
}
