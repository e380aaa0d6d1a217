/*
 * Draws a city of boxes by ray tracing, one image per call of render. The constructor sorts
 * buildings and lights into two flat grids over the ground plane, which the const drawing methods
 * then only read, so rows can be drawn in parallel. For each sample, trace finds the nearest hit
 * with intersect, has surfaceAt describe it and adds sun, ambient and lamp light, then reflection
 * and fog. Variation comes from hashes of building, pixel and sample numbers instead of a running
 * generator, so the result does not depend on the order in which rows are drawn.
 */
#include "cityrenderer.h"

#include "parallelfor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();
// Rays that leave a surface start this far along its normal; started on the surface itself,
// rounding could make them hit it again.
constexpr float surfaceOffset = 2e-3f;
constexpr float pi = 3.14159265358979f;
// Rays per shaded point in the gathered ambient light; the cost of that mode grows directly with
// it.
constexpr int giRays = 5;
constexpr float giReach = 60.0f;
constexpr float windowGlow = 2.4f;
// Must follow the window limits in surfaceAt: 0.84 - 0.26 = 0.58 of the height and 0.84 - 0.16 =
// 0.68 of the width, about 0.39 of the cell.
constexpr float windowShare = 0.58f * 0.68f; // window area of a facade cell
const Vec3 glassColour(0.035f, 0.04f, 0.05f);
const Vec3 warmWindow(1.0f, 0.70f, 0.40f);
const Vec3 coolWindow(0.80f, 0.88f, 1.0f);

// Scrambles the bits so that neighbouring inputs give unrelated outputs. 0 maps to 0, which is why
// the version with two arguments adds a constant first.
std::uint32_t mix(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

std::uint32_t mix(std::uint32_t a, std::uint32_t b)
{
    return mix(a ^ mix(b + 0x9e3779b9U));
}

float unit(std::uint32_t h)
{
    // The upper 24 bits fit a float exactly, so the largest result is 16777215/16777216 and 1.0 is
    // never reached. Converting all 32 bits could round up to 1.0.
    return float(h >> 8) * (1.0f / 16777216.0f);
}

float fract(float v)
{
    return v - std::floor(v);
}

float smoothstep(float a, float b, float v)
{
    // a and b must differ. The result runs from 0 at a to 1 at b with level ends; halfway, t = 0.5
    // gives 0.25 * 2 = 0.5.
    const float t = clamp01((v - a) / (b - a));
    return t * t * (3.0f - 2.0f * t);
}

// Filmic curve, then the sRGB transfer, as one table over [0, 1] so that a pixel costs no powers.
const std::array<unsigned char, 4097> &displayTable()
{
    static const std::array<unsigned char, 4097> table = [] {
        // The entries hold the sRGB step, indexed by a value that display has already put through
        // its curve. There are 4097 of them so that both 0 and 1 have their own.
        std::array<unsigned char, 4097> t {};
        for (int i = 0; i <= 4096; ++i) {
            const double v = i / 4096.0;
            const double s = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
            t[std::size_t(i)] = (unsigned char)std::lround(std::clamp(s, 0.0, 1.0) * 255.0);
        }
        return t;
    }();
    return table;
}

unsigned char display(float linear)
{
    const float c = std::max(linear, 0.0f);
    // The curve passes 1 for very bright input, so the clamp keeps the index at 4096 or below. A
    // linear 1.0 gives 2.54 / 3.16, about 0.804, and so entry 3292.
    const float mapped = clamp01((c * (2.51f * c + 0.03f)) / (c * (2.43f * c + 0.59f) + 0.14f));
    return displayTable()[std::size_t(mapped * 4096.0f + 0.5f)];
}

Vec3 catmullRom(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2, const Vec3 &p3, float t)
{
    // The curve passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape its direction
    // there, which makes neighbouring segments join smoothly.
    const float t2 = t * t;
    const float t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2
               + (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3)
        * 0.5f;
}

// Entry into a box along a ray, with the axis and side of the face it enters through.
bool enterBox(const float lo[3], const float hi[3], const float o[3], const float inv[3],
    float tMax, float &tHit, int &axis, float &side)
{
    // [t0, t1] is the stretch of the ray inside all axis ranges seen so far. For a box from 2 to 4
    // on x, a ray from 0 with direction 1 narrows it to [2, 4].
    float t0 = 0.0f;
    float t1 = tMax;
    int a = -1;
    float s = 0.0f;
    for (int k = 0; k < 3; ++k) {
        float tn = (lo[k] - o[k]) * inv[k];
        float tf = (hi[k] - o[k]) * inv[k];
        // A ray running up an axis enters by the low face (-1). When the two distances come out
        // swapped it runs down the axis and enters by the high face (+1).
        float face = -1.0f;
        if (tn > tf) {
            std::swap(tn, tf);
            face = 1.0f;
        }
        // A NaN, from a ray lying in the plane of a face, fails this comparison and leaves t0 as
        // it is.
        if (tn > t0) {
            t0 = tn;
            a = k;
            s = face;
        }
        t1 = std::min(t1, tf);
        if (!(t0 <= t1))
            return false;
    }
    // No axis moved t0 beyond 0, so the ray starts inside the box or on its face; that does not
    // count as entering.
    if (a < 0)
        return false;
    tHit = t0;
    axis = a;
    side = s;
    return true;
}

} // namespace

