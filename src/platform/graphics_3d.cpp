// Textured triangles in the default 3D view, projected here and drawn as 2D geometry: clipped at a
// near plane, and cut into strips along their depth so that affine texturing looks right.
#include "platform/graphics_local.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The eye sits where the z = 0 plane shows one unit per pixel with a 60 degree vertical view.
constexpr float Focal = 415.692193f; // 240 / tan(30 degrees)
constexpr float EyeZ = -Focal;
constexpr float NearDistance = 8.0f;
constexpr float StripRatio = 1.25f; // depth ratio within which affine texturing looks right
constexpr int MaxStrips = 8;

struct Point3 {
    float x, y, z, r, g, b, a, u, v;
};

Point3 toPoint(const Vertex3D& v) {
    return {v.x, v.y, v.z, float(v.r), float(v.g), float(v.b), float(v.a), v.u, v.v};
}

Point3 lerp(const Point3& p, const Point3& q, float t) {
    return {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t,
            p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t,
            p.a + (q.a - p.a) * t, p.u + (q.u - p.u) * t, p.v + (q.v - p.v) * t};
}

float depthOf(const Point3& p) {
    return p.z - EyeZ;
}

struct GeometryTarget {
    std::vector<SDL_Vertex> vertices;
    float uScale, uOffset, vScale, vOffset; // image u, v to texture coordinates
    float colorScale[3];
    float alphaScale;
};

SDL_Vertex project(const Point3& p, const GeometryTarget& t) {
    float d = depthOf(p);
    SDL_Vertex v;
    v.position.x = 320.0f + (p.x - 320.0f) * Focal / d;
    v.position.y = 240.0f - (p.y - 240.0f) * Focal / d;
    auto channel = [](float c, float scale) {
        float x = c * scale;
        return Uint8(x <= 0 ? 0 : x >= 255 ? 255 : int(x + 0.5f));
    };
    v.color = {channel(p.r, t.colorScale[0]), channel(p.g, t.colorScale[1]), channel(p.b, t.colorScale[2]),
               channel(p.a, t.alphaScale)};
    v.tex_coord.x = t.uOffset + p.u * t.uScale;
    v.tex_coord.y = t.vOffset + p.v * t.vScale;
    return v;
}

// Cuts away what lies behind the near plane, then projects what is left.
void emitClipped(const Point3& a, const Point3& b, const Point3& c, GeometryTarget& t) {
    const Point3* in[3] = {&a, &b, &c};
    Point3 poly[4];
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        const Point3& cur = *in[i];
        const Point3& nxt = *in[(i + 1) % 3];
        float dc = depthOf(cur) - NearDistance, dn = depthOf(nxt) - NearDistance;
        if (dc >= 0) poly[n++] = cur;
        if ((dc >= 0) != (dn >= 0)) poly[n++] = lerp(cur, nxt, dc / (dc - dn));
    }
    for (int k = 1; k + 1 < n; ++k) {
        t.vertices.push_back(project(poly[0], t));
        t.vertices.push_back(project(poly[k], t));
        t.vertices.push_back(project(poly[k + 1], t));
    }
}

float nearClamped(float d) {
    return d < NearDistance ? NearDistance : d;
}

// A lone triangle spanning much depth is split into four until each part looks right.
void emitTriangle(const Point3& a, const Point3& b, const Point3& c, GeometryTarget& t, int levels) {
    float da = nearClamped(depthOf(a)), db = nearClamped(depthOf(b)), dc = nearClamped(depthOf(c));
    float lo = std::min({da, db, dc}), hi = std::max({da, db, dc});
    if (levels > 0 && hi > lo * StripRatio) {
        Point3 ab = lerp(a, b, 0.5f), bc = lerp(b, c, 0.5f), ca = lerp(c, a, 0.5f);
        emitTriangle(a, ab, ca, t, levels - 1);
        emitTriangle(ab, b, bc, t, levels - 1);
        emitTriangle(ca, bc, c, t, levels - 1);
        emitTriangle(ab, bc, ca, t, levels - 1);
        return;
    }
    emitClipped(a, b, c, t);
}

bool samePoint(const Point3& p, const Point3& q) {
    return std::fabs(p.x - q.x) < 1e-3f && std::fabs(p.y - q.y) < 1e-3f && std::fabs(p.z - q.z) < 1e-3f &&
           p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a && std::fabs(p.u - q.u) < 1e-5f &&
           std::fabs(p.v - q.v) < 1e-5f;
}

