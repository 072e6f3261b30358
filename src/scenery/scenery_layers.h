// The pseudo-3D tunnel of moving textured walls behind the last set's stages and in the ending:
// a spinning ring and layers of quads gliding toward the viewer, fading in far and out near.
#pragma once
#include "platform/graphics.h"

#include <cstdint>

constexpr int MaxSceneryLayers = 9;
constexpr int SlicesPerLayer = 11;

// One quad of a layer: its centre, then its two triangles as the 3D triangle drawing takes them.
struct SceneSlice {
    float centreX, centreY, centreZ;
    Vertex3D vertices[6];
};

enum SceneryOrientation : int32_t { FacingViewer = 0, SideWall = 1, Floor = 2 };

struct SceneryLayer {
    int32_t orientation; // SceneryOrientation
    int32_t image;
    int32_t textureWidth, textureHeight; // pixels used of an image taken to be 512 x 512
    float halfWidth, halfHeight;
    float spacing;  // z between neighbouring slices
    float farEnd;   // invisible beyond
    float nearEnd;  // invisible before
    float farFull;  // fully opaque from here, coming nearer ...
    float nearFull; // ... up to here
    int32_t sliceCount;
    SceneSlice slices[SlicesPerLayer]; // far to near after each update
};

struct SceneryLayers {
    int32_t ringFrame; // frames drawn so far
    int32_t ringImage;
    float corners[6][4]; // per quad corner: fx, fy, fu, fv
    int32_t layerCount;
    SceneryLayer layers[MaxSceneryLayers];
};

// Builds the tunnel with its ring and four layers; the owner keeps the pointer and releases it.
SceneryLayers* createSceneryLayers();
// Adds a layer; a tenth is refused with a debug line (false). Slices get their positions when drawn.
bool registerLayer(SceneryLayers& layers, int orientation, int image, int textureWidth, int textureHeight,
                   float halfWidth, float halfHeight, float farEnd, float farFull, float nearFull,
                   float nearEnd, float centreX, float centreY);
// One drawn frame: advances, sorts and draws the layers. The tunnel moves only when drawn.
void drawSceneryLayers(SceneryLayers* layers);
// Releases the images it loaded and the object itself; nullptr does nothing.
void releaseSceneryLayers(SceneryLayers* layers);

// The ring's scale in the frame with this ringFrame: it grows for 20 frames, then stays.
double ringScaleOf(int ringFrame);
// The alpha a vertex at depth z gets in this layer (a layer with valid fade settings).
int fadeAlphaOf(const SceneryLayer& layer, float z);