// What intersect found. index means something only for a building; the defaults of axis and side
// describe a face that looks up.
struct CityRenderer::Hit
{
    enum class Kind { None, Ground, Building };
    Kind kind = Kind::None;
    float t = infinity;
    std::uint32_t index = 0;
    int axis = 1;
    float side = 1.0f;
};

// What trace needs to shade a hit. reflectance is the share mirrored when looking straight on, and
// 0 turns reflection off; occlusion scales the ambient light only in the Lumen mode.
struct CityRenderer::Surface
{
    Vec3 p;
    Vec3 n;
    Vec3 albedo;
    Vec3 emission;
    float reflectance = 0.0f;
    bool mirror = false; // reflects the city, not only the sky
    float occlusion = 1.0f;
};

CityRenderer::CityRenderer(const Scene &scene, RenderSettings::Lighting lighting)
    : scene(scene)
    , lighting(lighting)
{
    // Builds the table now instead of in the first pixel that needs it, when the drawing threads
    // are already running.
    displayTable();
    buildGrids();
    skyAverage = lerp(scene.skyHorizon, scene.skyZenith, 0.6f) * 0.6f;
}

// Fills both grids. Cell c owns the entries from start[c] up to, but not including, start[c + 1]
// of one flat index array. An empty list leaves its grid unbuilt, and the readers test the cell
// count before using it.
void CityRenderer::buildGrids()
{
    const std::vector<Building> &boxes = scene.buildings;
    if (!boxes.empty()) {
        float x0 = infinity, z0 = infinity, x1 = -infinity, z1 = -infinity;
        for (const Building &b : boxes) {
            x0 = std::min(x0, b.min.x);
            z0 = std::min(z0, b.min.z);
            x1 = std::max(x1, b.max.x);
            z1 = std::max(z1, b.max.z);
            gridTop = std::max(gridTop, b.max.y);
        }
        // Cells grow with the city so that a huge one cannot ask for a huge grid.
        cellSize = std::max(8.0f, std::max(x1 - x0, z1 - z0) / 1024.0f);
        gridX0 = x0;
        gridZ0 = z0;
        // At least one cell, even for a city without width. A width of 100 with cells of 8 gives
        // 12.5, so 13 cells.
        cellsX = std::max(1, int(std::ceil((x1 - x0) / cellSize)));
        cellsZ = std::max(1, int(std::ceil((z1 - z0) / cellSize)));
        // The clamp matters at the far edge: with 10 cells of 8, a box ending at 80 would fall
        // into cell 10 and is put into cell 9.
        const auto range = [&](float lo, float hi, float origin, int cells, int &a, int &b) {
            a = std::clamp(int(std::floor((lo - origin) / cellSize)), 0, cells - 1);
            b = std::clamp(int(std::floor((hi - origin) / cellSize)), 0, cells - 1);
        };
        std::vector<std::uint32_t> counts(std::size_t(cellsX) * cellsZ, 0);
        cellHeight.assign(counts.size(), 0.0f);
        // The first pass counts the boxes of each cell. The counts then become start positions (2,
        // 0, 1 gives 0, 2, 2, 3) and are zeroed, to serve in the second pass as the fill position
        // within each cell.
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                // One entry more than there are cells, so that the last cell has an end too.
                cellStart.assign(counts.size() + 1, 0);
                for (std::size_t c = 0; c < counts.size(); ++c)
                    cellStart[c + 1] = cellStart[c] + counts[c];
                cellBoxes.assign(cellStart.back(), 0);
                std::fill(counts.begin(), counts.end(), 0);
            }
            for (std::uint32_t i = 0; i < boxes.size(); ++i) {
                int ax, bx, az, bz;
                range(boxes[i].min.x, boxes[i].max.x, gridX0, cellsX, ax, bx);
                range(boxes[i].min.z, boxes[i].max.z, gridZ0, cellsZ, az, bz);
                for (int z = az; z <= bz; ++z) {
                    for (int x = ax; x <= bx; ++x) {
                        const std::size_t c = std::size_t(z) * cellsX + x;
                        if (pass == 1) {
                            cellBoxes[cellStart[c] + counts[c]] = i;
                            // The highest top of any box touching the cell, by which intersect
                            // passes over whole cells below a ray.
                            cellHeight[c] = std::max(cellHeight[c], boxes[i].max.y);
                        }
                        ++counts[c];
                    }
                }
            }
        }
    }

    const std::vector<PointLight> &lights = scene.lights;
    if (!lights.empty()) {
        // The bounds include each light's radius, so a point outside this grid is out of reach of
        // every light.
        float x0 = infinity, z0 = infinity, x1 = -infinity, z1 = -infinity;
        for (const PointLight &l : lights) {
            x0 = std::min(x0, l.position.x - l.radius);
            z0 = std::min(z0, l.position.z - l.radius);
            x1 = std::max(x1, l.position.x + l.radius);
            z1 = std::max(z1, l.position.z + l.radius);
        }
        lightCell = std::max(16.0f, std::max(x1 - x0, z1 - z0) / 512.0f);
        lightX0 = x0;
        lightZ0 = z0;
        lightCellsX = std::max(1, int(std::ceil((x1 - x0) / lightCell)));
        lightCellsZ = std::max(1, int(std::ceil((z1 - z0) / lightCell)));
        std::vector<std::vector<std::uint32_t>> cells(std::size_t(lightCellsX) * lightCellsZ);
        for (std::uint32_t i = 0; i < lights.size(); ++i) {
            const PointLight &l = lights[i];
            // Truncation is enough here, unlike in lamps: x0 is the minimum over all lights, so
            // the difference is not negative.
            const int ax
                = std::clamp(int((l.position.x - l.radius - x0) / lightCell), 0, lightCellsX - 1);
            const int bx
                = std::clamp(int((l.position.x + l.radius - x0) / lightCell), 0, lightCellsX - 1);
            const int az
                = std::clamp(int((l.position.z - l.radius - z0) / lightCell), 0, lightCellsZ - 1);
            const int bz
                = std::clamp(int((l.position.z + l.radius - z0) / lightCell), 0, lightCellsZ - 1);
            // The light goes into each cell its bounding square touches, corners included; lamps
            // tests the true distance again.
            for (int z = az; z <= bz; ++z)
                for (int x = ax; x <= bx; ++x)
                    cells[std::size_t(z) * lightCellsX + x].push_back(i);
        }
        // Flattens the lists in cell order, which keeps lightStart and lightIndex in step.
        // lightIndex is appended to, so this must run once per renderer.
        lightStart.assign(cells.size() + 1, 0);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            lightStart[c + 1] = lightStart[c] + std::uint32_t(cells[c].size());
            lightIndex.insert(lightIndex.end(), cells[c].begin(), cells[c].end());
        }
    }
}

