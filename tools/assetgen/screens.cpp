// Screens with text (title, how to play, banners, staff roll) and the additive effect pictures.
#include "art.h"
#include "text.h"

#include <algorithm>
#include <cmath>

namespace {
void roundRect(Canvas& c, double x, double y, double w, double h, double r, Rgba colour) {
    fillRoundRect(c, x, y, w, h, r, colour);
}

// The cat cell of the sheet, scaled up.
Canvas catCell(int cell) {
    // Cells are counted row by row, three to a row: cell 6 is column 0, row 2 and starts at (0,
    // 38). The result keeps the size of 18 x 19; the enlarging is done by callers through
    // blitScaled.
    Canvas sheet = drawCatSheet();
    Canvas out = makeCanvas(18, 19);
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 18; ++x)
            putPixel(out, x, y, pixelAt(sheet, (cell % 3) * 18 + x, (cell / 3) * 19 + y));
    return out;
}

// Takes its rectangle in pixels, unlike catCell, which takes a cell number. It serves sheets whose
// cells differ in size, such as 24 x 32 for the goal and 32 x 32 for the items.
Canvas cellOf(const Canvas& sheet, int x, int y, int w, int h) {
    Canvas out = makeCanvas(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            putPixel(out, i, j, pixelAt(sheet, x + i, y + j));
    return out;
}

// Without the last two arguments the text has no edge. Fields not set here, such as
// gradientBottom, keep the defaults of TextStyle; callers that want a gradient set it on the
// result.
TextStyle style(int size, Rgba colour, bool bold = false, Rgba edge = {0, 0, 0, 0}, int edgeWidth = 0) {
    TextStyle s;
    s.size = size;
    s.color = colour;
    s.bold = bold;
    s.edge = edge;
    s.edgeWidth = edgeWidth;
    return s;
}

const Rgba white = rgb(255, 255, 255), ink = rgb(16, 18, 40), yellow = rgb(255, 240, 120);
} // namespace

// Every menu page draws this picture and writes over all of it but the top right, the right edge
// and the bottom: the name, the cat and the jewel live there, and the key legend in the bottom left
// corner, below the lowest rows of every page.
Canvas drawTitleScreen() {
    Canvas c = drawBackground("title");
    // The name, large, with a thick edge and a warm gradient, right of the longest header texts.
    TextStyle name = style(80, rgb(255, 252, 230), true, rgb(70, 30, 20), 5);
    name.gradientBottom = rgb(255, 170, 60);
    // The size of 80 given to style() is replaced here by one fitted to a box of 180 x 66. Centred
    // on (546, 72), that box covers x 456 to 636 and y 39 to 105, inside the area that titleNight
    // keeps for bright stars.
    name.size = fitTextSize("ころりん", name, 180, 66, 80);
    drawTextInkCentred(c, 546, 72, "ころりん", name);
    // The cat sits on the name's last letter.
    blitScaled(c, catCell(6), 598, 4, 2);
    // The jewel on the right edge, glowing, with its shine.
    for (int r = 28; r > 0; r -= 4)
        fillCircle(c, 614, 214, r, rgb(200, 230, 255, 14));
    // The glow beneath consists of seven faint discs with radii from 28 down to 4. They pile up,
    // so the middle is covered seven times and the rim once, which gives a soft falloff.
    blitScaled(c, drawGem(0), 590, 190, 2);
    // The shine goes over the jewel and starts 8 rows higher, which is 4 rows at double size. The
    // first how-to-play page uses the same offset of 4 at normal size.
    blitScaled(c, cellOf(drawGoalSheet(), 0, 96, 24, 32), 590, 182, 2);
    // The keys, for a player who has not seen the how-to-play pages yet.
    fillRoundRect(c, 4, 445, 222, 27, 5, rgb(26, 30, 64));
    // Being one pixel smaller on each side, the dark box leaves the lighter one below it visible
    // as a thin border.
    fillRoundRect(c, 5, 446, 220, 25, 4, rgb(12, 14, 36));
    TextStyle key = style(11, rgb(255, 236, 130), true), what = style(11, rgb(190, 200, 230));
    // x serves as a running pen: each part is drawn and then moves it by its measured width, so
    // key names and descriptions in different styles join into one line. Each width has to be
    // measured in the style that was drawn, and the gaps between parts come from spaces in the
    // texts themselves.
    auto legend = [&](int x, int y, std::initializer_list<std::pair<const char*, bool>> parts) {
        for (const auto& [text, isKey] : parts) {
            drawText(c, x, y, text, isKey ? key : what);
            x += textAdvance(text, isKey ? key : what);
        }
    };
    legend(10, 445, {{"決定 ", false}, {"Z / Enter", true}, {"　キャンセル ", false}, {"X", true}});
    legend(10, 457, {{"ポーズ ", false}, {"Esc", true}, {"　えらぶ ", false}, {"↑ ↓ ← →", true}});
    flattenOnto(c, rgb(0, 0, 0));
    return c;
}

