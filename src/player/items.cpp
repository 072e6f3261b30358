// Item actions and the item bar.
#include "player/items.h"

#include "player/cat.h"

void drawItemBar(const Cat& cat) {}