// Needs at least one key, and keys in ascending order of time. Before the first key and after the
// last, the camera stands still.
CityRenderer::Camera CityRenderer::cameraAt(double time) const
{
    const std::vector<CameraKey> &keys = scene.cameraPath;
    Vec3 position = keys.front().position;
    Vec3 target = keys.front().target;
    if (time >= keys.back().time) {
        position = keys.back().position;
        target = keys.back().target;
    } else if (time > keys.front().time) {
        // Finds the segment with keys[i].time <= time < keys[i + 1].time, so the divisor of u is
        // above zero even if two keys share a time. For keys at 0, 2 and 5, time 3 gives i = 1 and
        // u = 1/3.
        std::size_t i = 0;
        while (i + 2 < keys.size() && keys[i + 1].time <= time)
            ++i;
        // At either end of the path the end key stands in for its missing neighbour.
        const std::size_t before = i == 0 ? 0 : i - 1;
        const std::size_t after = std::min(i + 2, keys.size() - 1);
        const float u = float((time - keys[i].time) / (keys[i + 1].time - keys[i].time));
        position = catmullRom(
            keys[before].position, keys[i].position, keys[i + 1].position, keys[after].position, u);
        target = catmullRom(
            keys[before].target, keys[i].target, keys[i + 1].target, keys[after].target, u);
    }
    Camera c;
    c.position = position;
    c.forward = normalized(target - position);
    // Looking straight up or down makes this product almost zero, which cannot be normalised; a
    // fixed axis replaces it.
    Vec3 side = cross(c.forward, Vec3(0.0f, 1.0f, 0.0f));
    if (length(side) < 1e-4f)
        side = Vec3(1.0f, 0.0f, 0.0f);
    c.right = normalized(side);
    // Needs no normalising, since right and forward are unit vectors at right angles.
    c.up = cross(c.right, c.forward);
    // The angle is the vertical one, in degrees: render widens only the horizontal direction by
    // the aspect ratio. 90 degrees gives 1.
    c.tanHalfFov = float(std::tan(double(scene.fieldOfView) * 0.5 * pi / 180.0));
    return c;
}