namespace {
// Gives the three pages the same frame. Their contents are placed in absolute coordinates, so they
// depend on the panel, which covers x 16 to 624 and y 42 to 408.
Canvas tutorialBase(const std::string& heading) {
    Canvas c = makeCanvas(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            double n = fractalNoise(x / 120.0, y / 120.0, 151, 3);
            Rgba base = mixColor(rgb(24, 40, 90), rgb(40, 24, 70), y / 480.0);
            // The noise adds up to 40 percent of a lighter blue to the gradient, giving a cloudy
            // look without hiding the change from top to bottom.
            putPixel(c, x, y, mixColor(base, rgb(60, 80, 150), n * 0.4));
        }
    // The game's header band covers the top 33 lines; the page starts below it.
    roundRect(c, 16, 42, 608, 366, 12, rgb(255, 255, 255, 36));
    drawText(c, 34, 48, heading, style(26, yellow, true, ink, 2));
    fillRect(c, 34, 86, 572, 2, rgb(255, 240, 120, 160));
    return c;
}

// Three stacked boxes make the key look solid: a shadow 3 rows lower, the body, and a face that
// ends 6 rows above the body's lower edge and leaves its front visible. With the shadow a key
// takes 37 rows, which fits the spacing of 40 on the second page.
void keycap(Canvas& c, int x, int y, int w, const std::string& label, int size = 18) {
    roundRect(c, x, y + 3, w, 34, 6, rgb(20, 20, 30));
    roundRect(c, x, y, w, 34, 6, rgb(230, 232, 240));
    roundRect(c, x + 3, y + 2, w - 6, 26, 5, rgb(250, 250, 255));
    TextStyle s = style(size, rgb(30, 30, 40), true);
    // y + 15 is the middle of the face, which spans y + 2 to y + 28, not of the whole key.
    drawTextInkCentred(c, x + w / 2, y + 15, label, s);
}

// The pale spot towards the upper left makes the button look rounded. It goes on before the label,
// so that it does not wash out the letter.
void padButton(Canvas& c, double cx, double cy, double r, Rgba colour, const std::string& label) {
    fillCircle(c, cx, cy + 2, r, rgb(10, 10, 20));
    fillCircle(c, cx, cy, r, colour);
    fillCircle(c, cx - r * 0.3, cy - r * 0.3, r * 0.35, rgb(255, 255, 255, 90));
    // The letter grows with the button: a radius of 12 gives size 11, a radius of 8 gives 7.
    drawTextInkCentred(c, int(cx), int(cy), label, style(int(r * 0.95), white, true, ink, 1));
}
} // namespace

