// Keyboard and joypads over SDL: SDL scancodes become DirectInput scan codes through one table,
// game controllers and plain joysticks become joypad state words. Headless, the keys come from
// the headless setters (and events pushed into SDL's queue), joypad 1 from the scripted pad, and
// no physical device is read: only SDL's virtual joysticks, which tests attach.
#include "platform/devices.h"

#include "platform/files.h"
#include "platform/headless.h"
#include "platform/platform_sdl.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct ScanPair {
    SDL_Scancode sdl;
    uint8_t scan;
};

// DirectInput scan codes of the keys of PC keyboards (US, ISO and Japanese layouts).
constexpr ScanPair scanPairs[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64},
    {SDL_SCANCODE_F14, 0x65},
    {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70}, // katakana / hiragana
    {SDL_SCANCODE_INTERNATIONAL1, 0x73}, // ro
    {SDL_SCANCODE_INTERNATIONAL4, 0x79}, // henkan
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B}, // muhenkan
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, // yen
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_AUDIOPREV, 0x90},
    {SDL_SCANCODE_AUDIONEXT, 0x99},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_MUTE, 0xA0},
    {SDL_SCANCODE_CALCULATOR, 0xA1},
    {SDL_SCANCODE_AUDIOPLAY, 0xA2},
    {SDL_SCANCODE_AUDIOSTOP, 0xA4},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE},
    {SDL_SCANCODE_VOLUMEUP, 0xB0},
    {SDL_SCANCODE_AC_HOME, 0xB2},
    {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_POWER, 0xDE},
    {SDL_SCANCODE_SLEEP, 0xDF},
};

// Built at compile time so that a key event needs one array read instead of a search through the
// pairs. A scancode with no pair keeps the code 0, which handleDeviceEvent takes as a key to
// ignore.
struct ScanTable {
    uint8_t codes[SDL_NUM_SCANCODES];
    constexpr ScanTable() : codes() {
        for (const ScanPair& p : scanPairs)
            codes[p.sdl] = p.scan;
    }
};
constexpr ScanTable scanTable;

struct NamedScan {
    const char* name;
    int scan;
};

// Names of the headless scripts, plus a few more for convenience.
constexpr NamedScan keyNames[] = {
    {"UP", 0xC8},       {"DOWN", 0xD0},      {"LEFT", 0xCB},        {"RIGHT", 0xCD},  {"ESC", 0x01},
    {"ESCAPE", 0x01},   {"RETURN", 0x1C},    {"ENTER", 0x1C},       {"RSHIFT", 0x36}, {"LSHIFT", 0x2A},
    {"SPACE", 0x39},    {"TAB", 0x0F},       {"BACKSPACE", 0x0E},   {"BACK", 0x0E},   {"LCTRL", 0x1D},
    {"RCTRL", 0x9D},    {"LALT", 0x38},      {"RALT", 0xB8},        {"INSERT", 0xD2}, {"DELETE", 0xD3},
    {"HOME", 0xC7},     {"END", 0xCF},       {"PGUP", 0xC9},        {"PAGEUP", 0xC9}, {"PGDN", 0xD1},
    {"PAGEDOWN", 0xD1}, {"MINUS", 0x0C},     {"EQUALS", 0x0D},      {"COMMA", 0x33},  {"PERIOD", 0x34},
    {"SLASH", 0x35},    {"SEMICOLON", 0x27}, {"NUMPADENTER", 0x9C},
};

// The embedded zeros end the first two rows. The literal's own terminator ends the third.
constexpr char letterRows[] = "QWERTYUIOP\0ASDFGHJKL\0ZXCVBNM";

// Finds the scan code of a capital letter, or -1 for any other character. For example 'S' is in
// row 1 at column 1, so it gives 0x1E + 1 = 0x1F.
int letterScan(char c) {
    // The letters of a row have consecutive scan codes: Q.. from 0x10, A.. from 0x1E, Z.. from 0x2C.
    const int rowStart[] = {0x10, 0x1E, 0x2C};
    int row = 0, col = 0;
    for (char k : letterRows) {
        // The final terminator raises row to 3, but the loop ends there, so rowStart is not read
        // past its end.
        if (k == '\0') {
            ++row;
            col = 0;
            continue;
        }
        if (k == c) return rowStart[row] + col;
        ++col;
    }
    return -1;
}

// Indexed by DirectInput scan code, 1 while the key is down. SDL key events and the headless
// setters write the same array, so readers need not know where a press came from.
uint8_t keys[256];

