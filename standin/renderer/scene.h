#pragma once

#include "vec3.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// One box of a building: a block standing on the ground or a tier set on another.
struct Building
{
    Vec3 min;
    Vec3 max;
    Vec3 colour;
    float floorHeight = 3.4f;
    float windowSpacing = 2.8f;
    float litWindows = 0.3f;
    std::uint32_t seed = 0;
};

struct PointLight
{
    Vec3 position;
    Vec3 colour;
    float intensity = 1.0f;
    float radius = 10.0f;
};

struct CameraKey
{
    double time = 0.0;
    Vec3 position;
    Vec3 target;
};

// A procedural city as the scene file describes it: a street grid on the ground, water beyond
// it, boxes for buildings, street lamps, a low sun and a camera flight.
struct Scene
{
    QString name;
    QString caseId;

    Vec3 skyZenith;
    Vec3 skyHorizon;
    float fogDensity = 0.0f;

    Vec3 sunDirection; // towards the sun, unit length
    Vec3 sunColour;
    float sunIntensity = 1.0f;

    float blockSize = 50.0f;
    float streetWidth = 10.0f;
    float extent = 500.0f;
    float waterFrom = 1.0e9f;
    Vec3 asphalt;
    Vec3 pavement;
    Vec3 water;

    float fieldOfView = 50.0f; // vertical, degrees
    std::vector<CameraKey> cameraPath;

    std::vector<Building> buildings;
    std::vector<PointLight> lights;
};

// Reads a scene file's text. False with a reason when it is not a scene this renderer can draw;
// every count and number is bounded, so a hostile file can cost no more than a large city.
bool parseScene(const QByteArray &text, Scene &scene, QString &error);
