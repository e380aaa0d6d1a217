/*
 * Turns scene text into a Scene, checking types, ranges and the relations between values on the
 * way. parseScene tests the document's format first, then reads section by section through one
 * Reader, whose methods return a fallback or an empty value after a failure so that the code can
 * read on without testing each call. Both share one error text: while it is empty all is well, and
 * the first message stays. The loops over the lists stop at the first error, and the result
 * reaches the caller only at the end.
 */
#include "scene.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>

namespace {

constexpr int maxBuildings = 200000;
constexpr int maxLights = 50000;
constexpr int maxCameraKeys = 4096;
// Also limits rounding: near 100000 neighbouring float values lie about 0.008 apart.
constexpr double maxCoordinate = 1.0e5;

// Reads members of one JSON object into the scene, remembering the first thing that is wrong.
class Reader
{
public:
    // Keeps a reference, so the text must outlive the reader, and it must be empty at the start
    // because ok() takes anything in it for a failure.
    explicit Reader(QString &error)
        : error(error)
    { }

    bool ok() const { return error.isEmpty(); }

    // Later messages are dropped, since they may only follow from the first, as when a missing
    // "sky" makes its members fail too.
    void fail(const QString &what)
    {
        if (error.isEmpty())
            error = what;
    }

    // The fallback serves an absent optional member and is also returned after a failure. A member
    // that is present must be right even when optional: null or the text "3" is an error, not a
    // reason to use the fallback quietly.
    float number(const QJsonObject &o, const QString &key, const QString &where, double lo,
        double hi, double fallback, bool required = false)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined() && !required)
            return float(fallback);
        if (!v.isDouble() || !std::isfinite(v.toDouble()) || v.toDouble() < lo
            || v.toDouble() > hi) {
            fail(QStringLiteral("%1: \"%2\" must be a number from %3 to %4")
                     .arg(where, key)
                     .arg(lo)
                     .arg(hi));
            return float(fallback);
        }
        return float(v.toDouble());
    }

    // There is no optional form: an absent vector fails. A failure gives the zero vector, which
    // later tests must not take for real input.
    Vec3 vector(
        const QJsonObject &o, const QString &key, const QString &where, double lo, double hi)
    {
        const QJsonArray a = o.value(key).toArray();
        if (!o.value(key).isArray() || a.size() != 3) {
            fail(QStringLiteral("%1: \"%2\" must be an array of three numbers").arg(where, key));
            return {};
        }
        float c[3] = { 0, 0, 0 };
        for (int i = 0; i < 3; ++i) {
            const double v = a.at(i).toDouble(std::nan(""));
            if (!a.at(i).isDouble() || !std::isfinite(v) || v < lo || v > hi) {
                fail(QStringLiteral("%1: \"%2\" holds a value outside %3 to %4")
                         .arg(where, key)
                         .arg(lo)
                         .arg(hi));
                return {};
            }
            c[i] = float(v);
        }
        return { c[0], c[1], c[2] };
    }

    // After a failure this returns an empty object, so required members read from it fail too,
    // without replacing the first message.
    QJsonObject object(const QJsonObject &o, const QString &key)
    {
        if (!o.value(key).isObject())
            fail(QStringLiteral("\"%1\" must be an object").arg(key));
        return o.value(key).toObject();
    }

    // A list that is too long is still returned whole, so callers have to look at ok() before
    // walking it.
    QJsonArray array(const QJsonObject &o, const QString &key, int maxSize)
    {
        if (!o.value(key).isArray()) {
            fail(QStringLiteral("\"%1\" must be an array").arg(key));
            return {};
        }
        const QJsonArray a = o.value(key).toArray();
        if (a.size() > maxSize)
            fail(QStringLiteral("\"%1\" holds more than %2 entries").arg(key).arg(maxSize));
        return a;
    }

    QString text(const QJsonObject &o, const QString &key, int maxLength)
    {
        const QString t = o.value(key).toString();
        if (!o.value(key).isString() || t.isEmpty() || t.size() > maxLength) {
            fail(QStringLiteral("\"%1\" must be a text of 1 to %2 characters")
                     .arg(key)
                     .arg(maxLength));
            return {};
        }
        return t;
    }