// Finds the nearest building or ground point up to tMax by walking the ray through the building
// grid cell by cell. With anyHit it returns at the first building found, which need not be the
// nearest. On false, hit.kind stays None.
bool CityRenderer::intersect(
    const Vec3 &origin, const Vec3 &dir, float tMax, Hit &hit, bool anyHit) const
{
    hit = Hit();
    const float groundT = dir.y < 0.0f ? -origin.y / dir.y : infinity;
    // Buildings are sought only in front of the ground point, so one that is found needs no
    // comparison with the ground.
    const float limit = std::min(tMax, groundT);
    const float o[3] = { origin.x, origin.y, origin.z };
    // A zero component gives an infinity here, which the range tests below rely on.
    const float inv[3] = { 1.0f / dir.x, 1.0f / dir.y, 1.0f / dir.z };

    if (cellsX > 0) {
        // The part of the ray inside the grid's box: nothing to test outside it.
        const float lo[3] = { gridX0, 0.0f, gridZ0 };
        const float hi[3] = { gridX0 + cellsX * cellSize, gridTop, gridZ0 + cellsZ * cellSize };
        float t0 = 0.0f;
        float t1 = limit;
        for (int k = 0; k < 3 && t0 <= t1; ++k) {
            float tn = (lo[k] - o[k]) * inv[k];
            float tf = (hi[k] - o[k]) * inv[k];
            if (tn > tf)
                std::swap(tn, tf);
            // A ray along a face gives no bound on that axis; the others decide.
            if (!std::isnan(tn))
                t0 = std::max(t0, tn);
            if (!std::isnan(tf))
                t1 = std::min(t1, tf);
        }
        if (t0 <= t1) {
            const Vec3 start = origin + dir * t0;
            // Rounding can put the entry point just outside the grid; the clamp brings it back to
            // the border cell.
            int cx = std::clamp(int((start.x - gridX0) / cellSize), 0, cellsX - 1);
            int cz = std::clamp(int((start.z - gridZ0) / cellSize), 0, cellsZ - 1);
            // A zero component also gets step -1, but its next border is at infinity, so that axis
            // is not stepped.
            const int stepX = dir.x > 0.0f ? 1 : -1;
            const int stepZ = dir.z > 0.0f ? 1 : -1;
            // Distance from the ray's origin to the next border on x. With the grid at 0, cells of
            // 8, an origin at x = 3 and dir.x = 0.5, that is (8 - 3) * 2 = 10, and deltaX adds 16
            // for each further cell.
            float nextX = dir.x != 0.0f
                ? (gridX0 + float(cx + (stepX > 0 ? 1 : 0)) * cellSize - origin.x) * inv[0]
                : infinity;
            float nextZ = dir.z != 0.0f
                ? (gridZ0 + float(cz + (stepZ > 0 ? 1 : 0)) * cellSize - origin.z) * inv[2]
                : infinity;
            const float deltaX = dir.x != 0.0f ? std::abs(cellSize * inv[0]) : infinity;
            const float deltaZ = dir.z != 0.0f ? std::abs(cellSize * inv[2]) : infinity;
            float enter = t0;
            // best is both the nearest hit so far and the limit for further tests; it starts at
            // the end of the stretch inside the grid.
            float best = t1;
            bool found = false;
            for (;;) {
                const float exit = std::min(nextX, nextZ);
                const std::size_t c = std::size_t(cz) * cellsX + cx;
                const float end = std::min(exit, best);
                // The ray is straight, so its lowest point in the cell is at one of the ends. If
                // even that is above the tallest box, the cell's list is skipped.
                const float low = std::min(origin.y + dir.y * enter, origin.y + dir.y * end);
                if (low <= cellHeight[c]) {
                    for (std::uint32_t k = cellStart[c]; k < cellStart[c + 1]; ++k) {
                        const Building &b = scene.buildings[cellBoxes[k]];
                        const float blo[3] = { b.min.x, b.min.y, b.min.z };
                        const float bhi[3] = { b.max.x, b.max.y, b.max.z };
                        float t;
                        int axis;
                        float side;
                        // A box listed in several cells is tested again in each, but the strict
                        // comparison keeps it from replacing its own hit.
                        if (enterBox(blo, bhi, o, inv, best, t, axis, side) && t < best) {
                            best = t;
                            found = true;
                            hit.index = cellBoxes[k];
                            hit.axis = axis;
                            hit.side = side;
                            if (anyHit) {
                                hit.kind = Hit::Kind::Building;
                                hit.t = t;
                                return true;
                            }
                        }
                    }
                }
                // A box can reach beyond this cell, and so can the hit on it. A nearer box may
                // still stand in the cells between, so the walk ends only once the hit lies within
                // the current cell.
                if (found && best <= exit)
                    break;
                if (exit >= t1)
                    break;
                // Steps over whichever border comes first. On a tie z goes first, and x follows
                // after a stretch of no length.
                if (nextX < nextZ) {
                    cx += stepX;
                    if (cx < 0 || cx >= cellsX)
                        break;
                    enter = nextX;
                    nextX += deltaX;
                } else {
                    cz += stepZ;
                    if (cz < 0 || cz >= cellsZ)
                        break;
                    enter = nextZ;
                    nextZ += deltaZ;
                }
            }
            if (found) {
                hit.kind = Hit::Kind::Building;
                hit.t = best;
                return true;
            }
        }
    }
    if (dir.y < 0.0f && groundT <= tMax) {
        hit.kind = Hit::Kind::Ground;
        hit.t = groundT;
        return true;
    }
    return false;
}