// Two triangles that share an edge and form a parallelogram are drawn as one quad cut into strips
// across its depth, each strip spanning the same depth ratio, so the affine texture mapping of
// SDL_RenderGeometry stays close to perspective-correct.
bool emitQuad(const Point3* first, const Point3* second, GeometryTarget& t) {
    int unsharedFirst = -1, sharedCount = 0, unsharedSecond = -1;
    for (int i = 0; i < 3; ++i) {
        bool shared = false;
        for (int j = 0; j < 3; ++j)
            shared = shared || samePoint(first[i], second[j]);
        if (shared)
            ++sharedCount;
        else
            unsharedFirst = i;
    }
    for (int j = 0; j < 3; ++j) {
        bool shared = false;
        for (int i = 0; i < 3; ++i)
            shared = shared || samePoint(first[i], second[j]);
        if (!shared) unsharedSecond = j;
    }
    if (sharedCount != 2 || unsharedFirst < 0 || unsharedSecond < 0) return false;
    const Point3& p = first[unsharedFirst];
    const Point3& s1 = first[(unsharedFirst + 1) % 3];
    const Point3& s2 = first[(unsharedFirst + 2) % 3];
    const Point3& q = second[unsharedSecond];
    // Opposite corner of the parallelogram: every attribute must follow, or the quad is not flat.
    Point3 expect{s1.x + s2.x - p.x, s1.y + s2.y - p.y, s1.z + s2.z - p.z,
                  s1.r + s2.r - p.r, s1.g + s2.g - p.g, s1.b + s2.b - p.b,
                  s1.a + s2.a - p.a, s1.u + s2.u - p.u, s1.v + s2.v - p.v};
    float extent = std::fabs(s1.x - p.x) + std::fabs(s1.y - p.y) + std::fabs(s1.z - p.z) +
                   std::fabs(s2.x - p.x) + std::fabs(s2.y - p.y) + std::fabs(s2.z - p.z);
    float tol = 1e-3f * (1.0f + extent);
    if (std::fabs(expect.x - q.x) > tol || std::fabs(expect.y - q.y) > tol ||
        std::fabs(expect.z - q.z) > tol || std::fabs(expect.r - q.r) > 0.51f ||
        std::fabs(expect.g - q.g) > 0.51f || std::fabs(expect.b - q.b) > 0.51f ||
        std::fabs(expect.a - q.a) > 0.51f || std::fabs(expect.u - q.u) > 1e-4f ||
        std::fabs(expect.v - q.v) > 1e-4f)
        return false;

    // Corner (i, j) of the quad: i along p -> s1, j along p -> s2. Strips run across the direction
    // in which depth changes most.
    float alongFirst = std::fabs(depthOf(s1) - depthOf(p));
    float alongSecond = std::fabs(depthOf(s2) - depthOf(p));
    bool cutFirst = alongFirst >= alongSecond;
    const Point3& a = p;
    const Point3& b = cutFirst ? s1 : s2; // the cut direction
    const Point3& c = cutFirst ? s2 : s1; // the other direction
    const Point3& d = q;                  // b + c - a

    float other = (depthOf(c) - depthOf(a)) * 0.5f;
    float d0 = depthOf(a) + other, d1 = depthOf(b) + other;
    float lo = nearClamped(std::min(d0, d1)), hi = nearClamped(std::max(d0, d1));
    float cuts[MaxStrips + 3];
    int cutCount = 0;
    cuts[cutCount++] = 0.0f;
    if (hi > lo * StripRatio && std::fabs(d1 - d0) > 1e-3f) {
        int strips = int(std::ceil(std::log(hi / lo) / std::log(StripRatio)));
        strips = std::clamp(strips, 1, MaxStrips);
        for (int k = 0; k <= strips; ++k) {
            float depth = lo * std::pow(hi / lo, float(k) / float(strips));
            float at = (depth - d0) / (d1 - d0);
            if (at > 0.0f && at < 1.0f) cuts[cutCount++] = at;
        }
    }
    cuts[cutCount++] = 1.0f;
    for (int i = 1; i < cutCount; ++i) // a handful of values: insertion sort
        for (int j = i; j > 0 && cuts[j - 1] > cuts[j]; --j)
            std::swap(cuts[j - 1], cuts[j]);
    for (int k = 0; k + 1 < cutCount; ++k) {
        if (cuts[k + 1] - cuts[k] < 1e-5f) continue;
        Point3 a0 = lerp(a, b, cuts[k]), a1 = lerp(a, b, cuts[k + 1]);
        Point3 c0 = lerp(c, d, cuts[k]), c1 = lerp(c, d, cuts[k + 1]);
        emitClipped(a0, a1, c0, t);
        emitClipped(a1, c1, c0, t);
    }
    return true;
}

} // namespace

void drawTriangles3D(const Vertex3D* vertices, int count, int image, bool transparent) {
    ImageSlot* s = imageOf(image);
    if (!s || !vertices || count < 3) return;
    SDL_Texture* texture = textureFor(*s, transparent);
    DrawCommand c{};
    if (!texture || !textureCommand(c, texture, transparent)) return;
    // Brightness and strength go into the vertex colours.
    c.color[0] = c.color[1] = c.color[2] = c.color[3] = 255;

    static GeometryTarget t;
    t.vertices.clear();
    t.uScale = float(s->src.w) / float(s->shared->width);
    t.uOffset = float(s->src.x) / float(s->shared->width);
    t.vScale = float(s->src.h) / float(s->shared->height);
    t.vOffset = float(s->src.y) / float(s->shared->height);
    for (int i = 0; i < 3; ++i)
        t.colorScale[i] = float(g.bright[i]) / 255.0f;
    t.alphaScale = g.blend == BlendMode::None ? 1.0f : float(g.strength) / 255.0f;

    int triangles = count / 3;
    for (int i = 0; i < triangles; ++i) {
        Point3 first[3] = {toPoint(vertices[3 * i]), toPoint(vertices[3 * i + 1]),
                           toPoint(vertices[3 * i + 2])};
        if (i + 1 < triangles) {
            Point3 second[3] = {toPoint(vertices[3 * i + 3]), toPoint(vertices[3 * i + 4]),
                                toPoint(vertices[3 * i + 5])};
            if (emitQuad(first, second, t)) {
                ++i;
                continue;
            }
        }
        emitTriangle(first[0], first[1], first[2], t, 3);
    }
    if (t.vertices.empty()) return;
    c.kind = DrawKind::Geometry;
    c.count = uint32_t(t.vertices.size());
    submitDrawCommand(c, nullptr, t.vertices.data());
}
