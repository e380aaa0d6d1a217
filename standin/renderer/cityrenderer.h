#pragma once

#include "rendersettings.h"
#include "scene.h"

#include <QImage>

#include <cstdint>
#include <vector>

// A ray tracer for the city of a scene: boxes on a street grid, water, a low sun with shadows,
// street lamps and lit windows. Every pixel depends only on the scene, the lighting, the
// camera and its own position, so the same input gives the same picture on any number of
// threads.
class CityRenderer
{
public:
    CityRenderer(const Scene &scene, RenderSettings::Lighting lighting);

    // A picture of the camera flight at `time` seconds, `samples` × `samples` rays per pixel.
    QImage render(double time, int width, int height, int samples, int threads) const;

private:
    struct Camera
    {
        Vec3 position;
        Vec3 forward;
        Vec3 right;
        Vec3 up;
        float tanHalfFov = 0.5f;
    };
    struct Hit;
    struct Surface;
    // What a ray carries besides its line: its pixel's width as an angle, the pixel's random
    // seed and the moment of the flight.
    struct RayContext
    {
        float pixelAngle = 0.001f;
        std::uint32_t seed = 0;
        float time = 0.0f;
    };

    Camera cameraAt(double time) const;
    void buildGrids();
    bool intersect(const Vec3 &origin, const Vec3 &dir, float tMax, Hit &hit, bool anyHit) const;
    bool occluded(const Vec3 &origin, const Vec3 &dir, float tMax) const;
    Surface surfaceAt(
        const Hit &hit, const Vec3 &origin, const Vec3 &dir, const RayContext &context) const;
    Vec3 sky(const Vec3 &dir) const;
    Vec3 ambient(const Surface &s, const RayContext &context) const;
    Vec3 lamps(const Vec3 &p, const Vec3 &n) const;
    Vec3 trace(const Vec3 &origin, const Vec3 &dir, const RayContext &context, int depth) const;

    Scene scene;
    RenderSettings::Lighting lighting;

    // Buildings on a grid of square cells over the ground: each cell lists the boxes over it
    // and the height of the tallest, so that rays above the roofs pass by without a test.
    float cellSize = 8.0f;
    float gridX0 = 0, gridZ0 = 0;
    int cellsX = 0, cellsZ = 0;
    float gridTop = 0;
    std::vector<std::uint32_t> cellStart; // cellsX * cellsZ + 1 offsets into cellBoxes
    std::vector<std::uint32_t> cellBoxes;
    std::vector<float> cellHeight;

    // Lamps on a coarser grid: each cell lists the lamps whose light reaches into it.
    float lightCell = 16.0f;
    float lightX0 = 0, lightZ0 = 0;
    int lightCellsX = 0, lightCellsZ = 0;
    std::vector<std::uint32_t> lightStart;
    std::vector<std::uint32_t> lightIndex;

    Vec3 skyAverage;
};
