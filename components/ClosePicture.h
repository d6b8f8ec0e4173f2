#pragma once
// The close button's picture, one image for both back ends: a door standing open in its frame, with an
// arrow leaving through it, described on a grid of 16 design pixels. Each back end draws these shapes with
// its own painter, scaled to the button: the coordinates are a painter's with pixel centres at .5 (Qt's,
// antialiased); a painter that fills whole pixels (GDI) takes the pixel a coordinate falls in.

namespace tabulix::close_picture {

struct Colour {
    int red, green, blue;
};
struct Point {
    double x, y;
};

constexpr int kGrid = 16;

// Frame: a rectangle, outlined and filled.
constexpr Point kFrameTopLeft{5.5, 1.5};
constexpr double kFrameWidth = 8, kFrameHeight = 13;
constexpr Colour kFrameLine{64, 64, 64};
constexpr Colour kFrameFill{40, 40, 40};

// Open door, swung towards the viewer: a quadrilateral, outlined and filled.
constexpr Point kDoor[] = {{5.5, 1.5}, {9.5, 3.0}, {9.5, 15.5}, {5.5, 14.5}};
constexpr Colour kDoorLine{120, 80, 20};
constexpr Colour kDoorFill{200, 150, 60};

// Arrow out to the left: three strokes from its tip, with round ends.
constexpr Point kArrowTip{1.0, 8.0};
constexpr Point kArrowEnds[] = {{5.0, 8.0}, {3.0, 6.0}, {3.0, 10.0}};
constexpr double kArrowWidth = 1.6;
constexpr Colour kArrowLine{0, 128, 0};

}  // namespace tabulix::close_picture