// Pages 1 and 2 have their own branches, and any other number ends in the third page. Each branch
// makes its own canvas and returns it; just the two text styles are shared.
Canvas drawTutorial(int page) {
    TextStyle body = style(17, white, false, ink, 1);
    TextStyle note = style(15, rgb(200, 220, 255), false, ink, 1);
    if (page == 1) {
        Canvas c = tutorialBase("あそびかた ①　ステージとクリアポイント");
        // A small stage: the cat on the left, a spike, the jewel on the right.
        Canvas wall = drawWallTile(1), spike = drawSpikes(), gem = drawGem(0);
        roundRect(c, 40, 100, 560, 120, 8, rgb(150, 200, 240));
        for (int x = 40; x < 600; x += 32)
            blit(c, wall, x, 188);
        blit(c, spike, 264, 156);
        blit(c, spike, 296, 156);
        // At double size the cat is 38 pixels tall, so row 150 puts its feet on row 188, where the
        // ground tiles start. The single 32-pixel wall tile stands on the same line from row 156.
        blitScaled(c, catCell(3), 90, 150, 2);
        blit(c, wall, 456, 156);
        blit(c, gem, 532, 160);
        blit(c, cellOf(drawGoalSheet(), 24, 96, 24, 32), 532, 156);
        // The dots trace a jump: x runs from 150 to 472, and the sine lifts the middle ones by up
        // to about 27 rows while the first and last stay at row 140.
        for (int i = 0; i < 8; ++i)
            fillCircle(c, 150 + i * 46, 140 - std::sin(i / 7.0 * M_PI) * 28, 3, yellow);
        drawText(c, 252, 118, "トゲに注意！", style(15, rgb(255, 90, 80), true, white, 2));
        drawText(c, 492, 118, "ゴール", style(15, rgb(40, 90, 200), true, white, 2));
        // The text lines below are offsets from this row, so the whole block can be moved here.
        int y = 232;
        drawText(c, 40, y, "ネコを動かして、ゴールのほうせきに たどりつこう。", body);
        drawText(c, 40, y + 28, "「残りタイム」が ボーダータイム。0 になる前にゴールすると", body);
        drawText(c, 40, y + 52, "クリアポイント", style(17, rgb(140, 210, 255), true, ink, 1));
        // Continues the sentence after the blue word at a fixed x. If that word or its size
        // changes, 172 has to be adjusted by hand, and so do the jewels that follow from x = 340.
        drawText(c, 172, y + 52, "が 1 つもらえます。", body);
        for (int i = 0; i < 4; ++i)
            blit(c, gem, 340 + i * 25, y + 50);
        // x = 440 carries on the spacing of 25 from the four jewels before it, the last of which
        // is at 415, so the different fifth one ends the same row.
        blit(c, drawGem(1), 440, y + 50);
        drawText(c, 40, y + 82, "セットの合計タイムもボーダー内なら、ボーナスで さらに +2。", body);
        drawText(c, 40, y + 110, "必要なポイントを集めると セットクリア！ 次のセットが遊べます。", body);
        drawText(c, 40, y + 142, "赤いほうせきは 必要数をこえたポイント。全部集めてパーフェクトをめざそう。",
                 note);
        return c;
    }
    if (page == 2) {
        Canvas c = tutorialBase("あそびかた ②　そうさ方法");
        TextStyle headingStyle = style(18, rgb(140, 210, 255), true, ink, 1);
        // The keyboard with the default keys, and the two fixed extra keys.
        drawText(c, 40, 94, "キーボード", headingStyle);
        keycap(c, 44, 122, 34, "←");
        keycap(c, 82, 122, 34, "→");
        drawText(c, 126, 128, "いどう", body);
        keycap(c, 44, 162, 34, "Z");
        drawText(c, 84, 168, "／", body);
        keycap(c, 104, 162, 62, "Enter", 14);
        drawText(c, 176, 168, "ジャンプ", body);
        keycap(c, 44, 202, 34, "X");
        drawText(c, 84, 208, "／", body);
        keycap(c, 104, 202, 62, "右Shift", 13);
        drawText(c, 176, 208, "アクション", body);
        keycap(c, 44, 242, 48, "Esc", 15);
        drawText(c, 102, 248, "ポーズ", body);
        keycap(c, 44, 282, 34, "↑");
        keycap(c, 82, 282, 34, "↓");
        drawText(c, 126, 288, "メニューでえらぶ", body);

        // Joypad 1 with its default buttons.
        drawText(c, 330, 94, "ジョイパッド", headingStyle);
        roundRect(c, 330, 124, 150, 78, 32, rgb(20, 20, 30));
        roundRect(c, 330, 120, 150, 78, 32, rgb(90, 96, 120));
        // Two bars crossing at the same centre, (365, 158), form the cross of the D-pad.
        fillRect(c, 350, 153, 30, 10, rgb(30, 30, 40));
        fillRect(c, 360, 143, 10, 30, rgb(30, 30, 40));
        roundRect(c, 392, 172, 26, 9, 4, rgb(30, 30, 40));
        drawTextInkCentred(c, 405, 190, "START", style(9, white, true));
        padButton(c, 440, 166, 12, rgb(220, 60, 60), "A");
        padButton(c, 460, 142, 12, rgb(240, 190, 40), "B");
        drawText(c, 492, 122, "十字キー：いどう", note);
        drawText(c, 492, 142, "A：ジャンプ", note);
        drawText(c, 492, 162, "B：アクション", note);
        drawText(c, 492, 182, "START：ポーズ", note);

        // The Wii Remote held sideways, D-pad on the left.
        drawText(c, 330, 208, "Wiiリモコン（横にもつ）", headingStyle);
        // All parts of the remote are placed relative to this corner, so it can be moved as a
        // whole; the two captions below it have fixed coordinates.
        double rx = 330, ry = 238;
        roundRect(c, rx, ry + 3, 270, 50, 18, rgb(10, 10, 20));
        roundRect(c, rx, ry, 270, 50, 18, rgb(245, 245, 250));
        fillRect(c, int(rx + 22), int(ry + 20), 28, 9, rgb(60, 60, 70));
        fillRect(c, int(rx + 31), int(ry + 11), 9, 28, rgb(60, 60, 70));
        padButton(c, rx + 82, ry + 25, 10, rgb(120, 120, 130), "A");
        padButton(c, rx + 124, ry + 25, 8, rgb(120, 120, 130), "−");
        padButton(c, rx + 150, ry + 25, 8, rgb(120, 120, 130), "+");
        padButton(c, rx + 204, ry + 25, 11, rgb(120, 120, 130), "1");
        padButton(c, rx + 238, ry + 25, 11, rgb(120, 120, 130), "2");
        drawText(c, 330, 294, "十字キー：いどう　2：ジャンプ　＋：ポーズ",
                 style(14, rgb(200, 220, 255), false, ink, 1));
        drawText(c, 330, 314, "1：アクション　B（うら側）：チャージ",
                 style(14, rgb(200, 220, 255), false, ink, 1));

        drawText(c, 40, 346, "メニューでは ジャンプ・ポーズで決定、アクションでキャンセル。", body);
        drawText(c, 40, 374, "キーとボタンの割り当ては「オプション」で変えられます。", note);
        return c;
    }
    Canvas c = tutorialBase("あそびかた ③　アイテムとWiiリモコン");
    Canvas items = drawItemSheet();
    // What each item does, for each controller: with the keyboard or joypad only the flip ring acts.
    TextStyle headingStyle = style(15, rgb(140, 210, 255), true, ink, 1);
    // `off` is the greyed style for table entries that say nothing happens; `cell` is for the ones
    // that do something and for the captions of the gestures.
    TextStyle cell = style(14, white, false, ink, 1), off = style(14, rgb(150, 160, 190), false, ink, 1);
    drawText(c, 200, 94, "キーボード・パッド", headingStyle);
    drawText(c, 390, 94, "Wiiリモコン", headingStyle);
    // These three arrays and the cells of the item sheet, 32 pixels apart, are read with the same
    // index. A new order has to be applied to all of them, and to the `i == 0` test that greys the
    // other rows.
    const char* names[4] = {"フリップリング", "ターンリング", "ジャンプチャージ", "ダッシュチャージ"};
    const char* pad[4] = {"アクション（X / B）", "なにも起きない", "なにも起きない", "なにも起きない"};
    const char* remote[4] = {"1 ＋ ひねる：上下反転", "1 ＋ かたむける：90 度回転",
                             "1 ＋ B ＋ 上にふる：ハイジャンプ", "1 ＋ B ＋ つき出す：ダッシュ"};
    for (int i = 0; i < 4; ++i) {
        // Rows start at 116, 154, 192 and 230. The small note after the loop is tied to the first
        // row by 116 + 22, and the closing rule lies at 266, under the last icon.
        int y = 116 + i * 38;
        fillRect(c, 34, y - 4, 572, 1, rgb(255, 255, 255, 50));
        blit(c, cellOf(items, i * 32, 0, 32, 32), 36, y);
        drawText(c, 72, y + 7, names[i], style(14, yellow, true, ink, 1));
        drawText(c, 200, y + 7, pad[i], i == 0 ? cell : off);
        drawText(c, 390, y + 7, remote[i], cell);
    }
    // The flip ring's switch magic: the switch blocks turn solid for a moment.
    drawText(c, 200, 116 + 22, "スイッチブロックが少しの間 出る", style(12, white, false, ink, 1));
    fillRect(c, 34, 266, 572, 1, rgb(255, 255, 255, 50));
    drawText(c, 40, 270, "リングは 持っているかぎり何度でも。チャージは 1 回つかうと なくなります。", note);
    // The gestures, drawn on a small sideways remote each.
    const char* gestures[4] = {"ひねる", "かたむける", "上にふる", "つき出す"};
    for (int i = 0; i < 4; ++i) {
        // Each remote is 84 wide with 60 between neighbours, which leaves room for arrows that
        // reach up to 20 pixels past its ends. The caption is centred on gx + 42, the middle of
        // the remote.
        double gx = 52 + i * 144, gy = 328;
        roundRect(c, gx, gy + 2, 84, 22, 8, rgb(10, 10, 20));
        roundRect(c, gx, gy, 84, 22, 8, rgb(245, 245, 250));
        fillRect(c, int(gx + 10), int(gy + 8), 12, 5, rgb(60, 60, 70));
        fillCircle(c, gx + 62, gy + 11, 4, rgb(120, 120, 130));
        fillCircle(c, gx + 74, gy + 11, 4, rgb(120, 120, 130));
        Rgba arrow = rgb(255, 220, 90);
        // The upper arrow points right and the lower one left, so together they read as a rolling
        // movement.
        if (i == 0) { // twist: the remote rolls about its length
            drawLine(c, gx + 20, gy - 8, gx + 64, gy - 8, 3, arrow);
            fillPolygon(c, {{gx + 64, gy - 14}, {gx + 74, gy - 8}, {gx + 64, gy - 2}}, arrow);
            drawLine(c, gx + 20, gy + 30, gx + 64, gy + 30, 3, arrow);
            fillPolygon(c, {{gx + 20, gy + 24}, {gx + 10, gy + 30}, {gx + 20, gy + 36}}, arrow);
        } else if (i == 1) { // tilt: one end up, the other down
            drawLine(c, gx - 8, gy + 14, gx - 8, gy + 2, 3, arrow);
            fillPolygon(c, {{gx - 14, gy + 4}, {gx - 8, gy - 4}, {gx - 2, gy + 4}}, arrow);
            drawLine(c, gx + 92, gy + 8, gx + 92, gy + 20, 3, arrow);
            fillPolygon(c, {{gx + 86, gy + 18}, {gx + 92, gy + 26}, {gx + 98, gy + 18}}, arrow);
        } else if (i == 2) { // jerk upwards
            drawLine(c, gx + 42, gy - 4, gx + 42, gy - 18, 3, arrow);
            fillPolygon(c, {{gx + 35, gy - 16}, {gx + 42, gy - 26}, {gx + 49, gy - 16}}, arrow);
        } else { // push along its length, either way
            drawLine(c, gx - 6, gy + 11, gx - 14, gy + 11, 3, arrow);
            fillPolygon(c, {{gx - 12, gy + 5}, {gx - 20, gy + 11}, {gx - 12, gy + 17}}, arrow);
            drawLine(c, gx + 90, gy + 11, gx + 98, gy + 11, 3, arrow);
            fillPolygon(c, {{gx + 96, gy + 5}, {gx + 104, gy + 11}, {gx + 96, gy + 17}}, arrow);
        }
        drawTextCentred(c, int(gx + 42), 362, gestures[i], cell);
    }
    drawText(c, 40, 384, "リモコンでは 1（と B）を押したまま動かします。2 でジャンプ。", note);
    return c;
}

