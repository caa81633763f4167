#include "Shared/APIModels/Jobs.h"

QString Generation::statusText() const
{
    if (status == u"queued")
        return QStringLiteral("排队中");
    if (status == u"rendering")
        return QStringLiteral("成像中");
    if (status == u"processing")
        return QStringLiteral("处理中");
    if (status == u"succeeded")
        return QStringLiteral("已完成");
    if (status == u"failed")
        return QStringLiteral("失败");
    return status;
}

double Generation::aspectRatio() const
{
    return ModelSupport::aspectRatio(size, u'x', 1.0);
}

double VideoTask::aspectRatio() const
{
    return ModelSupport::aspectRatio(ratio, u':', 16.0 / 9.0);
}
