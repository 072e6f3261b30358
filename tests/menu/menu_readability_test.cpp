// Every text the menu pages write over the title picture (and the how-to-play pictures) must stay
// readable: against the brightest tenth of the ground behind it the text keeps a contrast of 3:1
// (1.8:1 for the rows that are dim on purpose), and that ground is calm.
//
// Each page is drawn three times by the real menu: over the built pictures, over all-black and over
// all-white pictures. Where the black and the white drawing agree, the page itself covers the
// picture (texts, bands, boxes); where they differ the picture shows through, and by how much tells
// the page's own blends. So the test finds each text's box in the drawing and the ground behind it
// without knowing the fonts, and holds a text to nearly what a black picture would give where the
// page's own band already limits it.
#include "menu_support.h"
#include "stage/catalogue.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double NormalContrast = 3.0, DimContrast = 1.8;
// The picture may add this much to the luminance spread (tenth to ninth decile) behind a text.
constexpr double CalmSpread = 0.06;

struct TextBox {
    int x, y;
    uint32_t colour;
    bool dim = false;
    int size = 16;
};

struct Scene {
    std::string name;
    std::function<void(TitleMenu&, SaveData&)> setUp;
    std::vector<TextBox> texts;
};

constexpr uint32_t White = 0xffffff, Yellow = 0xffff00, Grey = 0x646464, DimYellow = 0xb4b400,
                   ReplayBlue = 0x6464ff, Pink = 0xff8080;

