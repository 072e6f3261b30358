// The default asset set: every file of tpabj/ the game loads, with the size each picture must have.
// The generator writes exactly these files and the asset tests check the archive against this list.
#pragma once

// Describes a set of pictures, sounds and music as tables fixed at compile time. The main table
// gives each file's name and kind, and for pictures the exact size and whether they must be
// opaque; the second table says how some of those pictures divide into cells. The two are joined
// by file name alone, so renaming or resizing a picture that has a grid means changing both. The
// kind decides which of the other fields carry a meaning.
enum class AssetKind { Image, Sound, Music };

// One row of the table, filled by position in the braces below: name, kind, width, height, opaque.
// A new field belongs at the end with a default, or the existing rows would put their values into
// the wrong members.
struct AssetEntry {
    // The name is also what synthesiseEffect compares for a sound, letter for letter, so a sound
    // renamed here needs the same change there or it comes back empty.
    const char* name; // entry name inside tpabj.dat ("block.png" is the game's "tpabj\block.png")
    AssetKind kind;
    // The exact size in pixels of the whole picture, not of one cell: "coin.png" is 108 wide
    // because it holds six cells of 18. Sounds and music carry 0 here and in height.
    int width; // images only
    int height;
    // Asks the same thing that DecodedImage::fullyOpaque reports: a single pixel with alpha 254 is
    // enough to break it. False makes no such demand, so it suits sprites and banners with
    // see-through parts, and it is also the filler value for sounds and music.
    bool opaque; // drawn without transparency: every pixel must have full alpha
};