// The wording picks the colours by exact comparison, so a text changed in makeImage's table has to
// be changed here too, or it falls back to the default palette, as "READY" does.
Canvas drawBanner(const std::string& text, int width, int height) {
    Canvas c = makeCanvas(width, height);
    Rgba top = rgb(255, 255, 235), bottom = rgb(255, 190, 40), edge = rgb(60, 24, 8);
    if (text == "GO!")
        bottom = rgb(255, 90, 40);
    else if (text == "CLEAR!!" || text == "SET CLEAR!!")
        bottom = rgb(80, 200, 255), edge = rgb(10, 30, 80);
    else if (text == "FAILURE" || text == "SET FAILED...")
        top = rgb(230, 230, 240), bottom = rgb(120, 110, 160), edge = rgb(30, 20, 40);
    else if (text == "TIME ATTACK")
        bottom = rgb(255, 120, 200), edge = rgb(60, 10, 40);
    else if (text == "NEW RECORD!!")
        bottom = rgb(255, 220, 60), edge = rgb(120, 20, 20);
    else if (text == "FINAL STAGE")
        bottom = rgb(255, 100, 80), edge = rgb(50, 10, 20);
    // Of the sizes in makeImage's table, the banners 100 high get the thicker edge of 5 and those
    // 64 high get 4.
    int edgeWidth = height >= 100 ? 5 : 4;
    TextStyle s = style(10, top, true, edge, edgeWidth);
    s.gradientBottom = bottom;
    // Replaces the size of 10 given above, which is just a starting value. The box is 8 narrower
    // and 6 lower than the picture, so the centred text has 4 pixels free at the sides and 3 above
    // and below.
    s.size = fitTextSize(text, s, width - 8, height - 6, height);
    drawTextInkCentred(c, width / 2, height / 2, text, s);
    return c;
}

