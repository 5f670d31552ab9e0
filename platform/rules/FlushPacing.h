#pragma once

// How far the program's drawing may run ahead of the X server. Nothing else stops a program
// that draws in a loop from sending frames faster than the server draws them: they pile up in
// the connection, and whatever the program sends next (a dialog shown for a key) waits behind
// all of them.
//
// So after a flush, once a whole picture's worth of pixels has been copied to the windows
// since the last marker, a marker is sent (a request the server answers); before a flush that
// would copy another picture's worth while that marker is unanswered, the program waits for
// its answer. The server then never holds more than about one frame: a display's frame copies
// its whole picture, and a dot a few pixels of it, so a program that pumps once per dot sends
// a marker only every picture's worth of dots, and hardly ever waits.
class FlushPacing {
public:
    // Before a flush that copies `pixels` out of pictures of `picturePixels` in all: whether
    // to wait for the answer to the marker sent last.
    bool WaitBefore(long pixels, long picturePixels) const
    {
        return pixels > 0 && markerUnanswered_ && sinceMarker_ + pixels >= picturePixels;
    }
    // The marker sent last has been answered.
    void Answered() { markerUnanswered_ = false; }
    // After that flush: whether to send a marker now.
    bool MarkAfter(long pixels, long picturePixels)
    {
        if (pixels <= 0) {
            return false;
        }
        sinceMarker_ += pixels;
        if (markerUnanswered_ || sinceMarker_ < picturePixels) {
            return false;
        }
        markerUnanswered_ = true;
        sinceMarker_ = 0;
        return true;
    }

private:
    // Copied since the last marker was sent.
    long sinceMarker_ = 0;
    bool markerUnanswered_ = false;
};
