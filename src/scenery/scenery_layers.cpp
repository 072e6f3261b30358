// The scenery tunnel: slices stream toward the viewer at a fixed pace per drawn frame and wrap
// around, so eleven slices per layer make an endless stream.
#include "scenery/scenery_layers.h"

#include <cstdio>
#include <utility>

namespace {

// Two triangles per quad: corners 0, 1, 2 and 3, 4, 5. Columns fx, fy, fu, fv.
constexpr float CornerTable[6][4] = {
    {-1, +1, 0, 0}, {+1, +1, 1, 0}, {-1, -1, 0, 1}, {+1, -1, 1, 1}, {-1, -1, 0, 1}, {+1, +1, 1, 0},
};

constexpr float SliceSpeed = 3.0f;
constexpr float TexelScale = 0.001953125f; // 1 / 512: the textures are taken to be 512 x 512
constexpr double RingSpin = 0.02327037;    // radians per drawn frame

void placeVertices(const SceneryLayers& s, SceneryLayer& layer, SceneSlice& slice) {
    const float h = 0.5f * layer.spacing;
    for (int k = 0; k < 6; ++k) {
        const float fx = s.corners[k][0];
        const float fy = s.corners[k][1];
        Vertex3D& v = slice.vertices[k];
        switch (layer.orientation) {
        case FacingViewer:
            v.x = slice.centreX + layer.halfWidth * fx;
            v.y = slice.centreY + layer.halfHeight * fy;
            v.z = slice.centreZ;
            break;
        case SideWall:
            v.x = slice.centreX;
            v.y = slice.centreY + layer.halfHeight * fy;
            v.z = slice.centreZ + h * fx;
            break;
        case Floor:
            v.x = slice.centreX + layer.halfWidth * fx;
            v.y = slice.centreY;
            v.z = slice.centreZ + h * fy;
            break;
        default:
            break;
        }
    }
}

void updateLayer(SceneryLayers& s, int index) {
    SceneryLayer& layer = s.layers[index];
    for (int i = 0; i < layer.sliceCount; ++i) {
        layer.slices[i].centreZ -= SliceSpeed;
        placeVertices(s, layer, layer.slices[i]);
    }

    // Wrong fade settings would divide by zero or less; such a layer just drifts, and says so.
    char line[96];
    if (layer.farEnd - layer.farFull <= 0) {
        std::snprintf(line, sizeof line, "Object[%d].Fromの設定がおかしい\n", index);
        debugLine(line);
        return;
    }
    if (layer.nearFull - layer.nearEnd <= 0) {
        std::snprintf(line, sizeof line, "Object[%d].Toの設定がおかしい\n", index);
        debugLine(line);
        return;
    }

    // The loop is eleven spacings long, so wrapped slices keep their gaps. The vertices drawn this
    // frame stay where they were placed above.
    const float lo = layer.nearEnd - layer.spacing / 2;
    const float hi = layer.farEnd + layer.spacing / 2;
    for (int i = 0; i < layer.sliceCount; ++i) {
        SceneSlice& slice = layer.slices[i];
        for (Vertex3D& v : slice.vertices)
            v.a = uint8_t(fadeAlphaOf(layer, v.z));
        if (slice.centreZ < lo)
            slice.centreZ = hi - (lo - slice.centreZ);
        else if (slice.centreZ > hi)
            slice.centreZ = lo + (slice.centreZ - hi);
    }
}

// Farthest first, so the additive quads pile up from the back.
void sortLayer(SceneryLayer& layer) {
    for (int i = 0; i < layer.sliceCount - 1; ++i)
        for (int j = i + 1; j < layer.sliceCount; ++j)
            if (layer.slices[j].centreZ > layer.slices[i].centreZ)
                std::swap(layer.slices[i], layer.slices[j]);
}

} // namespace

double ringScaleOf(int ringFrame) {
    return ringFrame < 20 ? 0.04 * ringFrame : 0.8;
}

int fadeAlphaOf(const SceneryLayer& layer, float z) {
    if (z < layer.nearEnd || z > layer.farEnd) return 0;
    if (z <= layer.nearFull) return int(255.0f / (layer.nearFull - layer.nearEnd) * (z - layer.nearEnd));
    if (z <= layer.farFull) return 255;
    return int(255.0f / (layer.farEnd - layer.farFull) * (layer.farEnd - z));
}