bool CityRenderer::occluded(const Vec3 &origin, const Vec3 &dir, float tMax) const
{
    Hit hit;
    // The ground does not count as cover: only a building between the point and the light casts a
    // shadow.
    return intersect(origin, dir, tMax, hit, true) && hit.kind == Hit::Kind::Building;
}

Vec3 CityRenderer::sky(const Vec3 &dir) const
{
    const float up = clamp01(dir.y);
    // The horizon colour fades with the cube of the remaining height: full at the horizon, 1/8 of
    // the mix at dir.y = 0.5.
    const float h = (1.0f - up) * (1.0f - up) * (1.0f - up);
    Vec3 colour = lerp(scene.skyZenith, scene.skyHorizon, h);
    if (dir.y < 0.0f)
        colour = scene.skyHorizon * 0.55f;
    const float toSun = std::max(dot(dir, scene.sunDirection), 0.0f);
    const float s2 = toSun * toSun;
    // Repeated products stand in for powers: the 8th gives a wide glow around the sun, the 64th a
    // narrow one.
    const float s8 = s2 * s2 * s2 * s2;
    const float s64 = s8 * s8 * s8 * s8 * s8 * s8 * s8 * s8;
    colour += scene.sunColour * (s8 * 0.5f + s64 * 1.2f);
    // For unit vectors this is a disc of about 1.5 degrees around the sun's direction.
    if (toSun > 0.99965f)
        colour += scene.sunColour * (scene.sunIntensity * 8.0f);
    return colour;
}

