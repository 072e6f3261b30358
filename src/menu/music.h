// The numbered music table shared by the sound test and the start of a play session.
#pragma once
#include <cstdint>

// Starts track `number` (0..11) looping; the file of 2 and 9 depends on the menu page. Other numbers
// leave the current music playing.
void playMusicNumber(int number, uint32_t page);
// The file of a track, or nullptr for numbers outside 0..11.
const char* musicFileOf(int number, uint32_t page);