// n counts from 1, hence titles[n - 1]; the caller must pass 1 to 5.
Canvas drawStaffTitle(int n) {
    const char* titles[5] = {"Program", "Graphics", "Sound", "Stage design", "Special thanks"};
    Canvas c = makeCanvas(240, 30);
    TextStyle s = style(22, rgb(255, 230, 140), true, rgb(30, 20, 10), 2);
    s.gradientBottom = rgb(255, 170, 80);
    drawTextInkCentred(c, 120, 15, titles[n - 1], s);
    return c;
}

// n runs from 1 to 8 and picks one credit line.
Canvas drawStaffLine(int n) {
    const char* lines[8] = {
        "ゲームプログラム：ころりん project",
        "SDL2　・　SDL_image　・　SDL_mixer　・　SDL_ttf",
        "libzip　・　libsodium　・　hidapi",
        "ドット絵・背景：ころりん project（自作ジェネレーター）",
        "フォント：Noto Sans CJK",
        "効果音・音楽：ころりん project　／　MP3 エンコード：LAME",
        "ステージデザイン：ころりん project",
        "そして遊んでくれた あなたへ。ありがとう！",
    };
    Canvas c = makeCanvas(600, 50);
    TextStyle s = style(24, white, false, rgb(10, 10, 30), 2);
    // The lines differ a lot in length, so each is fitted by itself to a box of 590 x 44; the 24
    // given to style() does not survive.
    s.size = fitTextSize(lines[n - 1], s, 590, 44, 26);
    drawTextInkCentred(c, 300, 25, lines[n - 1], s);
    return c;
}

Canvas drawEndLogo() {
    Canvas c = makeCanvas(228, 100);
    TextStyle s = style(56, rgb(255, 252, 230), true, rgb(70, 30, 20), 4);
    s.gradientBottom = rgb(255, 170, 60);
    // Centred on x = 88, a box of 172 covers 2 to 174. The cat at double size takes 178 to 214, so
    // the name and the cat do not touch.
    s.size = fitTextSize("ころりん", s, 172, 90, 60);
    drawTextInkCentred(c, 88, 52, "ころりん", s);
    blitScaled(c, catCell(2), 178, 44, 2);
    blit(c, drawGem(0), 196, 8);
    return c;
}

Canvas drawClosingCredit() {
    Canvas c = makeCanvas(170, 60);
    TextStyle s = style(22, white, true, rgb(20, 20, 40), 2);
    s.size = fitTextSize("ころりん project", s, 164, 54, 26);
    drawTextInkCentred(c, 85, 30, "ころりん project", s);
    return c;
}