// Names are unique, and near twins such as "05.mp3" and "05_velmor-wma.mp3" are separate tracks,
// so a lookup has to compare the whole name. Being inline, the table is one object shared by every
// source file that includes it. The eleven sounds are the eleven names synthesiseEffect knows; a
// sound added here needs a branch there too.
inline constexpr AssetEntry assetList[] = {
    // Sprites and tiles.
    {"neko2.png", AssetKind::Image, 54, 76, false},
    {"itemImage.png", AssetKind::Image, 128, 32, false},
    {"goal.png", AssetKind::Image, 72, 128, false},
    {"jewelry2.png", AssetKind::Image, 24, 24, false},
    {"jewelry3.png", AssetKind::Image, 24, 24, false},
    {"jewelry2_a.png", AssetKind::Image, 24, 24, false},
    {"coin.png", AssetKind::Image, 108, 19, false},
    {"block.png", AssetKind::Image, 32, 32, false},
    {"toge.png", AssetKind::Image, 32, 32, false},
    {"diziroblock1.png", AssetKind::Image, 32, 32, true},
    {"diziroblock2.png", AssetKind::Image, 32, 32, true},
    {"map_kabe0.png", AssetKind::Image, 32, 32, false},
    {"map_kabe1.png", AssetKind::Image, 32, 32, false},
    {"map_kabe2.png", AssetKind::Image, 32, 32, false},
    {"map_kabe3.png", AssetKind::Image, 32, 32, false},
    {"map_kabe4.png", AssetKind::Image, 32, 32, false},
    {"map_kabe5.png", AssetKind::Image, 32, 32, false},
    {"map_kabe6.png", AssetKind::Image, 32, 32, false},
    {"map_kabe7.png", AssetKind::Image, 32, 32, false},
    {"map_kabe8.png", AssetKind::Image, 32, 32, false},
    {"map_kabe9.png", AssetKind::Image, 32, 32, false},
    {"map_kabe_ending.png", AssetKind::Image, 96, 64, false},
    // Stage backgrounds and the tunnel textures.
    {"map_scene0.png", AssetKind::Image, 640, 480, true},
    {"map_scene1.png", AssetKind::Image, 640, 480, true},
    {"map_scene2.png", AssetKind::Image, 640, 480, true},
    {"map_scene3.png", AssetKind::Image, 640, 480, true},
    {"map_scene4.png", AssetKind::Image, 640, 480, true},
    {"map_scene5.png", AssetKind::Image, 640, 480, true},
    {"map_scene6.png", AssetKind::Image, 640, 480, true},
    {"map_scene7a.png", AssetKind::Image, 640, 480, true},
    {"map_scene7b.png", AssetKind::Image, 640, 480, true},
    {"map_scene8a.png", AssetKind::Image, 640, 480, true},
    {"map_scene8b.png", AssetKind::Image, 640, 480, true},
    {"map_scene8c.png", AssetKind::Image, 640, 480, true},
    {"map_scene9.png", AssetKind::Image, 640, 480, true},
    {"map_scene9tex.png", AssetKind::Image, 512, 512, true},
    {"map_scene9tex2.png", AssetKind::Image, 512, 512, true},
    {"map_scene9tex3.png", AssetKind::Image, 512, 512, true},
    // Menu screens.
    {"title.png", AssetKind::Image, 640, 480, true},
    {"tutolial1.png", AssetKind::Image, 640, 480, true},
    {"tutolial2.png", AssetKind::Image, 640, 480, true},
    {"tutolial3.png", AssetKind::Image, 640, 480, true},
    {"SamnImage0.png", AssetKind::Image, 160, 90, true},
    {"SamnImage1.png", AssetKind::Image, 160, 90, true},
    {"SamnImage2.png", AssetKind::Image, 160, 90, true},
    {"SamnImage3.png", AssetKind::Image, 160, 90, true},
    {"SamnImage4.png", AssetKind::Image, 160, 90, true},
    {"SamnImage5.png", AssetKind::Image, 160, 90, true},
    {"SamnImage6.png", AssetKind::Image, 160, 90, true},
    {"SamnImage7.png", AssetKind::Image, 160, 90, true},
    {"SamnImage8.png", AssetKind::Image, 160, 90, true},
    {"SamnImage9.png", AssetKind::Image, 160, 90, true},
    {"SamnImage10.png", AssetKind::Image, 160, 90, true},
    {"SamnImage11.png", AssetKind::Image, 160, 90, true},
    {"SamnImage12.png", AssetKind::Image, 160, 90, true},
    {"SamnImage13.png", AssetKind::Image, 160, 90, true},
    {"SamnImage14.png", AssetKind::Image, 160, 90, true},
    {"SamnImage15.png", AssetKind::Image, 160, 90, true},
    {"SamnImage16.png", AssetKind::Image, 160, 90, true},
    {"SamnImage17.png", AssetKind::Image, 160, 90, true},
    {"SamnImage18.png", AssetKind::Image, 160, 90, true},
    {"SamnImage19.png", AssetKind::Image, 160, 90, true},
    {"SamnImageXX.png", AssetKind::Image, 160, 90, true},
    // Banners.
    {"text_ready.png", AssetKind::Image, 306, 64, false},
    {"text_final.png", AssetKind::Image, 586, 64, false},
    {"text_go.png", AssetKind::Image, 210, 100, false},
    {"text_clear.png", AssetKind::Image, 306, 64, false},
    {"text_failure.png", AssetKind::Image, 640, 100, false},
    {"text_timeattack.png", AssetKind::Image, 640, 100, false},
    {"text_setclear.png", AssetKind::Image, 640, 100, false},
    {"text_setfailed.png", AssetKind::Image, 640, 100, false},
    {"text_newrecord.png", AssetKind::Image, 640, 100, false},
    // Effects.
    {"magicRing.png", AssetKind::Image, 128, 128, false},
    {"magicRing_guide1.png", AssetKind::Image, 200, 150, false},
    {"magicRing_guide2.png", AssetKind::Image, 200, 150, false},
    {"charge_guide1.png", AssetKind::Image, 64, 64, false},
    {"charge_guide2.png", AssetKind::Image, 64, 64, false},
    {"animation_charge001.png", AssetKind::Image, 960, 576, false},
    // Ending.
    {"staff_title1.png", AssetKind::Image, 240, 30, false},
    {"staff_title2.png", AssetKind::Image, 240, 30, false},
    {"staff_title3.png", AssetKind::Image, 240, 30, false},
    {"staff_title4.png", AssetKind::Image, 240, 30, false},
    {"staff_title5.png", AssetKind::Image, 240, 30, false},
    {"staff_sozai1.png", AssetKind::Image, 600, 50, false},
    {"staff_sozai2.png", AssetKind::Image, 600, 50, false},
    {"staff_sozai3.png", AssetKind::Image, 600, 50, false},
    {"staff_sozai4.png", AssetKind::Image, 600, 50, false},
    {"staff_sozai5.png", AssetKind::Image, 600, 50, false},
    {"staff_sozai6.png", AssetKind::Image, 600, 50, false},
    {"staff_sozai7.png", AssetKind::Image, 600, 50, false},
    {"staff_sozai8.png", AssetKind::Image, 600, 50, false},
    {"endlogo.png", AssetKind::Image, 228, 100, false},
    {"staff_Tamiruz.png", AssetKind::Image, 170, 60, false},
    // Sound effects.
    {"tm2_shoot003.wav", AssetKind::Sound, 0, 0, false},
    {"tm2_metalhit000.wav", AssetKind::Sound, 0, 0, false},
    {"tm2_death000.wav", AssetKind::Sound, 0, 0, false},
    {"tm2_power001.wav", AssetKind::Sound, 0, 0, false},
    {"tm2_slash000.wav", AssetKind::Sound, 0, 0, false},
    {"kitty01.wav", AssetKind::Sound, 0, 0, false},
    {"tm2_counter000.wav", AssetKind::Sound, 0, 0, false},
    {"tm2_mind000.wav", AssetKind::Sound, 0, 0, false},
    {"cursor_move.wav", AssetKind::Sound, 0, 0, false},
    {"cursor_decide.wav", AssetKind::Sound, 0, 0, false},
    {"cursor_cancel.wav", AssetKind::Sound, 0, 0, false},
    // Music.
    {"05_velmor-wma.mp3", AssetKind::Music, 0, 0, false},
    {"09_velmor-wma.mp3", AssetKind::Music, 0, 0, false},
    {"game2.mp3", AssetKind::Music, 0, 0, false},
    {"Hero_In_Forest.mp3", AssetKind::Music, 0, 0, false},
    {"ruridas_24.mp3", AssetKind::Music, 0, 0, false},
    {"pride.mp3", AssetKind::Music, 0, 0, false},
    {"20_velmor-wma.mp3", AssetKind::Music, 0, 0, false},
    {"aurora.mp3", AssetKind::Music, 0, 0, false},
    {"merospi_god.mp3", AssetKind::Music, 0, 0, false},
    {"bravior.mp3", AssetKind::Music, 0, 0, false},
    {"05.mp3", AssetKind::Music, 0, 0, false},
};

