#pragma once

#include <QString>

// How the renderer draws, from "usr/usr.ini" in its installation folder.
struct RenderSettings
{
    enum class Lighting { Lumen, VexaGI };

    Lighting lighting = Lighting::Lumen;
    // Fraction of each output edge that is really rendered; the picture is then scaled up to
    // the size asked for. Below 1 only to make a render short, as tests do.
    double resolutionScale = 1.0;
    int threads = 0; // 0: every processor this process may use
};

// [Render] Quality picks the lighting by its bits 8 to 11: 0x200 global illumination, anything
// else (0x100 among them) the direct lighting. [Immerse] ResolutionScale and Threads are the
// stand-in's own. A missing file or key gives the defaults; values out of range are clamped.
RenderSettings readRenderSettings(const QString &iniPath);