constexpr int MaxPads = 4;
// A slot is free when its joystick is null. The slot's index plus one is the number that
// readJoypad takes.
struct Pad {
    SDL_GameController* controller;
    SDL_Joystick* joystick; // set for both kinds; owned only when controller is null
    // Removal events name a pad by this id. A device index will not do, since it can shift as
    // other devices come and go.
    SDL_JoystickID instance;
};
Pad pads[MaxPads];
bool devicesStarted = false;

// 32767 / 4 is 8191: smaller stick movements, such as drift around the centre, count as no
// direction.
constexpr int StickQuarter = 32767 / 4;
constexpr int TriggerHalf = 32767 / 2;

void openPad(int deviceIndex) {
    // Checked before anything is opened, so that a pad plugged into the machine cannot disturb a
    // headless run.
    if (headlessActive() && !SDL_JoystickIsVirtual(deviceIndex)) return;
    SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // SDL also queues an added event for devices present at start, which startDevices has already
    // opened. Without this check one device could fill two slots.
    for (const Pad& p : pads)
        if (p.joystick && p.instance == instance) return;
    // The first free slot is taken, so open pads keep their numbers. With all four slots taken the
    // device is ignored.
    for (Pad& p : pads) {
        if (p.joystick) continue;
        if (SDL_IsGameController(deviceIndex)) {
            p.controller = SDL_GameControllerOpen(deviceIndex);
            // This joystick is borrowed from the controller and goes away with it, so closePad
            // closes only the controller.
            p.joystick = p.controller ? SDL_GameControllerGetJoystick(p.controller) : nullptr;
        }
        // Reached for a device without a controller mapping, and also when opening it as a
        // controller failed.
        if (!p.joystick) {
            p.controller = nullptr;
            p.joystick = SDL_JoystickOpen(deviceIndex);
        }
        if (p.joystick) p.instance = SDL_JoystickInstanceID(p.joystick);
        // Only one slot is tried. If the device did not open, joystick is still null and the slot
        // stays free.
        return;
    }
}

void closePad(Pad& p) {
    if (p.controller)
        SDL_GameControllerClose(p.controller);
    else if (p.joystick)
        SDL_JoystickClose(p.joystick);
    // Clearing the joystick frees the slot for the next device. The other pads do not move up.
    p = Pad{};
}

// SDL's y axis grows downwards, so a positive y is down (0x1). A diagonal sets two bits: x =
// -20000 with y = 9000 gives 0x2 | 0x1 = 0x3.
uint32_t directionsOf(int x, int y) {
    uint32_t word = 0;
    if (y > StickQuarter) word |= 0x1;
    if (x < -StickQuarter) word |= 0x2;
    if (x > StickQuarter) word |= 0x4;
    if (y < -StickQuarter) word |= 0x8;
    return word;
}

// The D-pad and the left stick set the same four low bits, so either one steers and the caller
// cannot tell them apart.
uint32_t controllerWord(SDL_GameController* c) {
    struct ButtonBit {
        SDL_GameControllerButton button;
        uint32_t bit;
    };
    static const ButtonBit buttons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x1},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x2},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x4},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x8},
        {SDL_CONTROLLER_BUTTON_A, 0x10},
        {SDL_CONTROLLER_BUTTON_B, 0x20},
        {SDL_CONTROLLER_BUTTON_X, 0x40},
        {SDL_CONTROLLER_BUTTON_Y, 0x80},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x400},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x800},
        {SDL_CONTROLLER_BUTTON_START, 0x1000},
        {SDL_CONTROLLER_BUTTON_BACK, 0x2000},
    };
    uint32_t word = 0;
    for (const ButtonBit& b : buttons)
        if (SDL_GameControllerGetButton(c, b.button)) word |= b.bit;
    // SDL reports triggers as axes from 0 to 32767, not as buttons, so each counts as pressed
    // above 16383. They fill the bits 0x100 and 0x200 that the table leaves out.
    if (SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > TriggerHalf) word |= 0x100;
    if (SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > TriggerHalf) word |= 0x200;
    word |= directionsOf(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX),
                         SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    return word;
}

