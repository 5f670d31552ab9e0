#pragma once

// How far the program's drawing may run ahead of the X server. Nothing else stops a program
// that draws in a loop from sending frames faster than the server draws them: they pile up in
// the connection, and whatever the program sends next (a dialog shown for a key) waits behind
// all of them.
//
// So once a whole picture's worth of pixels has been copied to the windows since the last
// marker (a request the server answers), the program waits for the server to answer that
// marker, and sends a new one. While it waits, the server holds what was copied since, about
// one frame: a display's frame copies its whole picture, so each waits for the one before. A
// program that pumps once per dot copies a few pixels at a time, and waits only every
// picture's worth of dots, for a marker the server answered long before.
class FlushPacing {
public:
    // After a flush that copied `pixels`, the largest picture holding `picturePixels`: whether
    // the program is now to wait for the last marker's answer and send the next.
    bool MarkerDue(long pixels, long picturePixels)
    {
        if (pixels <= 0) {
            return false;
        }
        sinceMarker_ += pixels;
        if (sinceMarker_ < picturePixels) {
            return false;
        }
        sinceMarker_ = 0;
        return true;
    }

private:
    // Copied since the last marker was sent.
    long sinceMarker_ = 0;
};