SceneryLayers* createSceneryLayers() {
    SceneryLayers* s = new SceneryLayers{};
    s->ringFrame = 0;
    s->ringImage = loadImage("tpabj\\magicRing.png");
    for (int k = 0; k < 6; ++k)
        for (int c = 0; c < 4; ++c)
            s->corners[k][c] = CornerTable[k][c];
    s->layerCount = 0;

    // The two side walls share one texture.
    const int wall = loadImage("tpabj\\map_scene9tex.png");
    registerLayer(*s, SideWall, wall, 340, 512, 72, 180, 1000, 400, -200, -400, 544, 240);
    registerLayer(*s, SideWall, wall, 340, 512, 72, 180, 1000, 400, -200, -400, 96, 240);
    const int floor1 = loadImage("tpabj\\map_scene9tex2.png");
    registerLayer(*s, Floor, floor1, 512, 340, 300, 180, 1400, 400, -200, -400, 320, 0);
    const int floor2 = loadImage("tpabj\\map_scene9tex3.png");
    registerLayer(*s, Floor, floor2, 512, 340, 300, 180, 1400, 400, -200, -400, 320, 0);
    return s;
}

bool registerLayer(SceneryLayers& s, int orientation, int image, int textureWidth, int textureHeight,
                   float halfWidth, float halfHeight, float farEnd, float farFull, float nearFull,
                   float nearEnd, float centreX, float centreY) {
    if (s.layerCount >= MaxSceneryLayers) {
        debugLine("オブジェクト登録オーバー\n");
        return false;
    }
    SceneryLayer& layer = s.layers[s.layerCount];
    s.layerCount += 1;
    layer.orientation = orientation;
    layer.image = image;
    layer.textureWidth = textureWidth;
    layer.textureHeight = textureHeight;
    layer.halfWidth = halfWidth;
    layer.halfHeight = halfHeight;
    layer.spacing = (farEnd - nearEnd) / 10;
    layer.farEnd = farEnd;
    layer.nearEnd = nearEnd;
    layer.farFull = farFull;
    layer.nearFull = nearFull;
    layer.sliceCount = SlicesPerLayer;
    for (int i = 0; i < SlicesPerLayer; ++i) {
        SceneSlice& slice = layer.slices[i];
        // Slice 0 starts just before the near end and wraps to the far end in the first update.
        slice.centreX = centreX;
        slice.centreY = centreY;
        slice.centreZ = nearEnd + float(i - 1) * layer.spacing;
        for (int k = 0; k < 6; ++k) {
            Vertex3D& v = slice.vertices[k];
            v = Vertex3D{};
            v.r = v.g = v.b = v.a = 255;
            v.u = s.corners[k][2] * float(textureWidth) * TexelScale;
            v.v = s.corners[k][3] * float(textureHeight) * TexelScale;
        }
    }
    return true;
}

void drawSceneryLayers(SceneryLayers* s) {
    if (!s) return;
    for (int i = 0; i < s->layerCount; ++i)
        updateLayer(*s, i);
    for (int i = 0; i < s->layerCount; ++i)
        sortLayer(s->layers[i]);

    setBlendMode(BlendMode::Add, 172);
    setBilinearFiltering(true);
    s->ringFrame += 1;
    const double scale = ringScaleOf(s->ringFrame);
    drawImageRotated(320, 240, scale, RingSpin * s->ringFrame, s->ringImage, true, false);
    drawImageRotated(320, 240, scale, -RingSpin * s->ringFrame, s->ringImage, true, false);
    for (int i = 0; i < s->layerCount; ++i) {
        const SceneryLayer& layer = s->layers[i];
        for (int j = 0; j < layer.sliceCount; ++j)
            drawTriangles3D(layer.slices[j].vertices, 6, layer.image, true);
    }
    setBilinearFiltering(false);
    setBlendMode(BlendMode::None, 0);
}

void releaseSceneryLayers(SceneryLayers* s) {
    if (!s) return;
    deleteImage(s->ringImage);
    // Layers may share an image; each is given back once.
    for (int i = 0; i < s->layerCount; ++i) {
        bool shared = false;
        for (int j = 0; j < i; ++j)
            shared = shared || s->layers[j].image == s->layers[i].image;
        if (!shared) deleteImage(s->layers[i].image);
    }
    delete s;
}