// The direction bits match controllerWord, but without a mapping the buttons follow the device's
// own numbering.
uint32_t joystickWord(SDL_Joystick* j) {
    uint32_t word = 0;
    if (SDL_JoystickNumAxes(j) >= 2)
        word |= directionsOf(SDL_JoystickGetAxis(j, 0), SDL_JoystickGetAxis(j, 1));
    if (SDL_JoystickNumHats(j) >= 1) {
        Uint8 hat = SDL_JoystickGetHat(j, 0);
        if (hat & SDL_HAT_DOWN) word |= 0x1;
        if (hat & SDL_HAT_LEFT) word |= 0x2;
        if (hat & SDL_HAT_RIGHT) word |= 0x4;
        if (hat & SDL_HAT_UP) word |= 0x8;
    }
    int buttons = SDL_JoystickNumButtons(j);
    // Button 0 is 0x10 and button 2 is 0x40. Button 27 reaches 0x80000000, the top bit of the
    // word, so later buttons have no place.
    for (int i = 0; i < buttons && i < 28; ++i)
        if (SDL_JoystickGetButton(j, i)) word |= 0x10u << i;
    return word;
}

// A community mapping file holds about 2000 lines for all systems together. SDL's insert takes longer
// the more mappings it holds (100 000 take minutes), so the file is cut after this many mappings for
// this system, and one of another kind (a FIFO, a folder) or of absurd size is not read at all.
constexpr int64_t MaxMappingFileBytes = 4 << 20;
constexpr int MaxMappings = 3000;

// A line SDL takes as a mapping here: not a comment, and for this system or for any.
bool isMappingHere(const char* line, size_t length, const std::string& platformField) {
    // A carriage return counts as blank too, so an empty line of a file with CRLF line ends is not
    // taken for a mapping.
    size_t first = 0;
    while (first < length && (line[first] == ' ' || line[first] == '\t' || line[first] == '\r'))
        ++first;
    if (first == length || line[first] == '#') return false;
    const std::string text(line + first, length - first);
    return text.find("platform:") == std::string::npos || text.find(platformField) != std::string::npos;
}

// Walks the lines to find how much of the file may be used, then hands SDL that leading part in
// one piece. A file that cannot be read is passed over without a message, and the pads work with
// SDL's own mappings.
void addMappingFile() {
    std::vector<uint8_t> bytes;
    if (!readWholeFileWithin("gamecontrollerdb.txt", bytes, MaxMappingFileBytes)) return;
    const std::string platformField = std::string("platform:") + SDL_GetPlatform();
    size_t end = 0;
    int mappings = 0;
    // Only lines that pass isMappingHere count towards the limit. The loop stops right after the
    // line that reaches it, leaving end at the start of the next line.
    for (size_t start = 0; start < bytes.size() && mappings < MaxMappings; start = end) {
        size_t feed = start;
        while (feed < bytes.size() && bytes[feed] != '\n')
            ++feed;
        // Steps over the newline, or stops at the end of the data when the last line has none.
        // Either way end is beyond start, so the loop moves on.
        end = feed < bytes.size() ? feed + 1 : feed;
        if (isMappingHere(reinterpret_cast<const char*>(bytes.data()) + start, feed - start, platformField))
            ++mappings;
    }
    if (end == 0) return;
    // The stream reads straight from bytes, which must outlive the call below. Its 1 makes SDL
    // close the stream.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(end));
    if (rw && SDL_GameControllerAddMappingsFromRW(rw, 1) < 0)
        std::fprintf(stderr, "platform: gamecontrollerdb.txt: %s\n", SDL_GetError());
}

} // namespace

// The order matters: the hints are set before the subsystem starts and reads them, and the
// mappings are added before any pad is opened.
void startDevices() {
    // The Wii Remote belongs to our own kit; SDL must not open it as a joystick.
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI_WII, "0");
    if (headlessActive()) {
        // No hardware, and no window focus either, which SDL otherwise waits for before it reads pads.
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    }
    // On failure devicesStarted stays false, so openPad is not called for later events. Key events
    // still work.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "platform: no joypad support: %s\n", SDL_GetError());
        return;
    }
    devicesStarted = true;
    // SDL_IsGameController is true only for a device with a mapping. Added after the pads were
    // opened, the file would leave its devices as plain joysticks.
    addMappingFile();
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        openPad(i);
}

// Pads are closed while the subsystem is still up, since their handles are no longer valid once it
// has quit.
void stopDevices() {
    for (Pad& p : pads)
        closePad(p);
    if (devicesStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    devicesStarted = false;
    if (!headlessActive()) std::memset(keys, 0, sizeof keys);
}

void handleDeviceEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int sc = event.key.keysym.scancode;
        // Events can be pushed into the queue with any scancode, so it is checked before it
        // indexes the table.
        uint8_t code = sc >= 0 && sc < SDL_NUM_SCANCODES ? scanTable.codes[sc] : 0;
        // Key repeats arrive as further key-down events and just store 1 again. Two SDL keys with
        // one scan code, such as BACKSLASH and NONUSHASH (0x2B), share an entry.
        if (code) keys[code] = event.type == SDL_KEYDOWN ? 1 : 0;
        break;
    }
    case SDL_JOYDEVICEADDED:
        // Here which is a device index, as openPad expects. In the removal event below it is an
        // instance id.
        if (devicesStarted) openPad(event.jdevice.which);
        break;
    case SDL_JOYDEVICEREMOVED:
        for (Pad& p : pads)
            if (p.joystick && p.instance == event.jdevice.which) closePad(p);
        break;
    default:
        break;
    }
}

