// The generator's pictures: pixel-art sprites and tiles, procedural scenes, screens with text, effects.
// Each picture of the asset list is made by name; unknown names give an empty canvas.
#pragma once
#include "canvas.h"

#include <string>

// Sprites and tiles (sprites.cpp).
Canvas drawCatSheet();
Canvas drawItemSheet();
Canvas drawGoalSheet();
Canvas drawGem(int kind); // 0 clear-point gem, 1 bonus gem, 2 white flash
Canvas drawCoinSheet();
Canvas drawSwitchBlock();
Canvas drawSpikes();
Canvas drawBumpedBlock();
Canvas drawRevealedBlock();
Canvas drawWallTile(int look);
Canvas drawEndingWall();

// Scenes (scenes.cpp): a stage background by its suffix ("0".."6", "7a", "7b", "8a", "8b", "8c", "9").
Canvas drawBackground(const std::string& which);
Canvas drawTunnelTexture(int which); // 1 side wall, 2 and 3 floors (additive)
Canvas drawThumbnail(int set);       // 0..19; -1 the locked one

// Screens with text and effects (screens.cpp).
Canvas drawTitleScreen();
Canvas drawTutorial(int page); // 1..3
Canvas drawBanner(const std::string& text, int width, int height);
Canvas drawStaffTitle(int n); // 1..5
Canvas drawStaffLine(int n);  // 1..8
Canvas drawEndLogo();
Canvas drawClosingCredit();
Canvas drawMagicRing();
Canvas drawRingGuide(int n);   // 1 turn, 2 flip
Canvas drawChargeGuide(int n); // 1 dash, 2 high jump
Canvas drawChargeAnimation();

// The picture of an asset-list name; known is false for a name no drawing belongs to.
Canvas makeImage(const std::string& name, bool& known);
