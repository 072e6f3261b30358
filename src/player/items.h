// Items the cat can hold and what they let it do; the item bar of the play screen.
#pragma once
#include <cstdint>

struct Cat;

enum ItemKind : int32_t { FlipRing = 0, TurnRing = 1, JumpCharge = 2, DashCharge = 3 };

// The held items at the top of the play screen; drawn right after the cat sprite.
void drawItemBar(const Cat& cat);
