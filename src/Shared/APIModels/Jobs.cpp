/*
 * Translates job status words to JobStatus and back through one table, and derives the label and
 * shape shown for a job. The table holds five of the six statuses; `Other` has no row and is the
 * result of a failed lookup.
 */
#include "Shared/APIModels/Jobs.h"

namespace {
struct StatusWord {
    JobStatus status;
    const char16_t* word;
};
constexpr StatusWord statusWords[] = {
    { JobStatus::Queued, u"queued" },
    { JobStatus::Rendering, u"rendering" },
    { JobStatus::Processing, u"processing" },
    { JobStatus::Succeeded, u"succeeded" },
    { JobStatus::Failed, u"failed" },
};
} // namespace

JobStatus JobStatuses::parse(QStringView word)
{
    for (const StatusWord& entry : statusWords) {
        if (word == QStringView(entry.word))
            return entry.status;
    }
    return JobStatus::Other;
}

QString JobStatuses::word(JobStatus status)
{
    for (const StatusWord& entry : statusWords) {
        if (entry.status == status)
            return QString::fromUtf16(entry.word);
    }
    return {};
}

QString Generation::statusText() const
{
    // There is no default case, so a compiler can warn when a new JobStatus is left out.
    switch (statusKind()) {
    case JobStatus::Queued:
        return QStringLiteral("排队中");
    case JobStatus::Rendering:
        return QStringLiteral("成像中");
    case JobStatus::Processing:
        return QStringLiteral("处理中");
    case JobStatus::Succeeded:
        return QStringLiteral("已完成");
    case JobStatus::Failed:
        return QStringLiteral("失败");
    case JobStatus::Other:
        break;
    }
    // Reached for `Other`: a word such as "cancelled" is returned as sent, untranslated.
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

#include "moc_Jobs.cpp"
