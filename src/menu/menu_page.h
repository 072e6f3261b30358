// The pages of the title menu; the music table also picks a track by the page.
#pragma once
#include <cstdint>

enum MenuPage : uint32_t {
    TitleIntro = 0,
    Title = 1,
    SetSelectIntro = 2,
    SetSelect = 3,
    TimeAttackIntro = 4,
    TimeAttackList = 5,
    SoundTestIntro = 6,
    SoundTest = 7,
    HowToPlayIntro = 8,
    HowToPlay = 9,
    OptionsIntro = 10,
    Options = 11,
};