CityRenderer::Surface CityRenderer::surfaceAt(
    const Hit &hit, const Vec3 &origin, const Vec3 &dir, const RayContext &context) const
{
    Surface s;
    s.p = origin + dir * hit.t;
    // Roughly the width one sample covers at the hit: at distance 100 and 0.001 per sample, 0.1.
    // Patterns finer than this are faded out below.
    const float footprint = hit.t * context.pixelAngle;

    if (hit.kind == Hit::Kind::Ground) {
        // Removes the rounding error of the hit point, so that the ground is exactly level.
        s.p.y = 0.0f;
        s.n = Vec3(0.0f, 1.0f, 0.0f);
        if (s.p.z > scene.waterFrom) {
            // Small running waves: enough to break the mirror, little enough to keep it.
            const float t = context.time;
            const float wx = 0.035f * std::sin(0.31f * s.p.x + 0.9f * t)
                + 0.02f * std::sin(0.83f * s.p.x - 0.41f * s.p.z + 1.7f * t);
            const float wz = 0.035f * std::sin(0.27f * s.p.z - 1.1f * t)
                + 0.02f * std::sin(0.69f * s.p.z + 0.52f * s.p.x + 1.3f * t);
            // Waves flatten as a sample grows from 0.05 to 0.6 wide; beyond that they would only
            // flicker.
            const float calm = smoothstep(0.05f, 0.6f, footprint);
            s.n = normalized(Vec3(wx * (1.0f - calm), 1.0f, wz * (1.0f - calm)));
            s.albedo = scene.water;
            s.reflectance = 0.02f;
            s.mirror = true;
            return s;
        }
        const float extent = scene.extent;
        if (s.p.x < 0.0f || s.p.z < 0.0f || s.p.x > extent || s.p.z > extent) {
            s.albedo = scene.pavement * 0.55f;
            return s;
        }
        const float pitch = scene.blockSize + scene.streetWidth;
        // Streets are centred on multiples of the pitch, and du is the distance to the nearest
        // centre. With blocks of 80 and streets of 20, x = 96 is 4 from the centre at 100 and so
        // on a street.
        const float du = std::abs(s.p.x - std::round(s.p.x / pitch) * pitch);
        const float dv = std::abs(s.p.z - std::round(s.p.z / pitch) * pitch);
        const float half = scene.streetWidth * 0.5f;
        // The outer 2.5 on each side of a street is pavement. A street no wider than 5 has a kerb
        // distance of 0 and so no asphalt.
        const float kerb = std::max(half - 2.5f, 0.0f);
        const bool onX = du < half; // a street along z
        const bool onZ = dv < half;
        if (!onX && !onZ) {
            s.albedo = scene.pavement * 0.8f;
            s.occlusion = 0.8f;
        } else if ((onX && du < kerb) || (onZ && dv < kerb)) {
            s.albedo = scene.asphalt;
            // Dashed centre lines away from the crossings, faded where they get too thin to see.
            const float fade = 1.0f - smoothstep(0.15f, 0.6f, footprint);
            // Dashes repeat every 6 along the street: 3 painted, 3 bare.
            if (onX && !onZ && du < 0.12f && fract(s.p.z / 6.0f) < 0.5f)
                s.albedo = lerp(s.albedo, Vec3(0.7f, 0.62f, 0.4f), fade);
            if (onZ && !onX && dv < 0.12f && fract(s.p.x / 6.0f) < 0.5f)
                s.albedo = lerp(s.albedo, Vec3(0.7f, 0.62f, 0.4f), fade);
            s.reflectance = 0.04f;
        } else {
            s.albedo = scene.pavement;
        }
        return s;
    }

    const Building &b = scene.buildings[hit.index];
    Vec3 n;
    if (hit.axis == 0)
        n = Vec3(hit.side, 0.0f, 0.0f);
    else if (hit.axis == 1)
        n = Vec3(0.0f, hit.side, 0.0f);
    else
        n = Vec3(0.0f, 0.0f, hit.side);
    s.n = n;
    if (hit.axis == 1) {
        s.albedo = b.colour * 0.5f;
        return s;
    }

    // Measured from the building's own corner, so the window pattern moves with the building.
    const float along = hit.axis == 0 ? s.p.z - b.min.z : s.p.x - b.min.x;
    const float floors = (s.p.y - b.min.y) / b.floorHeight;
    const float columns = along / b.windowSpacing;
    const float fy = fract(floors);
    const float fu = fract(columns);
    // Gives 0 or 1 for faces across x and 4 or 5 for faces across z; the factor 8 on the seed
    // below leaves room for these numbers.
    const std::uint32_t face = std::uint32_t(hit.axis * 2 + (hit.side > 0.0f ? 1 : 0));

    // Lit windows glow in a warm or a cool light, each a little brighter or dimmer.
    Vec3 patternAlbedo = b.colour;
    Vec3 patternEmission;
    float patternReflectance = 0.0f;
    if (fy > 0.26f && fy < 0.84f && fu > 0.16f && fu < 0.84f) {
        // Only building, face, floor and column enter the hash, so a window keeps its light from
        // frame to frame and from every angle.
        const std::uint32_t h = mix(
            b.seed * 8U + face, std::uint32_t(int(floors)) * 4096U + std::uint32_t(int(columns)));
        patternAlbedo = glassColour;
        patternReflectance = 0.12f;
        if (unit(h) < b.litWindows) {
            // Hashed again on purpose: lit windows are those with a small unit(h), so taking the
            // tone from h itself would favour the cool one.
            const Vec3 tone = unit(mix(h)) < 0.18f ? coolWindow : warmWindow;
            patternEmission = tone * (windowGlow * (0.55f + 0.9f * unit(mix(h + 1U))));
        }
    }
    // Far away a window is smaller than a pixel: show the facade's average instead of a
    // pattern that would only shimmer from frame to frame.
    const float blend
        = smoothstep(0.25f, 0.9f, footprint / std::min(b.floorHeight, b.windowSpacing));
    const Vec3 averageAlbedo = lerp(b.colour, glassColour, windowShare);
    // The random brightness runs from 0.55 to 1.45 and averages 1, so the plain windowGlow matches
    // the near view.
    const Vec3 averageEmission = warmWindow * (windowGlow * b.litWindows * windowShare);
    s.albedo = lerp(patternAlbedo, averageAlbedo, blend);
    s.emission = lerp(patternEmission, averageEmission, blend);
    s.reflectance = patternReflectance * (1.0f - blend) + 0.12f * windowShare * blend;
    // Walls get less ambient light near the street: 0.45 at the ground, 0.725 at height 7 and 1
    // from 14 up.
    s.occlusion = 0.45f + 0.55f * clamp01(s.p.y / 14.0f);
    return s;
}

