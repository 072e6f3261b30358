// The pseudo-3D tunnel of moving textured walls behind the last set's stages and in the ending.
#pragma once

struct SceneryLayers {
    int ringFrame; // frames drawn so far
};

// Builds the tunnel with its images; the owner keeps the pointer and releases it.
SceneryLayers* createSceneryLayers();
// One drawn frame: advances, sorts and draws the layers.
void drawSceneryLayers(SceneryLayers* layers);
// Releases the images it loaded and the object itself; nullptr does nothing.
void releaseSceneryLayers(SceneryLayers* layers);