// Worked out from the array itself, so adding or removing a row needs no second edit. It counts
// pictures, sounds and music together; code that wants one kind has to filter by it.
inline constexpr int assetCount = int(sizeof(assetList) / sizeof(assetList[0]));

// Cell grids the game cuts some pictures into (the picture size is cells x cell size).
struct AssetGrid {
    // Must match the name of a picture in assetList, as nothing else links the two tables.
    const char* name;
    // Cells across and down, then the size of one cell in pixels. The first pair multiplied by the
    // second gives the size of the picture.
    int across, down, cellW, cellH;
};

// In each row the cells fill the picture exactly, with no margin or gap. For "neko2.png" 3 x 18 =
// 54 and 4 x 19 = 76, the 54 x 76 of assetList; for "animation_charge001.png" 5 x 192 = 960 and 3
// x 192 = 576. Keep that true when either table changes, or the last cells would reach past the
// edge or leave a strip unused. Pictures without a row here have no grid recorded.
inline constexpr AssetGrid assetGrids[] = {
    {"neko2.png", 3, 4, 18, 19},
    {"coin.png", 6, 1, 18, 19},
    {"goal.png", 3, 4, 24, 32},
    {"itemImage.png", 4, 1, 32, 32},
    {"animation_charge001.png", 5, 3, 192, 192},
};