Vec3 CityRenderer::ambient(const Surface &s, const RayContext &context) const
{
    if (lighting == RenderSettings::Lighting::Lumen) {
        const Vec3 bounce = scene.skyHorizon * 0.3f;
        // A face looking up gets skyAverage, one looking down the bounce colour, and a wall half
        // of each.
        return lerp(bounce, skyAverage, 0.5f + 0.5f * s.n.y) * s.occlusion;
    }

    // Light gathered over the hemisphere: the sky where it is open, what the neighbouring
    // surfaces send back where it is not.
    Vec3 t = std::abs(s.n.y) < 0.9f ? Vec3(0.0f, 1.0f, 0.0f) : Vec3(1.0f, 0.0f, 0.0f);
    // The helper axis in t must not be parallel to the normal, or this product would vanish; hence
    // the choice by s.n.y.
    const Vec3 u = normalized(cross(t, s.n));
    const Vec3 v = cross(s.n, u);
    // Each sample turns the same ray pattern by its own amounts, which trades visible bands for
    // fine noise. The seed makes it repeatable.
    const float shiftA = unit(mix(context.seed, 17U));
    const float shiftB = unit(mix(context.seed, 91U));
    Vec3 sum;
    for (int i = 0; i < giRays; ++i) {
        const float a = fract((float(i) + 0.5f) / giRays + shiftA);
        const float b = fract(float(i) * 0.618034f + shiftB);
        // With the root of a as radius and the root of 1 - a as height, directions crowd around
        // the normal in proportion to their cosine. That is why the plain average at the end needs
        // no further weighting.
        const float r = std::sqrt(a);
        const float phi = 2.0f * pi * b;
        const Vec3 d = normalized(u * (r * std::cos(phi)) + v * (r * std::sin(phi))
            + s.n * std::sqrt(std::max(0.0f, 1.0f - a)));
        const Vec3 from = s.p + s.n * surfaceOffset;
        Hit hit;
        if (!intersect(from, d, giReach, hit, false) || hit.kind == Hit::Kind::None) {
            sum += sky(d);
            continue;
        }
        if (hit.kind == Hit::Kind::Ground && hit.t >= giReach) {
            sum += sky(d);
            continue;
        }
        RayContext far = context;
        far.pixelAngle = 1.0f; // only the surface's average matters here
        const Surface other = surfaceAt(hit, from, d, far);
        // Light sent back by a neighbour is only estimated, with half the sun and no shadow ray.
        // No further rays are cast from there, so gathering ends after one bounce.
        const float sunlit = std::max(dot(other.n, scene.sunDirection), 0.0f) * 0.5f;
        sum += other.albedo * (scene.sunColour * (scene.sunIntensity * sunlit) + skyAverage * 0.4f)
            + other.emission;
    }
    return sum * (1.0f / giRays);
}

Vec3 CityRenderer::lamps(const Vec3 &p, const Vec3 &n) const
{
    Vec3 sum;
    if (lightCellsX == 0)
        return sum;
    // floor, not truncation: a point just before the grid would otherwise be taken for cell 0.
    const int cx = int(std::floor((p.x - lightX0) / lightCell));
    const int cz = int(std::floor((p.z - lightZ0) / lightCell));
    if (cx < 0 || cz < 0 || cx >= lightCellsX || cz >= lightCellsZ)
        return sum;
    const std::size_t c = std::size_t(cz) * lightCellsX + cx;
    for (std::uint32_t k = lightStart[c]; k < lightStart[c + 1]; ++k) {
        const PointLight &l = scene.lights[lightIndex[k]];
        const Vec3 to = l.position - p;
        const float d2 = dot(to, to);
        const float r2 = l.radius * l.radius;
        // Also skips a point almost at the lamp itself, where the division below would blow up.
        if (d2 >= r2 || d2 < 1e-6f)
            continue;
        const float facing = dot(n, to);
        if (facing <= 0.0f)
            continue;
        const float edge = 1.0f - d2 / r2;
        // facing still contains the distance, which the division by the root of d2 takes out. The
        // squared edge term lets the light run out smoothly at its radius: at half of it, 0.75 *
        // 0.75 = 0.5625.
        sum += l.colour * (l.intensity * edge * edge * facing / (std::sqrt(d2) * (1.0f + d2)));
    }
    return sum;
}

