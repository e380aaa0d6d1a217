#pragma once

#include "renderqueue.h"
#include "renderreport.h"
#include "rendersettings.h"
#include "scene.h"

#include <QImage>
#include <QString>

#include <vector>

class CityRenderer;

// One run of the renderer: the scene and its queue read and checked, every output rendered
// into the output folder, and the report written into the installation folder last, so that
// a report exists only for a queue rendered whole.
class RenderJob
{
public:
    RenderJob(const QString &sceneFile, const QString &outputDir, const QString &installDir);

    bool run();
    QString errorString() const { return error; }

private:
    bool load();
    QImage picture(const CityRenderer &renderer, const RenderItem &item, double time) const;
    bool renderImage(const CityRenderer &renderer, const RenderItem &item, RenderReport &report);
    bool renderVideo(const CityRenderer &renderer, const RenderItem &item, RenderReport &report);
    bool fail(const QString &why);

    QString sceneFile;
    QString outputDir;
    QString installDir;
    QString error;
    Scene scene;
    std::vector<RenderItem> queue;
    RenderSettings settings;
    int threads = 1;
};
