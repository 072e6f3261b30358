// Keyboard and joypad state as the game reads them: DirectInput scan codes and joypad state words.
#pragma once
#include <cstdint>

// Fills 256 bytes indexed by scan code: 1 = down, 0 = up.
void readKeyboard(uint8_t state[256]);
// 1 when the key with this scan code is down; 0 for codes outside 0..255.
int keyDown(int scanCode);
// Joypad n (1..4): bit 0x1 down, 0x2 left, 0x4 right, 0x8 up, buttons 0x10..0x2000. 0 when absent.
uint32_t readJoypad(int padNumber);

// Scan codes the game names.
namespace Scan {
constexpr int Escape = 1, Return = 28, Z = 44, X = 45, RShift = 54, Space = 57, F1 = 59, F3 = 61, F11 = 87,
              F12 = 88, Up = 200, Left = 203, Right = 205, Down = 208;
}
// Maps a key name of the headless scripts ("UP", "Z", "F12", "5" ...) to its scan code, -1 when unknown.
int scanCodeByName(const char* name);
