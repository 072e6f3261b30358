#include "menu_support.h"

#include "platform/archive.h"
#include "platform/graphics.h"
#include "platform/headless.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

void put16(std::string& s, uint32_t v) {
    s.push_back(char(v & 255));
    s.push_back(char((v >> 8) & 255));
}
void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

std::vector<uint32_t> lastScreen(640 * 480);

} // namespace

void writeBmp(const std::string& path, int width, int height, uint32_t rgb) {
    writeBmp(path, width, height, [rgb](int, int) { return rgb; });
}

void writeBmp(const std::string& path, int width, int height,
              const std::function<uint32_t(int, int)>& rgbAt) {
    int stride = (width * 3 + 3) / 4 * 4;
    std::string s = "BM";
    put32(s, uint32_t(54 + stride * height));
    put32(s, 0);
    put32(s, 54);
    put32(s, 40);
    put32(s, uint32_t(width));
    put32(s, uint32_t(height));
    put16(s, 1);
    put16(s, 24);
    put32(s, 0);
    put32(s, uint32_t(stride * height));
    put32(s, 2835);
    put32(s, 2835);
    put32(s, 0);
    put32(s, 0);
    for (int row = 0; row < height; ++row) {
        int y = height - 1 - row; // bottom-up
        for (int x = 0; x < width; ++x) {
            uint32_t rgb = rgbAt(x, y);
            s.push_back(char(rgb & 255));
            s.push_back(char((rgb >> 8) & 255));
            s.push_back(char((rgb >> 16) & 255));
        }
        s.append(size_t(stride - width * 3), '\0');
    }
    writeTextFile(path, s);
}

void writeWav(const std::string& path) {
    const int rate = 22050, samples = rate;
    std::string s = "RIFF";
    put32(s, uint32_t(36 + samples * 2));
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);
    put16(s, 1);
    put32(s, rate);
    put32(s, rate * 2);
    put16(s, 2);
    put16(s, 16);
    s += "data";
    put32(s, uint32_t(samples * 2));
    for (int i = 0; i < samples; ++i)
        put16(s, uint16_t(int16_t((i / 50) % 2 ? 8000 : -8000)));
    writeTextFile(path, s);
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

uint32_t screenPixel(int x, int y) {
    return lastScreen[size_t(y) * 640 + size_t(x)] & 0xffffff;
}

void MenuApp::SetUp() {
    writeAssets();
    HeadlessAppOptions options;
    options.looseFiles = true; // the assets of this test's folder
    app = startHeadlessApp(options);
    ASSERT_FALSE(app->initFailed);
}

void MenuApp::TearDown() {
    stopHeadlessApp(app);
}

void MenuApp::frames(int n) {
    runFrames(*app, n);
}

void MenuApp::tap(std::initializer_list<int> keys, int holdFrames) {
    for (int k : keys)
        headlessSetKey(k, true);
    frames(holdFrames);
    for (int k : keys)
        headlessSetKey(k, false);
    frames(1);
}

bool MenuApp::runUntilPage(MenuPage page, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (app->state == AppState::Menu && app->menu->page == page) return true;
        runFrame(*app);
    }
    return app->state == AppState::Menu && app->menu->page == page;
}

void MenuApp::enterPage(MenuPage page, int group, int cursor) {
    TitleMenu& m = menu();
    m.page = page;
    recountMenu(m);
    m.group = group;
    m.cursor = cursor;
    m.frameCounter = 0;
    m.slideCounter = 0;
    m.listTop = 0;
    if (page == MenuPage::TimeAttackList || page == MenuPage::TimeAttackIntro)
        m.entryCount = entryCountOf(group);
    if (page == MenuPage::Options || page == MenuPage::OptionsIntro) m.optionRows = optionRowsOf(m, group);
}

void MenuApp::drawNow() {
    clearScreen();
    drawMenu(menu());
    readScreen(lastScreen.data());
}
