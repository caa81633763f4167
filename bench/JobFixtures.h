#pragma once

#include "Shared/APIModels/Jobs.h"

#include <QString>

/// An image job as the benchmarks fill a store with: job-<i>, one picture.
inline Generation benchJob(int i, const QString& status, const QString& size = QStringLiteral("1024x1024"))
{
    Generation g;
    g.id = QStringLiteral("job-%1").arg(i);
    g.status = status;
    g.model = QStringLiteral("seedream-lite");
    g.prompt = QStringLiteral("一座海边的灯塔，黄昏，电影感光效 %1").arg(i);
    g.size = size;
    g.n = 1;
    g.images = { QStringLiteral("/media/%1.png").arg(i) };
    return g;
}