private:
    QString &error;
};

} // namespace

bool parseScene(const QByteArray &text, Scene &scene, QString &error)
{
    error.clear();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = QStringLiteral("not JSON: %1 at offset %2")
                    .arg(parseError.errorString())
                    .arg(parseError.offset);
        return false;
    }
    if (!doc.isObject()) {
        error = QStringLiteral("not a JSON object");
        return false;
    }
    const QJsonObject root = doc.object();
    // toInt() gives 0 for a missing version, a text or a fraction such as 1.5, so those are
    // refused as well.
    if (root.value(QStringLiteral("format")).toString() != QLatin1String("vexa-scene")
        || root.value(QStringLiteral("version")).toInt() != 1) {
        error = QStringLiteral("not a version 1 Vexa scene (\"format\", \"version\")");
        return false;
    }

    Reader r(error);
    // Filled apart from the caller's scene, which keeps its contents if anything below fails.
    Scene s;
    s.name = r.text(root, QStringLiteral("name"), 200);
    s.caseId = r.text(root, QStringLiteral("caseId"), 64);

    const QJsonObject sky = r.object(root, QStringLiteral("sky"));
    s.skyZenith = r.vector(sky, QStringLiteral("zenith"), QStringLiteral("sky"), 0, 100);
    s.skyHorizon = r.vector(sky, QStringLiteral("horizon"), QStringLiteral("sky"), 0, 100);
    s.fogDensity = r.number(sky, QStringLiteral("fogDensity"), QStringLiteral("sky"), 0, 1, 0);

    const QJsonObject sun = r.object(root, QStringLiteral("sun"));
    s.sunDirection = r.vector(sun, QStringLiteral("direction"), QStringLiteral("sun"), -1, 1);
    // normalized() would turn a zero vector into straight up, so the mistake has to be caught
    // before it.
    if (r.ok() && length(s.sunDirection) < 1e-3f)
        r.fail(QStringLiteral("sun: \"direction\" must not be zero"));
    s.sunDirection = normalized(s.sunDirection);
    s.sunColour = r.vector(sun, QStringLiteral("colour"), QStringLiteral("sun"), 0, 100);
    s.sunIntensity = r.number(sun, QStringLiteral("intensity"), QStringLiteral("sun"), 0, 1000, 1);

    const QJsonObject ground = r.object(root, QStringLiteral("ground"));
    const QString g = QStringLiteral("ground");
    s.blockSize = r.number(ground, QStringLiteral("blockSize"), g, 1, 10000, 0, true);
    s.streetWidth = r.number(ground, QStringLiteral("streetWidth"), g, 0.5, 1000, 0, true);
    s.extent = r.number(ground, QStringLiteral("extent"), g, 1, maxCoordinate, 0, true);
    // Without the key the water starts at the largest coordinate allowed.
    s.waterFrom = r.number(
        ground, QStringLiteral("waterFrom"), g, -maxCoordinate, maxCoordinate, maxCoordinate);
    s.asphalt = r.vector(ground, QStringLiteral("asphalt"), g, 0, 1);
    s.pavement = r.vector(ground, QStringLiteral("pavement"), g, 0, 1);
    s.water = r.vector(ground, QStringLiteral("water"), g, 0, 1);

    const QJsonObject camera = r.object(root, QStringLiteral("camera"));
    s.fieldOfView = r.number(
        camera, QStringLiteral("fieldOfView"), QStringLiteral("camera"), 5, 150, 0, true);
    const QJsonArray path = r.array(camera, QStringLiteral("path"), maxCameraKeys);
    if (r.ok() && path.isEmpty())
        r.fail(QStringLiteral("camera: \"path\" is empty"));
    // An entry that is no object becomes an empty one and fails on its missing "time".
    for (int i = 0; r.ok() && i < path.size(); ++i) {
        const QJsonObject key = path.at(i).toObject();
        const QString where = QStringLiteral("camera key %1").arg(i);
        CameraKey k;
        k.time = r.number(key, QStringLiteral("time"), where, 0, 1.0e6, 0, true);
        k.position
            = r.vector(key, QStringLiteral("position"), where, -maxCoordinate, maxCoordinate);
        k.target = r.vector(key, QStringLiteral("target"), where, -maxCoordinate, maxCoordinate);
        // Equal times are refused too, so neighbouring keys are always some time apart. The values
        // have passed through float: 999999.99 becomes 1000000 and then collides with a key at
        // 1000000.
        if (r.ok() && !s.cameraPath.empty() && k.time <= s.cameraPath.back().time)
            r.fail(QStringLiteral("%1: times must increase along the path").arg(where));
        // Less than a millimetre between the two gives no usable viewing direction.
        if (r.ok() && length(k.target - k.position) < 1e-3f)
            r.fail(QStringLiteral("%1: the camera looks at itself").arg(where));
        s.cameraPath.push_back(k);
    }

    const QJsonArray buildings = r.array(root, QStringLiteral("buildings"), maxBuildings);
    s.buildings.reserve(std::size_t(buildings.size()));
    for (int i = 0; r.ok() && i < buildings.size(); ++i) {
        const QJsonObject o = buildings.at(i).toObject();
        const QString where = QStringLiteral("building %1").arg(i);
        Building b;
        b.min = r.vector(o, QStringLiteral("min"), where, -maxCoordinate, maxCoordinate);
        b.max = r.vector(o, QStringLiteral("max"), where, -maxCoordinate, maxCoordinate);
        b.colour = r.vector(o, QStringLiteral("colour"), where, 0, 1);
        b.floorHeight = r.number(o, QStringLiteral("floorHeight"), where, 1, 20, 3.4);
        b.windowSpacing = r.number(o, QStringLiteral("windowSpacing"), where, 0.5, 20, 2.8);
        b.litWindows = r.number(o, QStringLiteral("litWindows"), where, 0, 1, 0.3);
        // 16777216 is 2 to the 24th, up to which a float holds whole numbers exactly, so a whole
        // seed gets through number() unchanged; a fraction is cut off, 7.5 to 7.
        b.seed = std::uint32_t(r.number(o, QStringLiteral("seed"), where, 0, 16777216, 0));
        // Equal edges fail as well, so an accepted box is never flat.
        if (r.ok() && (b.max.x <= b.min.x || b.max.y <= b.min.y || b.max.z <= b.min.z))
            r.fail(QStringLiteral("%1: \"max\" must lie above \"min\" on every axis").arg(where));
        // A base at exactly 0 is accepted; with the test above, the top then lies above the
        // ground.
        if (r.ok() && b.min.y < 0)
            r.fail(QStringLiteral("%1: stands below the ground").arg(where));
        s.buildings.push_back(b);
    }

    const QJsonArray lights = r.array(root, QStringLiteral("lights"), maxLights);
    s.lights.reserve(std::size_t(lights.size()));
    for (int i = 0; r.ok() && i < lights.size(); ++i) {
        const QJsonObject o = lights.at(i).toObject();
        const QString where = QStringLiteral("light %1").arg(i);
        PointLight l;
        l.position = r.vector(o, QStringLiteral("position"), where, -maxCoordinate, maxCoordinate);
        l.colour = r.vector(o, QStringLiteral("colour"), where, 0, 1);
        l.intensity = r.number(o, QStringLiteral("intensity"), where, 0, 1.0e4, 1);
        l.radius = r.number(o, QStringLiteral("radius"), where, 0.1, 200, 10);
        s.lights.push_back(l);
    }

    // Catches the failures of all the reads above, including those made outside the loops; past
    // this point s is complete.
    if (!r.ok())
        return false;
    scene = std::move(s);
    return true;
}