namespace {
// Light with a soft falloff around a segment or point, for the additive pictures.
void glowLine(Canvas& c, double x0, double y0, double x1, double y1, double radius, double r, double g,
              double b) {
    // The box bounds the work to three radii and a small margin around the segment; light further
    // out is not drawn.
    int minX = int(std::min(x0, x1) - radius * 3) - 1, maxX = int(std::max(x0, x1) + radius * 3) + 1;
    int minY = int(std::min(y0, y1) - radius * 3) - 1, maxY = int(std::max(y0, y1) + radius * 3) + 1;
    double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x) {
            double px = x + 0.5, py = y + 0.5;
            // Finds the nearest point of the segment by projection. Clamping t to the ends gives
            // rounded caps. If both ends coincide, len2 is 0 and t = 0 avoids the division, which
            // leaves a round spot.
            double t = len2 > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0, 1.0) : 0;
            double d = std::hypot(x0 + t * dx - px, y0 + t * dy - py);
            // Full light within the radius, then an exponential fall that starts at 0.7. For a
            // radius of 3 the light is down to 0.26 at a distance of 5.9.
            double k = d < radius ? 1.0 : std::exp(-(d - radius) / (radius * 0.8 + 0.5)) * 0.7;
            // Each stroke adds half of its colour at most, so two strokes reach the full colour
            // where they cross, and overlapping strokes look brighter than single ones.
            if (k > 0.01) addLight(c, x, y, r * k * 0.5, g * k * 0.5, b * k * 0.5);
        }
}

// Draws part of an ellipse as a chain of short glowLine pieces from a0 to a1, in radians. As y
// grows downwards, a rising angle runs clockwise on the screen. Passing a1 below a0 reverses the
// direction, and the arrowhead follows.
void glowArc(Canvas& c, double cx, double cy, double rx, double ry, double a0, double a1, double width,
             double r, double g, double b, bool arrowAtEnd) {
    // About one piece per 3 pixels of arc, plus two so that a tiny arc is still drawn: a full
    // circle of radius 58 gives 121 + 2 = 123 pieces.
    int steps = int(std::abs(a1 - a0) * std::max(rx, ry) / 3) + 2;
    double px = cx + std::cos(a0) * rx, py = cy + std::sin(a0) * ry;
    for (int i = 1; i <= steps; ++i) {
        double a = a0 + (a1 - a0) * i / steps;
        double x = cx + std::cos(a) * rx, y = cy + std::sin(a) * ry;
        glowLine(c, px, py, x, y, width, r, g, b);
        px = x;
        py = y;
    }
    if (arrowAtEnd) {
        double dir = a1 > a0 ? 1 : -1;
        // The derivative of the ellipse at a1 gives the direction of travel, and `dir` turns it
        // round when the angle falls. It is brought to length 1 so that the head's size depends on
        // `width` alone.
        double tx = -std::sin(a1) * rx * dir, ty = std::cos(a1) * ry * dir;
        double len = std::hypot(tx, ty);
        tx /= len;
        ty /= len;
        // (nx, ny) is at right angles to the travel. Going back s and sideways s puts both barbs
        // at 45 degrees; a width of 3 makes s = 12. The loop has left px and py on the arc's end
        // point, which is the tip.
        double nx = -ty, ny = tx, s = width * 4;
        glowLine(c, px, py, px - tx * s + nx * s, py - ty * s + ny * s, width, r, g, b);
        glowLine(c, px, py, px - tx * s - nx * s, py - ty * s - ny * s, width, r, g, b);
    }
}
} // namespace

Canvas drawMagicRing() {
    Canvas c = makeCanvas(128, 128);
    double cx = 64, cy = 64;
    glowArc(c, cx, cy, 58, 58, 0, 2 * M_PI, 1.2, 0.5, 0.8, 1.0, false);
    glowArc(c, cx, cy, 44, 44, 0, 2 * M_PI, 1.0, 0.5, 0.8, 1.0, false);
    // Runes between the circles: small angular glyphs from a seeded table.
    for (int i = 0; i < 12; ++i) {
        double a = i * 2 * M_PI / 12;
        // 51 is midway between the circles of radius 44 and 58, so the glyphs sit in the middle of
        // the band.
        double gx = cx + std::cos(a) * 51, gy = cy + std::sin(a) * 51;
        // The hash depends on i alone, so the glyphs differ from one another but come out the same
        // on each run.
        uint32_t h = hash32(900 + i);
        // (ux, uy) points along the circle and (vx, vy) outwards, so each glyph turns with its
        // place on the ring.
        double ux = std::cos(a + M_PI / 2) * 4, uy = std::sin(a + M_PI / 2) * 4;
        double vx = std::cos(a) * 4, vy = std::sin(a) * 4;
        for (int s = 0; s < 3; ++s) {
            // Each stroke uses four bits of the hash: the lower two choose one of four places
            // along the circle, the upper two one of four outwards. p = 6 gives 0.5 and -0.5, or
            // 1.2 pixels along and 1.2 inwards. All three strokes end in the glyph's centre.
            int p = (h >> (s * 4)) & 15;
            double x0 = gx + ((p & 3) - 1.5) * ux * 0.6 + ((p >> 2) - 1.5) * vx * 0.6;
            double y0 = gy + ((p & 3) - 1.5) * uy * 0.6 + ((p >> 2) - 1.5) * vy * 0.6;
            glowLine(c, x0, y0, gx, gy, 0.6, 0.8, 0.9, 1.0);
        }
    }
    // An inner star.
    for (int i = 0; i < 6; ++i) {
        // Each line joins a corner to the one two places on, 120 degrees further, so six lines
        // form two crossed triangles. The first corner is at the top, and all lie on the inner
        // circle of radius 44.
        double a0 = i * 2 * M_PI / 6 - M_PI / 2, a1 = a0 + 2 * 2 * M_PI / 6;
        glowLine(c, cx + std::cos(a0) * 44, cy + std::sin(a0) * 44, cx + std::cos(a1) * 44,
                 cy + std::sin(a1) * 44, 0.7, 0.4, 0.6, 1.0);
    }
    return c;
}

