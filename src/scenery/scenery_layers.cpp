// The scenery tunnel; its layers are filled in with the ending work.
#include "scenery/scenery_layers.h"

SceneryLayers* createSceneryLayers() {
    return new SceneryLayers{0};
}

void drawSceneryLayers(SceneryLayers* layers) {
    if (layers) layers->ringFrame += 1;
}

void releaseSceneryLayers(SceneryLayers* layers) {
    delete layers;
}
