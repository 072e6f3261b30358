// The numbered music table shared by the sound test and the start of a play session.
#pragma once
#include "menu/menu_page.h"

// Starts track `number` (0..11) looping; the file of 2 and 9 depends on the menu page. Other numbers
// leave the current music playing.
void playMusicNumber(int number, MenuPage page);
// The file of a track, or nullptr for numbers outside 0..11.
const char* musicFileOf(int number, MenuPage page);
