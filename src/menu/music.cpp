/*
 * Maps a track number and the current menu page to a file name and hands that to the audio layer.
 */
#include "menu/music.h"

#include "platform/audio.h"

const char* musicFileOf(int number, MenuPage page) {
    static const char* const files[12] = {
        "tpabj\\09_velmor-wma.mp3",  "tpabj\\09_velmor-wma.mp3", "tpabj\\game2.mp3",
        "tpabj\\Hero_In_Forest.mp3", "tpabj\\ruridas_24.mp3",    "tpabj\\pride.mp3",
        "tpabj\\20_velmor-wma.mp3",  "tpabj\\aurora.mp3",        "tpabj\\merospi_god.mp3",
        "tpabj\\bravior.mp3",        "tpabj\\05_velmor-wma.mp3", "tpabj\\05.mp3",
    };
    // The bounds match the 12 entries of files; playMusicNumber takes the nullptr as nothing to
    // play.
    if (number < 0 || number > 11) return nullptr;
    // The bonus run from the options and the set-9 time attack play the light track instead.
    if (number == 2 && page == MenuPage::Options) return files[0];
    // Number 9 on the time attack list gives files[0], on other pages files[9].
    if (number == 9 && page == MenuPage::TimeAttackList) return files[0];
    return files[number];
}

void playMusicNumber(int number, MenuPage page) {
    const char* file = musicFileOf(number, page);
    if (file) playMusic(file);
}