double channel(int v) {
    double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(uint32_t rgb) {
    return 0.2126 * channel(int(rgb >> 16 & 255)) + 0.7152 * channel(int(rgb >> 8 & 255)) +
           0.0722 * channel(int(rgb & 255));
}

double contrast(double light, double dark) {
    return (std::max(light, dark) + 0.05) / (std::min(light, dark) + 0.05);
}

using Screen = std::vector<uint32_t>;

Screen grab() {
    Screen s(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            s[size_t(y) * 640 + size_t(x)] = screenPixel(x, y);
    return s;
}

// How much of the picture shows at each pixel, 0 (covered by the page) to 1.
std::vector<double> visibility(const Screen& black, const Screen& white) {
    std::vector<double> v(black.size());
    for (size_t i = 0; i < v.size(); ++i) {
        int d = 0;
        for (int shift : {16, 8, 0})
            d = std::max(d, int(white[i] >> shift & 255) - int(black[i] >> shift & 255));
        v[i] = d / 255.0;
    }
    return v;
}

struct Ground {
    bool found = false;   // the page drew ink at the text's place
    bool visible = false; // some of the picture shows behind it
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double brightTenth = 0, spread = 0;
};

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[size_t(p * double(v.size() - 1))];
}

// The box of the text starting at (x, y), and the luminance of `shot` on the picture behind it.
Ground groundOf(const TextBox& t, const std::vector<double>& shows, const Screen& shot) {
    Ground g;
    int top = std::max(0, t.y - 2), bottom = std::min(479, t.y + t.size * 3 / 2 + 2);
    // How much of the picture shows in each column around the text, away from its ink.
    std::vector<double> open(640, 0.0);
    for (int x = 0; x < 640; ++x)
        for (int y = top; y <= bottom; ++y)
            open[size_t(x)] = std::max(open[size_t(x)], shows[size_t(y) * 640 + size_t(x)]);
    auto covered = [&](int x, int y, double share) {
        return shows[size_t(y) * 640 + size_t(x)] < share * open[size_t(x)];
    };
    // Columns from the text's left edge on, until a gap wider than a full-width space. Where the
    // page covers the picture wholly (its bands and boxes) no ink can be told apart.
    int last = -1;
    for (int x = std::max(0, t.x - 4); x < 640; ++x) {
        if (last < 0 && x > t.x + 20) break;
        if (last >= 0 && x - last > 20) break;
        if (open[size_t(x)] < 0.05) continue;
        for (int y = top; y <= bottom; ++y)
            if (covered(x, y, 0.6)) {
                if (last < 0) g.x1 = x;
                last = x;
                break;
            }
    }
    if (last < 0) {
        // Nothing of the picture near: the text stands on the page's own band or box.
        g.found = open[size_t(std::min(639, t.x + 4))] < 0.05;
        return g;
    }
    g.found = true;
    g.x2 = last;
    g.y1 = bottom;
    g.y2 = top;
    for (int y = top; y <= bottom; ++y)
        for (int x = g.x1; x <= g.x2; ++x)
            if (open[size_t(x)] >= 0.05 && covered(x, y, 0.6))
                g.y1 = std::min(g.y1, y), g.y2 = std::max(g.y2, y);
    std::vector<double> lum;
    for (int y = std::max(0, g.y1 - 2); y <= std::min(479, g.y2 + 2); ++y)
        for (int x = std::max(1, g.x1 - 2); x <= std::min(638, g.x2 + 2); ++x) {
            if (open[size_t(x)] < 0.05) continue;
            bool nearInk = false;
            for (int dy = -1; dy <= 1 && !nearInk; ++dy)
                for (int dx = -1; dx <= 1 && !nearInk; ++dx) {
                    int yy = y + dy;
                    if (yy >= 0 && yy < 480 && covered(x + dx, yy, 0.9)) nearInk = true;
                }
            if (!nearInk) lum.push_back(luminance(shot[size_t(y) * 640 + size_t(x)]));
        }
    if (lum.size() < 20) return g;
    g.visible = true;
    g.brightTenth = percentile(lum, 0.9);
    g.spread = g.brightTenth - percentile(lum, 0.1);
    return g;
}

void clearEverything(SaveData& s, bool records) {
    for (int i = 1; i < 10; ++i)
        s.setCleared[i] = 1;
    for (int i = 0; i < 200; ++i) {
        s.stageCleared[i] = 1;
        // Long records show the widest time texts.
        s.stageRecord[i] = records ? 1234567 + 1000 * i : NoRecord;
    }
}

void onPage(TitleMenu& m, MenuPage page, int group, int cursor) {
    m.page = page;
    recountMenu(m);
    m.group = group;
    m.cursor = cursor;
    m.frameCounter = 0;
    m.slideCounter = 5;
    m.listTop = 0;
    m.padCaptureActive = m.keyCaptureActive = 0;
    m.replayMode = 0;
    if (page == MenuPage::TimeAttackList) m.entryCount = entryCountOf(group);
    if (page == MenuPage::Options) m.optionRows = optionRowsOf(m, group);
}

std::vector<Scene> scenes() {
    std::vector<Scene> out;
    const TextBox header{10, 5, White};

    out.push_back({"title",
                   [](TitleMenu& m, SaveData&) { onPage(m, MenuPage::Title, 0, 0); },
                   {{10, 120, Yellow}, {20, 200, White}, {20, 280, White}, {20, 360, White}}});
    out.push_back({"title after a complete clear",
                   [](TitleMenu& m, SaveData& s) {
                       clearEverything(s, true);
                       s.perfectClear = 1;
                       onPage(m, MenuPage::Title, 0, 3);
                   },
                   {{20, 120, White}, {10, 360, Yellow}, {230, 375, Pink}, {230, 430, Pink}}});

    for (int set = 1; set <= 9; ++set)
        out.push_back({"set selection, set " + std::to_string(set),
                       [set](TitleMenu& m, SaveData& s) {
                           clearEverything(s, true);
                           s.setBestPoints[set] = maxPointsOf(set);
                           m.controllerKind = 2;
                           onPage(m, MenuPage::SetSelect, set, 0);
                           m.slideCounter = 10;
                       },
                       {header,
                        {220, 170, White},
                        {220, 320, Yellow},
                        {240, 345, White},
                        {20, 420, Yellow},
                        {230, 450, Pink}}});
    out.push_back({"set selection, set 8 with more than fifteen points",
                   [](TitleMenu& m, SaveData& s) {
                       clearEverything(s, true);
                       s.setBestPoints[8] = 22;
                       onPage(m, MenuPage::SetSelect, 8, 0);
                       m.slideCounter = 10;
                   },
                   {{540, 430, Yellow}}});

    auto listRows = [](int entries, uint32_t selected, uint32_t other, bool times, bool dim) {
        std::vector<TextBox> rows;
        for (int i = 0; i < std::min(10, entries); ++i) {
            int x = i == 0 ? 40 : 50, y = 130 + 30 * i;
            uint32_t c = i == 0 ? selected : other;
            rows.push_back({x - 15, y, c, dim});
            rows.push_back({x + 70, y, c, dim});
            if (times) rows.push_back({340, y, c, dim});
        }
        return rows;
    };
    for (int set = 1; set <= 9; ++set) {
        std::vector<TextBox> texts = listRows(entryCountOf(set), Yellow, White, true, false);
        texts.push_back(header);
        texts.push_back({220, 42, Yellow});
        texts.push_back({370, 430, White});
        out.push_back({"time attack list, set " + std::to_string(set),
                       [set](TitleMenu& m, SaveData& s) {
                           clearEverything(s, true);
                           onPage(m, MenuPage::TimeAttackList, set, 0);
                       },
                       texts});
    }
    out.push_back({"time attack list, locked",
                   [](TitleMenu& m, SaveData&) { onPage(m, MenuPage::TimeAttackList, 1, 0); },
                   listRows(entryCountOf(1), DimYellow, Grey, false, true)});
    {
        std::vector<TextBox> texts = listRows(entryCountOf(2), Yellow, ReplayBlue, true, false);
        texts.push_back({320, 5, ReplayBlue});
        out.push_back({"time attack list, replays",
                       [](TitleMenu& m, SaveData& s) {
                           clearEverything(s, true);
                           fs::create_directories("replay");
                           for (int stage = 15; stage < 35; ++stage)
                               writeTextFile("replay/replay" + std::to_string(stage) + ".dat", "x");
                           onPage(m, MenuPage::TimeAttackList, 2, 0);
                           m.replayMode = 1;
                       },
                       texts});
        out.push_back({"time attack list, no replays",
                       [](TitleMenu& m, SaveData& s) {
                           clearEverything(s, true);
                           onPage(m, MenuPage::TimeAttackList, 3, 0);
                           m.replayMode = 1;
                       },
                       listRows(entryCountOf(3), DimYellow, Grey, true, true)});
    }

    auto optionRows = [](int count, bool values, int valueX, uint32_t rowColour, bool dim) {
        std::vector<TextBox> rows{{40, 62, Yellow}};
        for (int i = 1; i < count; ++i) {
            rows.push_back({50, 142 + 30 * i, rowColour, dim});
            if (values && i >= 2) rows.push_back({valueX, 142 + 30 * i, rowColour, dim});
        }
        return rows;
    };
    out.push_back({"options, joypad",
                   [](TitleMenu& m, SaveData&) {
                       m.controllerKind = 1;
                       onPage(m, MenuPage::Options, 0, 0);
                   },
                   [&] {
                       auto r = optionRows(5, true, 200, White, false);
                       r.push_back(header);
                       return r;
                   }()});
    out.push_back({"options, keyboard",
                   [](TitleMenu& m, SaveData&) {
                       m.controllerKind = 1;
                       onPage(m, MenuPage::Options, 1, 0);
                   },
                   optionRows(9, true, 200, White, false)});
    for (int row : {2, 8}) {
        // While a key is captured the other rows go grey and the selected row asks for the key.
        std::vector<TextBox> texts;
        for (int i = 1; i < 9; ++i) {
            bool selected = i == row;
            int x = selected ? 40 : 50;
            texts.push_back({x, 142 + 30 * i, selected ? Yellow : Grey, !selected});
            if (i >= 2) texts.push_back({200, 142 + 30 * i, selected ? Yellow : Grey, !selected});
        }
        out.push_back({"options, key capture on row " + std::to_string(row),
                       [row](TitleMenu& m, SaveData&) {
                           m.controllerKind = 1;
                           onPage(m, MenuPage::Options, 1, row);
                           m.keyCaptureActive = 1;
                       },
                       texts});
    }
    out.push_back({"options, pad capture",
                   [](TitleMenu& m, SaveData&) {
                       m.controllerKind = 1;
                       onPage(m, MenuPage::Options, 0, 4);
                       m.padCaptureActive = 1;
                   },
                   {{40, 262, Yellow}, {200, 262, Yellow}, {50, 202, Grey, true}, {200, 232, Grey, true}}});
    for (int setting = 0; setting < 2; ++setting)
        out.push_back({"options, other settings " + std::to_string(setting),
                       [setting](TitleMenu& m, SaveData& s) {
                           clearEverything(s, true);
                           s.perfectClear = 1;
                           s.frameSkip = setting ? 2 : 0;
                           s.effectReduction = setting;
                           m.controllerKind = 1;
                           onPage(m, MenuPage::Options, 2, 0);
                       },
                       [setting] {
                           std::vector<TextBox> r{{40, 62, Yellow}};
                           for (int i = 1; i < 7; ++i)
                               r.push_back({50, 142 + 30 * i, White});
                           // "Off" values are grey, yet they are settings to read, not locked rows.
                           r.push_back({300, 172, setting ? White : Grey});
                           r.push_back({300, 232, setting ? White : Grey});
                           return r;
                       }()});

    {
        std::vector<TextBox> texts{header, {40, 62, Yellow}};
        for (int i = 1; i <= 11; ++i)
            texts.push_back({50, 142 + 25 * i, White});
        out.push_back({"sound test",
                       [](TitleMenu& m, SaveData&) {
                           onPage(m, MenuPage::SoundTest, 2, 0);
                           m.soundTestRows = 12;
                       },
                       texts});
    }

    for (int picture = 0; picture < 3; ++picture)
        out.push_back({"how to play " + std::to_string(picture + 1),
                       [picture](TitleMenu& m, SaveData&) {
                           onPage(m, MenuPage::HowToPlay, 0, 0);
                           m.frameCounter = 600 * picture;
                       },
                       {header, {180, 420, Yellow, false, 30}}});
    return out;
}

struct MenuReadability : MenuApp {
    void writeAssets() override {
        fs::create_directories("tpabj");
        for (const auto& e : fs::directory_iterator(buildDir() + "/tpabj")) {
            std::string ext = e.path().extension().string();
            if (ext == ".png" || ext == ".stg")
                fs::copy_file(e.path(), fs::path("tpabj") / e.path().filename());
        }
    }
    // The pictures the pages draw under their texts.
    static std::vector<std::string> pictures() {
        return {"tpabj/title.png", "tpabj/tutolial1.png", "tpabj/tutolial2.png", "tpabj/tutolial3.png"};
    }
    void paintPictures(uint32_t rgb) {
        for (const std::string& p : pictures())
            writeBmp(p, 640, 480, rgb);
        loadMenuAssets(menu());
    }
    std::vector<Screen> drawAll(const std::vector<Scene>& list) {
        std::vector<Screen> shots;
        SaveData kept = save();
        for (const Scene& s : list) {
            save() = kept;
            s.setUp(menu(), save());
            drawNow();
            shots.push_back(grab());
        }
        save() = kept;
        return shots;
    }
};

TEST_F(MenuReadability, EveryTextStandsOnCalmDarkEnoughGround) {
    std::vector<Scene> list = scenes();
    std::vector<Screen> real = drawAll(list);
    paintPictures(0x000000);
    std::vector<Screen> black = drawAll(list);
    paintPictures(0xffffff);
    std::vector<Screen> white = drawAll(list);

    for (size_t i = 0; i < list.size(); ++i) {
        std::vector<double> shows = visibility(black[i], white[i]);
        for (const TextBox& t : list[i].texts) {
            Ground g = groundOf(t, shows, real[i]);
            SCOPED_TRACE(list[i].name + ", text at (" + std::to_string(t.x) + ", " + std::to_string(t.y) +
                         ")");
            EXPECT_TRUE(g.found) << "the page drew nothing there";
            if (!g.visible) continue; // the page's own band or box covers the picture there
            Ground best = groundOf(t, shows, black[i]);
            double text = luminance(t.colour);
            // Where the page's own band caps the contrast, the picture may cost a twentieth of it.
            double want =
                std::min(t.dim ? DimContrast : NormalContrast, 0.95 * contrast(text, best.brightTenth));
            EXPECT_GE(contrast(text, g.brightTenth), want)
                << "box (" << g.x1 << ", " << g.y1 << ")-(" << g.x2 << ", " << g.y2 << "), brightest tenth "
                << g.brightTenth;
            EXPECT_LE(g.spread, best.spread + CalmSpread)
                << "box (" << g.x1 << ", " << g.y1 << ")-(" << g.x2 << ", " << g.y2 << ")";
        }
    }
}

} // namespace