// In a headless run the held keys belong to the script, so they are left alone;
// headlessReleaseAllKeys clears them.
void releaseRealKeys() {
    if (!headlessActive()) std::memset(keys, 0, sizeof keys);
}

// The caller's buffer must hold 256 bytes: the parameter is only a pointer, and the size copied is
// that of keys.
void readKeyboard(uint8_t state[256]) {
    std::memcpy(state, keys, sizeof keys);
}

// A code out of range reads as not pressed, including the -1 that scanCodeByName returns for an
// unknown name.
int keyDown(int scanCode) {
    return scanCode >= 0 && scanCode < 256 ? keys[scanCode] : 0;
}

// Pads count from 1, and a number without a pad reads as 0, the same as a pad with nothing
// pressed.
uint32_t readJoypad(int padNumber) {
    if (padNumber < 1 || padNumber > MaxPads) return 0;
    const HeadlessSettings& h = headlessSettings();
    // The scripted pad hides whatever is in the first slot. When it is not connected, a virtual
    // joystick there is read instead.
    if (headlessActive() && padNumber == 1 && h.padConnected) return h.padButtons;
    const Pad& p = pads[padNumber - 1];
    // A pad can be unplugged before its removal event is handled. Until then it reads as nothing
    // pressed.
    if (!p.joystick || !SDL_JoystickGetAttached(p.joystick)) return 0;
    return p.controller ? controllerWord(p.controller) : joystickWord(p.joystick);
}

// Case does not matter. The forms are tried in turn: a single character, a decimal scan code, a
// function key, then the name table. The result is -1 when none fits.
int scanCodeByName(const char* name) {
    if (!name || !*name) return -1;
    char upper[16];
    size_t n = std::strlen(name);
    // The buffer holds 15 characters and the terminator, more than the longest name in the table
    // needs.
    if (n >= sizeof upper) return -1;
    for (size_t i = 0; i <= n; ++i)
        upper[i] = char(std::toupper((unsigned char)name[i]));

    if (n == 1) {
        char c = upper[0];
        // The digit row runs from 1 to 9 and then 0, so '7' gives 0x02 + 6 = 0x08 and '0' comes
        // after '9' at 0x0B.
        if (c >= '1' && c <= '9') return 0x02 + (c - '1');
        if (c == '0') return 0x0B;
        return letterScan(c);
    }
    // Two or more digits are a scan code itself ("05" is scan code 5, "5" the key 5).
    bool digits = true;
    for (size_t i = 0; i < n; ++i)
        digits = digits && std::isdigit((unsigned char)upper[i]);
    if (digits) {
        // Read as decimal, so "28" is 0x1C, the Return key. Values above 255 are refused.
        long v = std::strtol(upper, nullptr, 10);
        return v >= 0 && v <= 255 ? int(v) : -1;
    }
    // A lone "F" was already handled as a letter. A name like "FOO" fails the digit test and goes
    // on to the table.
    if (upper[0] == 'F' && n <= 3 && std::isdigit((unsigned char)upper[1]) &&
        (n == 2 || std::isdigit((unsigned char)upper[2]))) {
        int f = std::atoi(upper + 1);
        // F1 to F10 are consecutive, so F5 gives 0x3B + 4 = 0x3F. F11 and F12 lie apart from them.
        if (f >= 1 && f <= 10) return 0x3B + f - 1;
        if (f == 11) return 0x57;
        if (f == 12) return 0x58;
        return -1;
    }
    for (const NamedScan& k : keyNames)
        if (std::strcmp(k.name, upper) == 0) return k.scan;
    return -1;
}

// Codes out of range are ignored, so the -1 of an unknown key name presses nothing.
void headlessSetKey(int scanCode, bool down) {
    if (scanCode >= 0 && scanCode < 256) keys[scanCode] = down ? 1 : 0;
}

void headlessReleaseAllKeys() {
    std::memset(keys, 0, sizeof keys);
}
