// The pages of the title menu; the music table also picks a track by the page.
#pragma once
#include <cstdint>

// Each page follows its intro (an even number), which slides it in.
enum class MenuPage : uint32_t {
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

// The page's number, as the headless runner's dump prints it.
constexpr uint32_t pageIndex(MenuPage page) {
    return uint32_t(page);
}

constexpr bool isIntroPage(MenuPage page) {
    return pageIndex(page) % 2 == 0;
}

// The page an intro slides in.
constexpr MenuPage pageAfterIntro(MenuPage intro) {
    return MenuPage(pageIndex(intro) + 1);
}
