// The catalogue tables. Texts are kept as UTF-8, exactly as the game shows them.
#include "stage/catalogue.h"

namespace {

// Indexed by stage number, and the number inside each name equals its position: entry 68 is
// stage68w. The "w" names are exactly the stages in remoteOnlyStages and the "j" names those in
// padOnlyStages, so changing a stage's variant touches both tables. Each doubled backslash is one
// character at run time. Too few entries would still compile, leaving null pointers at the end.
const char* const fileNames[StageCount] = {
    "tpabj\\stage0.stg",    "tpabj\\stage1.stg",    "tpabj\\stage2.stg",    "tpabj\\stage3.stg",
    "tpabj\\stage4.stg",    "tpabj\\stage5.stg",    "tpabj\\stage6.stg",    "tpabj\\stage7.stg",
    "tpabj\\stage8.stg",    "tpabj\\stage9.stg",    "tpabj\\stage10.stg",   "tpabj\\stage11.stg",
    "tpabj\\stage12.stg",   "tpabj\\stage13.stg",   "tpabj\\stage14.stg",   "tpabj\\stage15.stg",
    "tpabj\\stage16.stg",   "tpabj\\stage17.stg",   "tpabj\\stage18.stg",   "tpabj\\stage19.stg",
    "tpabj\\stage20.stg",   "tpabj\\stage21.stg",   "tpabj\\stage22.stg",   "tpabj\\stage23.stg",
    "tpabj\\stage24.stg",   "tpabj\\stage25.stg",   "tpabj\\stage26.stg",   "tpabj\\stage27.stg",
    "tpabj\\stage28.stg",   "tpabj\\stage29.stg",   "tpabj\\stage30.stg",   "tpabj\\stage31.stg",
    "tpabj\\stage32.stg",   "tpabj\\stage33.stg",   "tpabj\\stage34.stg",   "tpabj\\stage35.stg",
    "tpabj\\stage36.stg",   "tpabj\\stage37.stg",   "tpabj\\stage38.stg",   "tpabj\\stage39.stg",
    "tpabj\\stage40.stg",   "tpabj\\stage41.stg",   "tpabj\\stage42.stg",   "tpabj\\stage43.stg",
    "tpabj\\stage44.stg",   "tpabj\\stage45.stg",   "tpabj\\stage46.stg",   "tpabj\\stage47.stg",
    "tpabj\\stage48.stg",   "tpabj\\stage49.stg",   "tpabj\\stage50.stg",   "tpabj\\stage51.stg",
    "tpabj\\stage52.stg",   "tpabj\\stage53.stg",   "tpabj\\stage54.stg",   "tpabj\\stage55.stg",
    "tpabj\\stage56.stg",   "tpabj\\stage57.stg",   "tpabj\\stage58.stg",   "tpabj\\stage59.stg",
    "tpabj\\stage60.stg",   "tpabj\\stage61.stg",   "tpabj\\stage62.stg",   "tpabj\\stage63.stg",
    "tpabj\\stage64.stg",   "tpabj\\stage65.stg",   "tpabj\\stage66.stg",   "tpabj\\stage67.stg",
    "tpabj\\stage68w.stg",  "tpabj\\stage69w.stg",  "tpabj\\stage70w.stg",  "tpabj\\stage71j.stg",
    "tpabj\\stage72j.stg",  "tpabj\\stage73j.stg",  "tpabj\\stage74.stg",   "tpabj\\stage75.stg",
    "tpabj\\stage76.stg",   "tpabj\\stage77.stg",   "tpabj\\stage78.stg",   "tpabj\\stage79.stg",
    "tpabj\\stage80.stg",   "tpabj\\stage81.stg",   "tpabj\\stage82.stg",   "tpabj\\stage83.stg",
    "tpabj\\stage84.stg",   "tpabj\\stage85.stg",   "tpabj\\stage86.stg",   "tpabj\\stage87.stg",
    "tpabj\\stage88w.stg",  "tpabj\\stage89w.stg",  "tpabj\\stage90w.stg",  "tpabj\\stage91j.stg",
    "tpabj\\stage92j.stg",  "tpabj\\stage93j.stg",  "tpabj\\stage94.stg",   "tpabj\\stage95.stg",
    "tpabj\\stage96.stg",   "tpabj\\stage97.stg",   "tpabj\\stage98.stg",   "tpabj\\stage99.stg",
    "tpabj\\stage100.stg",  "tpabj\\stage101.stg",  "tpabj\\stage102.stg",  "tpabj\\stage103.stg",
    "tpabj\\stage104.stg",  "tpabj\\stage105.stg",  "tpabj\\stage106.stg",  "tpabj\\stage107.stg",
    "tpabj\\stage108.stg",  "tpabj\\stage109.stg",  "tpabj\\stage110.stg",  "tpabj\\stage111.stg",
    "tpabj\\stage112.stg",  "tpabj\\stage113.stg",  "tpabj\\stage114w.stg", "tpabj\\stage115w.stg",
    "tpabj\\stage116w.stg", "tpabj\\stage117w.stg", "tpabj\\stage118w.stg", "tpabj\\stage119j.stg",
    "tpabj\\stage120j.stg", "tpabj\\stage121j.stg", "tpabj\\stage122j.stg", "tpabj\\stage123j.stg",
    "tpabj\\stage124.stg",  "tpabj\\stage125.stg",  "tpabj\\stage126.stg",  "tpabj\\stage127.stg",
    "tpabj\\stage128.stg",  "tpabj\\stage129.stg",  "tpabj\\stage130.stg",  "tpabj\\stage131.stg",
    "tpabj\\stage132.stg",  "tpabj\\stage133.stg",  "tpabj\\stage134.stg",  "tpabj\\stage135.stg",
    "tpabj\\stage136.stg",  "tpabj\\stage137.stg",  "tpabj\\stage138.stg",  "tpabj\\stage139.stg",
    "tpabj\\stage140.stg",  "tpabj\\stage141.stg",  "tpabj\\stage142.stg",  "tpabj\\stage143.stg",
    "tpabj\\stage144.stg",  "tpabj\\stage145w.stg", "tpabj\\stage146w.stg", "tpabj\\stage147w.stg",
    "tpabj\\stage148w.stg", "tpabj\\stage149j.stg", "tpabj\\stage150j.stg", "tpabj\\stage151j.stg",
    "tpabj\\stage152j.stg", "tpabj\\stage153w.stg", "tpabj\\stage154j.stg", "tpabj\\stage155.stg",
    "tpabj\\stage156.stg",  "tpabj\\stage157.stg",  "tpabj\\stage158.stg",  "tpabj\\stage159.stg",
    "tpabj\\stage160.stg",  "tpabj\\stage161.stg",  "tpabj\\stage162.stg",  "tpabj\\stage163.stg",
    "tpabj\\stage164.stg",  "tpabj\\stage165.stg",  "tpabj\\stage166.stg",  "tpabj\\stage167.stg",
    "tpabj\\stage168.stg",  "tpabj\\stage169.stg",  "tpabj\\stage170.stg",  "tpabj\\stage171.stg",
    "tpabj\\stage172.stg",  "tpabj\\stage173.stg",  "tpabj\\stage174.stg",  "tpabj\\stage175.stg",
    "tpabj\\stage176.stg",  "tpabj\\stage177.stg",  "tpabj\\stage178.stg",  "tpabj\\stage179.stg",
    "tpabj\\stage180.stg",  "tpabj\\stage181w.stg", "tpabj\\stage182w.stg", "tpabj\\stage183w.stg",
    "tpabj\\stage184w.stg", "tpabj\\stage185j.stg", "tpabj\\stage186j.stg", "tpabj\\stage187j.stg",
    "tpabj\\stage188j.stg", "tpabj\\stage189.stg",  "tpabj\\stage190w.stg", "tpabj\\stage191w.stg",
    "tpabj\\stage192w.stg", "tpabj\\stage193w.stg", "tpabj\\stage194w.stg", "tpabj\\stage195w.stg",
    "tpabj\\stage196w.stg", "tpabj\\stage197w.stg", "tpabj\\stage198w.stg", "tpabj\\stage199w.stg",
};

// Same index as fileNames. The "rem" and "joy" prefixes are part of the text and agree with the
// ranges variantOf searches; nothing adds them at run time for a cleared stage. Names are not
// unique: stages 46 and 109 share one, so a name cannot serve as a key to find its stage.
const char* const displayNames[StageCount] = {
    "DIZIROの罠",                 // 0
    "見えないとげの間",           // 1
    "4つの通路1つハズレ",         // 2
    "落ち続けるねこ",             // 3
    "とげを使うんだ！！",         // 4
    "フツーの縦長",               // 5
    "アイテムたくさん！",         // 6
    "どこかで見たアリガトウ！！", // 7
    "歩いてみよう",               // 8
    "でこぼこは飛ぼう",           // 9
    "落ちないように",             // 10
    "wiiリモコンがあれば",        // 11
    "上へ行くには？",             // 12
    "走れ！",                     // 13
    "右か左か",                   // 14
    "ちょっとでこぼこ",           // 15
    "ぐるっと回って",             // 16
    "飛んでもトドカナイ",         // 17
    "飛べ！",                     // 18
    "せまい道を抜けて",           // 19
    "思いっきり飛べ！",           // 20
    "ひたすら登れ",               // 21
    "ゴールは2つ？",              // 22
    "あいきゃんふらーい",         // 23
    "アイテムでのぼれ",           // 24
    "ただのぼるだけ",             // 25
    "右行って左へ",               // 26
    "矢印どおりに…",              // 27
    "近道あるかも",               // 28
    "ゴールは上",                 // 29
    "小さな隙間を抜けて",         // 30
    "最短ルートは？",             // 31
    "アイテム使ってゴール",       // 32
    "リモコンでジャンプ",         // 33
    "ゴールに向かって飛べ！",     // 34
    "上を目指す",                 // 35
    "ひし形を抜けて",             // 36
    "下を目指す",                 // 37
    "足場が足りない？",           // 38
    "取れない（´・ω・｀）",       // 39
    "アイテムで通りやすく",       // 40
    "左に行く？右に行く？",       // 41
    "ちょっと広いかも",           // 42
    "もうちょっと広いかも",       // 43
    "時間がない！？",             // 44
    "何段目から飛ぶ？",           // 45
    "どこかで見た洞窟",           // 46
    "下がって上がって",           // 47
    "ゴールを取るには…",          // 48
    "最初のすき間が…",            // 49
    "ねこ返し",                   // 50
    "空中のテクニック",           // 51
    "ひたすら走れ",               // 52
    "リモコンなら簡単…？",        // 53
    "大木を抜けろ！！",           // 54
    "落ちないように2",            // 55
    "うずまき",                   // 56
    "リモコンで近道",             // 57
    "どこかで見た要塞入口",       // 58
    "壁を越えて",                 // 59
    "ひっくり返して進め",         // 60
    "ゴールに向かって",           // 61
    "どこかで見た王国",           // 62
    "まん中から行って落ちる",     // 63
    "どこかで見た足場",           // 64
    "小ジャンプで",               // 65
    "足場を見極めて",             // 66
    "近道しないと…",              // 67
    "rem上に横に飛べ",            // 68
    "remぐるんぐるん",            // 69
    "remどこかで見た段差",        // 70
    "joy上に横に飛べ",            // 71
    "joyぐるんぐるん",            // 72
    "joyどこかで見た段差",        // 73
    "ピラミッド",                 // 74
    "うまく回り込んで",           // 75
    "うまく回転しよう",           // 76
    "6つの通路",                  // 77
    "自由落下的な",               // 78
    "上に飛ぶには？",             // 79
    "／／／",                     // 80
    "頭上注意",                   // 81
    "どっちのゴール？",           // 82
    "すき間を抜けろ",             // 83
    "とげの間を飛びぬけろ",       // 84
    "足場をつくれ",               // 85
    "ゴールは目の前？",           // 86
    "とげを飛びこえて",           // 87
    "remどこかで見た平面",        // 88
    "remとげ床",                  // 89
    "remどこかで見たブロック",    // 90
    "joyどこかで見た平面",        // 91
    "joyとげ床",                  // 92
    "joyどこかで見たブロック",    // 93
    "砂漠を駆け抜けろ",           // 94
    "頭上のゴール",               // 95
    "すき間を抜けろ2",            // 96
    "やられた方が速いかも？",     // 97
    "ぎりぎりジャンプ",           // 98
    "のぼって落ちて",             // 99
    "とげ回避",                   // 100
    "でっかいくぼみ",             // 101
    "1マス分の穴",                // 102
    "しーくれっとにーどる",       // 103
    "／ ＼",                      // 104
    "最初の穴は小ジャンプ",       // 105
    "そのままでは届かない",       // 106
    "足場を探せ",                 // 107
    "正しいゴールは？",           // 108
    "どこかで見た洞窟",           // 109
    "どこかで見た要塞",           // 110
    "+",                          // 111
    "ひたすらのぼれ！",           // 112
    "ゴールはずっと上",           // 113
    "rem十",                      // 114
    "rem足場はどこ？",            // 115
    "remとげとでっかい段差",      // 116
    "remとげ回避2",               // 117
    "rem落下ねこ",                // 118
    "joy十",                      // 119
    "joy足場はどこ？",            // 120
    "joyとげとでっかい段差",      // 121
    "joyとげ回避2",               // 122
    "joy落下ねこ",                // 123
    "洞窟大迷宮",                 // 124
    "上は罠？",                   // 125
    "氷山のような",               // 126
    "うまくひっくり返して",       // 127
    "氷の通路",                   // 128
    "左右ふりふり",               // 129
    "ぎりジャンプでも…",          // 130
    "どこかで見たとげ落下",       // 131
    "上か右か",                   // 132
    "氷ととげの通路",             // 133
    "入れそうで入れない",         // 134
    "どこからのぼる？",           // 135
    "壁・棒・床",                 // 136
    "うまく落ちて",               // 137
    "上に行く方が正解？",         // 138
    "はぁと型",                   // 139
    "ぎりジャンプできなくても",   // 140
    "カメラ外をまわって",         // 141
    "とげに囲まれたゴール",       // 142
    "見えないとげに気を付けて",   // 143
    "氷の家々",                   // 144
    "remまわって飛んで",          // 145
    "remアイテム駆使でのぼれ",    // 146
    "remとげを踏まずに",          // 147
    "rem右は近道左は…",           // 148
    "joyまわって飛んで",          // 149
    "joyアイテム駆使でのぼれ",    // 150
    "joyとげを踏まずに",          // 151
    "joy右は近道左は…",           // 152
    "rem空へ続く氷の道",          // 153
    "joy空へ続く氷の道",          // 154
    "wiiリモコンがあれば2",       // 155
    "届かない足場",               // 156
    "イライラ棒？",               // 157
    "ひたすら走れ2",              // 158
    "回転マップ",                 // 159
    "ﾛﾛﾛﾛ",                       // 160
    "／／／2",                    // 161
    "アイテム回収します？",       // 162
    "1マス分のすき間にアイテム",  // 163
    "1マス階段",                  // 164
    "ゴールは2つ？ 2",            // 165
    "通路を作れ",                 // 166
    "どこを通るべき？",           // 167
    "要テクニック",               // 168
    "どこかで見たラス面",         // 169
    "Ｔ",                         // 170
    "＜｜",                       // 171
    "ひとりぼっち（´・ω・｀）",   // 172
    "アーチ型？とげ",             // 173
    "アイテムでのぼれ2",          // 174
    "ねこ返し2",                  // 175
    "とげ階段",                   // 176
    "1画面最難関？",              // 177
    "ゴールは下",                 // 178
    "とげに触れないように",       // 179
    "最後は小ジャンプ",           // 180
    "remジャンプ回転！",          // 181
    "rem連続ハイジャンプ！",      // 182
    "rem回転マップ2",             // 183
    "rem回転マップ3",             // 184
    "joy連続ぎりぎりジャンプ",    // 185
    "joyどれがゴール！？",        // 186
    "joyゴールが取れない…",       // 187
    "joy見えない足場最難関",      // 188
    "最後の大迷宮",               // 189
    "rem通路を作れ2",             // 190
    "rem反転マップ",              // 191
    "remすき間を抜けろ3",         // 192
    "rem飛び移れ！！",            // 193
    "rem連続ダッシュ",            // 194
    "remゴールが取れない…2",      // 195
    "rem回転マップ4",             // 196
    "rem連続ハイジャンプ！2",     // 197
    "rem上いって下いって",        // 198
    "remホントに最後！",          // 199
};

// Milliseconds, ten stages to a row, so stage 153 is the fourth value of the row 150..159: 60000,
// one minute. No entry is zero (the smallest is 1500, stage 51), which keeps the 0 that
// borderTimeOf returns for a bad number distinct from a real border. A row that loses a value
// shifts the border of every later stage.
const int32_t borderTimes[StageCount] = {
    300000, 300000, 300000, 300000, 300000, 300000, 300000, 300000, 10000, 10000,  // 0..9
    10000,  8000,   8000,   8000,   15000,  4000,   4500,   7500,   4500,  6000,   // 10..19
    4000,   6000,   11000,  5000,   8500,   4500,   6000,   6000,   11000, 7000,   // 20..29
    5000,   9000,   6000,   5000,   9000,   6300,   9000,   7500,   5500,  3500,   // 30..39
    4500,   7000,   11500,  12500,  3000,   5500,   12500,  7500,   3000,  10500,  // 40..49
    7500,   1500,   5500,   10000,  15000,  6000,   7500,   10000,  10000, 8500,   // 50..59
    7000,   3000,   10000,  10000,  7000,   10000,  10000,  11000,  6000,  6000,   // 60..69
    7000,   8000,   9000,   5000,   13000,  5000,   13000,  5000,   2000,  7000,   // 70..79
    10000,  6000,   8000,   3000,   4500,   5000,   10000,  5500,   35000, 25000,  // 80..89
    6000,   25000,  20000,  15000,  25000,  12000,  3000,   9000,   10000, 15000,  // 90..99
    13000,  7000,   15000,  15000,  10000,  13000,  7000,   5000,   10000, 6500,   // 100..109
    8500,   6500,   12000,  8000,   12000,  9000,   11000,  6500,   7000,  8000,   // 110..119
    7000,   11000,  5500,   7000,   60000,  5500,   8000,   18000,  8000,  5000,   // 120..129
    10000,  10000,  13000,  8000,   6000,   15000,  10000,  8500,   16000, 16000,  // 130..139
    16000,  8000,   8000,   20000,  25000,  15000,  17000,  22000,  11000, 15000,  // 140..149
    17000,  22000,  11000,  60000,  80000,  11000,  10000,  19000,  25000, 20000,  // 150..159
    13000,  18000,  15000,  15000,  20000,  16000,  25000,  10000,  13000, 8500,   // 160..169
    8000,   20000,  10000,  12000,  12000,  8000,   8000,   17000,  10000, 20000,  // 170..179
    12000,  7000,   8000,   15000,  20000,  10000,  5000,   15000,  25000, 100000, // 180..189
    19000,  18000,  35000,  30000,  20000,  30000,  40000,  50000,  18000, 70000,  // 190..199
};

// Indexed by set number, in the same order as setDescriptions, firstStages, clearPoints and
// perfectPoints. Moving or inserting a set means changing all five together, and setStarts with
// them.
const char* const setNames[SetCount] = {
    "デバックセット",       "はじまりのセット",       "夜の旅セット",
    "森の中でセット",       "砂漠を駆けぬけるセット", "もっと砂漠を駆けぬけるセット",
    "洞窟をぬけてセット",   "白い世界セット",         "最後のセット",
    "ホントに最後のセット",
};

// One line per set, parallel to setNames. The adjacent strings must stay separated by commas:
// without one, the compiler joins two literals and every later description moves up by one set.
const char* const setDescriptions[SetCount] = {
    "デバックのためのセットです",
    "はじめての人のためのセットです",
    "夜になっただけです",
    "ねこの旅は森の中へ…",
    "横に進むステージが多いってウワサです",
    "横に広いステージが多いらしいような感じだと",
    "ねこは狭いところでも進む",
    "別に滑ったりはしない",
    "ねこの旅の目的は…？",
    "ねこ：名前はまだない(wiiリモコン専用です)",
};

// Set n owns the stages from entry n up to, but not including, entry n + 1. The eleventh entry,
// 200, owns no stage: it closes set 9, so setSize and setOfStage need no special case for the last
// set. The values must rise strictly, because setOfStage stops at the first bound above the stage.
const int firstStages[SetCount + 1] = {0, 8, 15, 35, 55, 75, 95, 125, 155, 190, 200};
// The same bounds plus 154, which begins a run boundary but not a set. It is kept apart from
// firstStages because adding 154 there would split set 7 and renumber the sets after it. A new set
// bound has to be entered in both arrays.
const int setStarts[] = {0, 8, 15, 35, 55, 75, 95, 125, 154, 155, 190, 200};
// Each value has to be reachable within perfectPoints for the same set. Sets 0 to 8 leave room for
// missed points, for example 8 of 10 in set 0, while set 9 asks for 12 of 12, so it needs every
// point and the border bonus.
const int clearPoints[SetCount] = {8, 5, 7, 7, 7, 7, 7, 12, 15, 12};
// These include the 2 points stepResults adds when the total time is within the total border. Set
// 1 has 7 stages, and 7 + 2 = 9. For sets 2 to 8 the value is below setSize + 2 (set 2: 20 stages,
// but 12 points), so it cannot be computed from the set's size.
const int perfectPoints[SetCount] = {10, 9, 12, 12, 12, 12, 12, 17, 22, 12};

// Both ends are inclusive, unlike the half-open bounds in firstStages. A single stage is therefore
// written with the same number twice, as {153, 153}.
struct StageRange {
    int first, last;
};
// Must not overlap padOnlyStages: variantOf searches this table first, so a stage listed in both
// would come out as RemoteOnly.
const StageRange remoteOnlyStages[] = {{68, 70},   {88, 90},   {114, 118}, {145, 148},
                                       {153, 153}, {181, 184}, {190, 199}};
// Each range here directly follows a remote-only one, as 71..73 follows 68..70. The last
// remote-only range, 190..199, has no counterpart, so set 9 holds no pad-only stage.
const StageRange padOnlyStages[] = {{71, 73}, {91, 93}, {119, 123}, {149, 152}, {154, 154}, {185, 188}};

// Inclusive at both ends like StageRange. The two paths are string literals, so the pointers
// handed out through StageImages stay valid for the whole program and must not be freed.
struct ImageRange {
    int first, last;
    const char* wall;
    const char* background;
};
// The ranges cover 0..199 without gap or overlap, so their order does not affect the result.
// Stages 0 to 7 each have their own row. Later rows mostly follow the set bounds, but sets 7 and 8
// are split to change the background while the wall stays: 144 uses scene7a and 145 uses scene7b,
// both with kabe7. A gap would give null images for a real stage.
const ImageRange imageRanges[] = {
    {0, 0, "tpabj\\map_kabe1.png", "tpabj\\map_scene1.png"},
    {1, 1, "tpabj\\map_kabe3.png", "tpabj\\map_scene3.png"},
    {2, 2, "tpabj\\map_kabe4.png", "tpabj\\map_scene4.png"},
    {3, 3, "tpabj\\map_kabe6.png", "tpabj\\map_scene6.png"},
    {4, 4, "tpabj\\map_kabe7.png", "tpabj\\map_scene7b.png"},
    {5, 5, "tpabj\\map_kabe8.png", "tpabj\\map_scene8c.png"},
    {6, 6, "tpabj\\map_kabe9.png", "tpabj\\map_scene9.png"},
    {7, 7, "tpabj\\map_kabe0.png", "tpabj\\map_scene0.png"},
    {8, 14, "tpabj\\map_kabe1.png", "tpabj\\map_scene1.png"},
    {15, 34, "tpabj\\map_kabe2.png", "tpabj\\map_scene2.png"},
    {35, 54, "tpabj\\map_kabe3.png", "tpabj\\map_scene3.png"},
    {55, 74, "tpabj\\map_kabe4.png", "tpabj\\map_scene4.png"},
    {75, 94, "tpabj\\map_kabe5.png", "tpabj\\map_scene5.png"},
    {95, 124, "tpabj\\map_kabe6.png", "tpabj\\map_scene6.png"},
    {125, 144, "tpabj\\map_kabe7.png", "tpabj\\map_scene7a.png"},
    {145, 154, "tpabj\\map_kabe7.png", "tpabj\\map_scene7b.png"},
    {155, 180, "tpabj\\map_kabe8.png", "tpabj\\map_scene8a.png"},
    {181, 188, "tpabj\\map_kabe8.png", "tpabj\\map_scene8b.png"},
    {189, 189, "tpabj\\map_kabe8.png", "tpabj\\map_scene8c.png"},
    {190, 199, "tpabj\\map_kabe9.png", "tpabj\\map_scene9.png"},
};

// Guards the direct indexing of the per-stage tables. The end bound 200 is rejected, although
// firstStages and setStarts both contain it.
bool validStage(int stage) {
    return stage >= 0 && stage < StageCount;
}
// Accepts 0..9 only. firstStageOfSet does its own check instead, because it must also accept 10.
bool validSet(int set) {
    return set >= 0 && set < SetCount;
}

} // namespace

