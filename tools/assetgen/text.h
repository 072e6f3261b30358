// Text in the generated pictures: the Japanese face found through fontconfig, set with SDL_ttf.
#pragma once
#include "canvas.h"

#include <string>

// Finds the regular and bold Japanese faces and starts SDL_ttf. False with a message when none is found.
bool startFonts(std::string& error);
void stopFonts();

struct TextStyle {
    int size = 16;
    bool bold = false;
    Rgba color{255, 255, 255, 255};
    Rgba edge{0, 0, 0, 0}; // no edge when transparent
    int edgeWidth = 0;
    Rgba gradientBottom{0, 0, 0, 0}; // fill fades from color (top of the ink) to this when opaque
};

// Size of the text's ink box (without edge) and its offset inside the rendered line.
struct TextBox {
    int width = 0, height = 0, inkLeft = 0, inkTop = 0;
};
TextBox measureText(const std::string& utf8, const TextStyle& style);
int textAdvance(const std::string& utf8, const TextStyle& style); // pen advance of the line

// Draws a line with its line box's top-left at (x, y).
void drawText(Canvas& canvas, int x, int y, const std::string& utf8, const TextStyle& style);
void drawTextCentred(Canvas& canvas, int centreX, int y, const std::string& utf8, const TextStyle& style);
// Draws the text with its ink box centred on (cx, cy).
void drawTextInkCentred(Canvas& canvas, int cx, int cy, const std::string& utf8, const TextStyle& style);
// The largest size (at most maxSize) whose ink box with edges fits w x h.
int fitTextSize(const std::string& utf8, TextStyle style, int w, int h, int maxSize);