// Returns the linear colour seen along a ray; depth is 0 for rays from the camera and 1 inside a
// reflection.
Vec3 CityRenderer::trace(
    const Vec3 &origin, const Vec3 &dir, const RayContext &context, int depth) const
{
    Hit hit;
    if (!intersect(origin, dir, infinity, hit, false))
        return sky(dir);
    const Surface s = surfaceAt(hit, origin, dir, context);
    const Vec3 from = s.p + s.n * surfaceOffset;

    Vec3 light;
    const float facing = dot(s.n, scene.sunDirection);
    bool sunlit = false;
    // The facing test comes first and saves the shadow ray for surfaces turned away from the sun.
    if (facing > 0.0f && !occluded(from, scene.sunDirection, infinity)) {
        sunlit = true;
        light = scene.sunColour * (scene.sunIntensity * facing);
    }
    light += ambient(s, context);
    light += lamps(s.p, s.n);
    Vec3 colour = s.albedo * light + s.emission;

    if (s.reflectance > 0.0f) {
        const Vec3 r = dir - s.n * (2.0f * dot(dir, s.n));
        const float c = 1.0f - clamp01(-dot(dir, s.n));
        const float c2 = c * c;
        // Schlick's approximation: looking straight on, c is 0 and the base reflectance remains;
        // at a grazing angle c is 1 and all light is mirrored.
        const float fresnel = s.reflectance + (1.0f - s.reflectance) * c2 * c2 * c;
        // Only water seen directly traces a second ray. The depth test ends the recursion there;
        // other reflections take the sky alone.
        Vec3 mirrored = (s.mirror && depth == 0) ? trace(from, r, context, depth + 1) : sky(r);
        if (s.mirror && sunlit) {
            const float glint = std::max(dot(r, scene.sunDirection), 0.0f);
            const float g2 = glint * glint;
            const float g8 = g2 * g2 * g2 * g2;
            mirrored += scene.sunColour * (scene.sunIntensity * g8 * g8 * g8 * g8 * 0.6f);
        }
        colour = colour * (1.0f - fresnel) + mirrored * fresnel;
    }

    if (scene.fogDensity > 0.0f) {
        const float keep = std::exp(-scene.fogDensity * hit.t);
        // The haze takes the sky's colour just above the horizon in the ray's direction, so
        // distant parts melt into the sky behind them. The 0.03 keeps it out of the darker branch
        // below the horizon and gives a vertical ray a usable direction.
        const Vec3 haze = sky(normalized(Vec3(dir.x, 0.03f, dir.z)));
        colour = colour * keep + haze * (1.0f - keep);
    }
    return colour;
}

QImage CityRenderer::render(double time, int width, int height, int samples, int threads) const
{
    // A size that cannot be allocated gives a null image, which the caller must check for.
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull())
        return image;
    const Camera camera = cameraAt(time);
    const float aspect = float(width) / float(height);
    // samples counts along each side of a pixel: 3 means 9 rays with a weight of 1/9 each, and
    // values below 1 count as 1.
    const int n = std::max(samples, 1);
    const float weight = 1.0f / float(n * n);
    RayContext base;
    base.pixelAngle = 2.0f * camera.tanHalfFov / float(height * n);
    base.time = float(time);

    // Each call writes only its own row. image must have no second owner meanwhile, because
    // scanLine would then detach it.
    parallelFor(height, threads, [&](int y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            Vec3 sum;
            for (int sy = 0; sy < n; ++sy) {
                for (int sx = 0; sx < n; ++sx) {
                    // Samples sit in the centres of their sub-cells, for n = 2 at 0.25 and 0.75 of
                    // the pixel. u runs from -1 at the left to 1 at the right; v is turned round
                    // because rows count downwards.
                    const float u
                        = ((float(x) + (float(sx) + 0.5f) / float(n)) / float(width)) * 2.0f - 1.0f;
                    const float v = 1.0f
                        - ((float(y) + (float(sy) + 0.5f) / float(n)) / float(height)) * 2.0f;
                    const Vec3 dir = normalized(camera.forward
                        + camera.right * (u * camera.tanHalfFov * aspect)
                        + camera.up * (v * camera.tanHalfFov));
                    RayContext context = base;
                    // Time is not part of the seed, so the noise pattern stays in place on the
                    // screen from frame to frame.
                    context.seed = mix(
                        std::uint32_t(x) * 65537U + std::uint32_t(y), std::uint32_t(sy * n + sx));
                    sum += trace(camera.position, dir, context, 0);
                }
            }
            // Averaged in linear light, before the display curve; averaging finished bytes would
            // give edges the wrong brightness.
            sum = sum * weight;
            line[3 * x] = display(sum.x);
            line[3 * x + 1] = display(sum.y);
            line[3 * x + 2] = display(sum.z);
        }
    });
    return image;
}