// A number out of range yields stage 0's path rather than null, so the result can be used as a
// string at once, but a caller cannot tell a bad number from stage 0 by looking at it.
const char* stageFileName(int stage) {
    return validStage(stage) ? fileNames[stage] : fileNames[0];
}

const char* stageDisplayName(int set, int index, const int32_t* stageCleared) {
    // Once this passes, the stage computed below lies within 0..199, so displayNames and
    // stageCleared are indexed without another check.
    if (!validSet(set) || index < 0 || index >= setSize(set)) return "???";
    int stage = firstStageOfSet(set) + index;
    // A null array is allowed and counts as nothing cleared. The array is indexed by absolute
    // stage number, not by the position in the set, so it needs an entry for all 200 stages.
    if (stageCleared && stageCleared[stage] != 0) return displayNames[stage];
    // The placeholder still reveals which controller the stage needs, matching the prefix its real
    // name carries.
    switch (variantOf(stage)) {
    case RemoteOnly:
        return "rem???";
    case PadOnly:
        return "joy???";
    default:
        return "???";
    }
}

const char* setName(int set) {
    return validSet(set) ? setNames[set] : "???";
}
const char* setDescription(int set) {
    return validSet(set) ? setDescriptions[set] : "???";
}

// Also answers for 10, one past the last set, so that setSize can subtract neighbouring bounds.
// The fallback 0 is also the true answer for set 0, so the result does not show whether the set
// was valid.
int firstStageOfSet(int set) {
    return set >= 0 && set <= SetCount ? firstStages[set] : 0;
}