Canvas drawRingGuide(int n) {
    Canvas c = makeCanvas(200, 150);
    if (n == 1) {
        // Turn: two curved arrows, one each way, as the remote is tilted.
        glowArc(c, 100, 95, 80, 70, M_PI * 1.05, M_PI * 1.42, 3.0, 0.4, 1.0, 0.5, true);
        // The mirror image of the arc above: its angles are 3 pi minus the other's. It runs
        // backwards, so both arrowheads end near the top and face each other.
        glowArc(c, 100, 95, 80, 70, M_PI * 1.95, M_PI * 1.58, 3.0, 0.4, 1.0, 0.5, true);
        // The remote, seen from its end, tilted a little.
        glowLine(c, 62, 112, 138, 98, 5, 0.5, 0.6, 0.8);
    } else {
        // Flip: twist arrows around the remote's length.
        glowArc(c, 100, 75, 34, 60, -M_PI * 0.42, M_PI * 0.42, 3.0, 1.0, 0.5, 1.0, true);
        // Mirrors the right-hand arc on the left side by taking pi minus its angles. Both arcs run
        // from top to bottom, and both arrowheads point the same way.
        glowArc(c, 100, 75, 34, 60, M_PI * 1.42, M_PI * 0.58, 3.0, 1.0, 0.5, 1.0, true);
        glowLine(c, 30, 75, 170, 75, 5, 0.6, 0.5, 0.8);
    }
    return c;
}

Canvas drawChargeGuide(int n) {
    Canvas c = makeCanvas(64, 64);
    if (n == 1) {
        glowLine(c, 8, 32, 56, 32, 3.0, 1.0, 0.7, 0.3);
        for (int side : {-1, 1}) {
            // side = -1 and 1 give tips at x = 8 and 56, the ends of the shaft; multiplying by
            // `side` also turns the barbs inwards.
            double tip = 32 + side * 24;
            glowLine(c, tip, 32, tip - side * 12, 20, 3.0, 1.0, 0.7, 0.3);
            glowLine(c, tip, 32, tip - side * 12, 44, 3.0, 1.0, 0.7, 0.3);
        }
    } else {
        glowLine(c, 32, 58, 32, 10, 3.0, 0.5, 0.9, 1.0);
        glowLine(c, 32, 8, 19, 22, 3.0, 0.5, 0.9, 1.0);
        glowLine(c, 32, 8, 45, 22, 3.0, 0.5, 0.9, 1.0);
    }
    return c;
}

Canvas drawChargeAnimation() {
    // Fifteen frames of 192 x 192 in five columns and three rows: 5 * 192 = 960 and 3 * 192 = 576.
    // Frame f has its centre at (ox, oy).
    Canvas c = makeCanvas(960, 576);
    for (int f = 0; f < 15; ++f) {
        double ox = (f % 5) * 192 + 96, oy = (f / 5) * 192 + 96;
        // Runs from 1/15 to exactly 1, so the first frame already shows something and the last one
        // has the full strength.
        double t = (f + 1) / 15.0;
        // Particles streaming in towards the cat.
        Rng rng{uint64_t(500)};
        // The generator starts from the same seed in every frame, so particle i keeps its angle
        // and phase, and t alone moves it. With a seed per frame the particles would jump about.
        for (int i = 0; i < 40; ++i) {
            double a = rng.unit() * 2 * M_PI, phase = rng.unit();
            // The distance shrinks by 70 * 1.5 / 15 = 7 pixels per frame and wraps from 20 back to
            // 90, so particles keep arriving. std::fmod keeps the sign of its argument; the added
            // constants hold it at 1.5 or more, so no distance falls below 20.
            double d = 20 + 70 * std::fmod(phase + 1 - t * 1.5 + 2.0, 1.0);
            double x = ox + std::cos(a) * d, y = oy + std::sin(a) * d;
            double x2 = ox + std::cos(a) * (d + 8), y2 = oy + std::sin(a) * (d + 8);
            glowLine(c, x, y, x2, y2, 0.8, 0.5 * t + 0.2, 0.7 * t + 0.2, 1.0 * t + 0.3);
        }
        // A ring and a core that grow to full at the last frame.
        double r = 20 + 50 * t;
        // Radius, thickness and brightness all grow with t; the ring goes from about 23 pixels in
        // the first frame to 70 in the last.
        glowArc(c, ox, oy, r, r, 0, 2 * M_PI, 1.0 + 2.0 * t, 0.3 * t, 0.6 * t, 1.0 * t, false);
        for (int y = int(oy - 40); y < int(oy + 40); ++y)
            for (int x = int(ox - 40); x < int(ox + 40); ++x) {
                double d = std::hypot(x + 0.5 - ox, y + 0.5 - oy);
                double k = std::exp(-d / (6 + 14 * t)) * t;
                if (k > 0.01) addLight(c, x, y, 0.8 * k, 0.9 * k, 1.0 * k);
            }
    }
    return c;
}

