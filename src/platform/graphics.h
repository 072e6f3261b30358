// Window, back buffer and drawing: what the game needs from a game library, over SDL2.
// Handles are 32-bit ints, 0 = none; every call on handle 0 or a failed handle does nothing.
#pragma once
#include <cstdint>

constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 480;

// Before startLibrary.
void setWindowTitle(const char* utf8Title);
void setWindowIconResource(int resourceId); // 107 is the game's icon; drawn by the platform
void chooseWindowMode(bool windowed);       // full screen is the desktop mode, letterboxed

// Opens the window, renderer and the 640 x 480 back buffer. False when the library cannot start.
bool startLibrary();
void shutdownLibrary();
bool libraryStarted();
// Frames the flips have drawn since the start. A flip whose frame repeats the last one shown (a
// clear and the same draws of unchanged pictures, with no repaint of the window due) leaves the
// renderer alone: the back buffer and the window keep that picture. For tests and benchmarks.
long drawnFrames();
// Switches window / full screen while running (the options page does this live).
void changeWindowMode(bool windowed);
// Where the 640 x 480 picture lands in a window or screen of the given pixel size, with the 4:3
// shape kept and black bars around it. Pixel art stays crisp: the picture is first enlarged by the
// largest whole factor with nearest filtering, and only the step from there to the final size, if
// any, is smoothed (a window smaller than 640 x 480 is only smoothed down).
struct ScreenFit {
    int x, y, w, h;  // the picture's place in the output
    int wholeFactor; // 1 or more: the nearest-filtered enlargement
    bool smoothRest; // w x h is not wholeFactor times 640 x 480: that last step is smoothed
};
ScreenFit fitScreen(int outputWidth, int outputHeight);
// Handles window events. False once the window has been closed.
bool pumpMessages();

// Frame.
void clearScreen();
void flipScreen(); // scales the back buffer into the window and presents; never waits for vsync
// Waits until the renderer has really drawn everything asked of it so far. Headless, nothing is
// presented, so a flip does not wait; benchmarks call this to count a frame's whole drawing.
void finishDrawing();

// Colours are 0x00RRGGBB.
inline uint32_t makeColor(int r, int g, int b) {
    return (uint32_t(r & 255) << 16) | (uint32_t(g & 255) << 8) | uint32_t(b & 255);
}

// Images. Cells of a grid share one texture; deleting any handle of a grid deletes only that cell.
int loadImage(const char* assetPath);
// Cuts an image into `count` cells of cellW x cellH, `across` per row, numbered row by row.
// Writes count handles into out (0 on failure). Returns true when the image loaded.
bool loadImageCells(const char* assetPath, int count, int across, int down, int cellW, int cellH, int* out);
void deleteImage(int image);
// Deletes the image and empties the handle.
inline void releaseImage(int32_t& image) {
    deleteImage(image);
    image = 0;
}
bool imageSize(int image, int* width, int* height);
// Off-screen image without alpha, a drawable target for screen capture.
int makeScreenImage(int width, int height);
// Copies the rectangle (x1, y1)-(x2, y2) of the back buffer into the image's top-left corner.
void captureScreen(int x1, int y1, int x2, int y2, int image);

// Drawing. `transparent` draws with the image's alpha; otherwise the image is drawn opaque.
void drawImage(int x, int y, int image, bool transparent);
// Centred at (cx, cy), scaled, turned by `angle` radians (positive = clockwise), optionally mirrored.
void drawImageRotated(float cx, float cy, double scale, double angle, int image, bool transparent,
                      bool mirrored);
// Stretched over the rectangle (x1, y1)-(x2, y2).
void drawImageStretched(int x1, int y1, int x2, int y2, int image, bool transparent);
// The rectangle (x1, y1)-(x2, y2): x2 and y2 are exclusive, as in the game's drawing calls.
void drawBox(int x1, int y1, int x2, int y2, uint32_t color, bool filled);
void drawLine(int x1, int y1, int x2, int y2, uint32_t color);
void drawPixel(int x, int y, uint32_t color);

enum class BlendMode { None, Alpha, Add };
// Strength 0..255 (values outside are clamped) for alpha and additive blending.
void setBlendMode(BlendMode mode, int strength);
// Colour modulation of everything drawn, 0..255 per channel (255 = unchanged).
void setDrawBrightness(int r, int g, int b);
void setBilinearFiltering(bool bilinear);

// One vertex of a textured triangle in the default 3D view: the eye at (320, 240, -415.69) looking
// along +z, 60 degree vertical field of view, +y up, z = 0 at one pixel per unit.
struct Vertex3D {
    float x, y, z;
    uint8_t r, g, b, a;
    float u, v;
};
// Draws count / 3 triangles with the image (u, v in 0..1 of the whole image).
void drawTriangles3D(const Vertex3D* vertices, int count, int image, bool transparent);

// Text, UTF-8. Font type: bit 1 anti-aliased, bit 0 a 1-pixel edge in the edge colour.
void setDefaultFontSize(int size);
void setDefaultFontType(int type);
int defaultFontSize();
void drawText(int x, int y, const char* utf8, uint32_t color, uint32_t edgeColor = 0);
int createFont(int size, int type);
void deleteFont(int font);
inline void releaseFont(int32_t& font) {
    deleteFont(font);
    font = 0;
}
void drawTextWithFont(int x, int y, const char* utf8, uint32_t color, int font, uint32_t edgeColor = 0);

// The on-screen debug line: shown over the screen and printed to stderr.
void debugLine(const char* utf8);

// Images, sounds and texts are kept for reuse after they are deleted or drawn, within a bounded
// budget; loading a file that is kept (byte for byte the same) costs no decoding. This drops what is
// kept and not in use, so that the next loads and texts are made afresh (benchmarks of first loads).
void dropAssetCaches();

// Reading the back buffer (tests and the headless runner).
// Copies the whole 640 x 480 back buffer as 0xAARRGGBB pixels, row by row.
bool readScreen(uint32_t* pixels640x480);
// Writes the back buffer as drawn last (before the last flip) to a PNG file.
bool saveScreenPng(const char* path);
// Which renderer drew: "opengl", "opengles2", "software", ... (empty before start).
const char* rendererName();