// The distance between two neighbouring bounds: set 9 gives 200 - 190 = 10. An invalid set has
// size 0, so a loop over its stages does not run.
int setSize(int set) {
    return validSet(set) ? firstStageOfSet(set + 1) - firstStageOfSet(set) : 0;
}

// Walks up the bounds until the next one lies above the stage. Stage 8 reaches the second entry,
// 8, and moves to set 1, then stops because 8 is below 15.
int setOfStage(int stage) {
    // The loop below relies on this check: its last bound is 200, so a stage of 200 or more would
    // run past the end of firstStages.
    if (!validStage(stage)) return -1;
    int set = 0;
    while (stage >= firstStages[set + 1])
        ++set;
    return set;
}

// Not the same as a change in setOfStage: 153 and 154 are both in set 7, yet 154 is a start. The
// end bound 200 also gives true, so a counter that has stepped past stage 199 is still seen as
// standing on a boundary. Other numbers outside the stages give false.
bool isSetStart(int stage) {
    for (int start : setStarts)
        if (start == stage) return true;
    return false;
}

// Searches the two range tables and treats whatever is in neither as Common: 118 is RemoteOnly,
// 119 PadOnly and 124 Common. There is no range check, so an invalid stage number is also Common.
StageVariant variantOf(int stage) {
    for (const StageRange& r : remoteOnlyStages)
        if (stage >= r.first && stage <= r.last) return RemoteOnly;
    for (const StageRange& r : padOnlyStages)
        if (stage >= r.first && stage <= r.last) return PadOnly;
    return Common;
}

// Negative numbers give 0 as well, so test for 0 before using the result as a limit.
int borderTimeOf(int stage) {
    return validStage(stage) ? borderTimes[stage] : 0;
}

// Returns the pair from the first range holding the stage. Negative numbers match no range either
// and get two null pointers; the two are null together or set together, so checking one is enough.
StageImages stageImagesOf(int stage) {
    for (const ImageRange& r : imageRanges)
        if (stage >= r.first && stage <= r.last) return {r.wall, r.background};
    return {nullptr, nullptr};
}

// Every real set needs at least 5 points, so 0 means an invalid set. Taken as a threshold, though,
// that 0 would be met by any run.
int pointsToClear(int set) {
    return validSet(set) ? clearPoints[set] : 0;
}

int maxPointsOf(int set) {
    return validSet(set) ? perfectPoints[set] : 0;
}