// Picks the drawing function by file name; `known` turns false, with an empty canvas, when no test
// matches. The order matters: exact names such as map_scene9tex.png and SamnImageXX.png have to
// come before the tests for their common beginnings, which would otherwise catch them.
Canvas makeImage(const std::string& name, bool& known) {
    known = true;
    if (name == "neko2.png") return drawCatSheet();
    if (name == "itemImage.png") return drawItemSheet();
    if (name == "goal.png") return drawGoalSheet();
    if (name == "jewelry2.png") return drawGem(0);
    if (name == "jewelry3.png") return drawGem(1);
    if (name == "jewelry2_a.png") return drawGem(2);
    if (name == "coin.png") return drawCoinSheet();
    if (name == "block.png") return drawSwitchBlock();
    if (name == "toge.png") return drawSpikes();
    if (name == "diziroblock1.png") return drawBumpedBlock();
    if (name == "diziroblock2.png") return drawRevealedBlock();
    if (name == "map_kabe_ending.png") return drawEndingWall();
    // 13 characters are the 8 of the prefix, one digit and ".png", so this takes single-digit
    // tiles: map_kabe3.png gives tile 3.
    if (name.rfind("map_kabe", 0) == 0 && name.size() == 13) return drawWallTile(name[8] - '0');
    if (name == "map_scene9tex.png") return drawTunnelTexture(1);
    if (name == "map_scene9tex2.png") return drawTunnelTexture(2);
    if (name == "map_scene9tex3.png") return drawTunnelTexture(3);
    // Cuts off the 9 characters in front and the 4 of the extension, 13 together: map_scene7a.png
    // has 15 characters and leaves "7a", the name that drawBackground compares.
    if (name.rfind("map_scene", 0) == 0) return drawBackground(name.substr(9, name.size() - 13));
    if (name == "title.png") return drawTitleScreen();
    if (name.rfind("tutolial", 0) == 0) return drawTutorial(name[8] - '0');
    if (name == "SamnImageXX.png") return drawThumbnail(-1);
    // std::stoi stops at the first character that is not a digit, so "12.png" gives 12. It throws
    // if there is no digit at the start, which is why the XX name is handled before this line.
    if (name.rfind("SamnImage", 0) == 0) return drawThumbnail(std::stoi(name.substr(9)));
    struct BannerText {
        const char* file;
        const char* text;
        int w, h;
    };
    // Lists file, wording and picture size. The wording also chooses the colours in drawBanner.
    static const BannerText banners[] = {
        {"text_ready.png", "READY", 306, 64},
        {"text_final.png", "FINAL STAGE", 586, 64},
        {"text_go.png", "GO!", 210, 100},
        {"text_clear.png", "CLEAR!!", 306, 64},
        {"text_failure.png", "FAILURE", 640, 100},
        {"text_timeattack.png", "TIME ATTACK", 640, 100},
        {"text_setclear.png", "SET CLEAR!!", 640, 100},
        {"text_setfailed.png", "SET FAILED...", 640, 100},
        {"text_newrecord.png", "NEW RECORD!!", 640, 100},
    };
    for (const BannerText& b : banners)
        if (name == b.file) return drawBanner(b.text, b.w, b.h);
    if (name == "magicRing.png") return drawMagicRing();
    if (name == "magicRing_guide1.png") return drawRingGuide(1);
    if (name == "magicRing_guide2.png") return drawRingGuide(2);
    if (name == "charge_guide1.png") return drawChargeGuide(1);
    if (name == "charge_guide2.png") return drawChargeGuide(2);
    if (name == "animation_charge001.png") return drawChargeAnimation();
    // The digit follows the 11 characters of the prefix, so numbering is limited to one digit here
    // and in the next line.
    if (name.rfind("staff_title", 0) == 0) return drawStaffTitle(name[11] - '0');
    if (name.rfind("staff_sozai", 0) == 0) return drawStaffLine(name[11] - '0');
    if (name == "endlogo.png") return drawEndLogo();
    if (name == "staff_Tamiruz.png") return drawClosingCredit();
    known = false;
    return Canvas{};
}
