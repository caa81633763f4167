/*
 * Derives display values: sizes such as "1536x1024" become layout ratios, and an empty or missing
 * title gives way to prompt text.
 */
#include "Shared/APIModels/Gallery.h"

double GalleryWork::aspectRatio() const
{
    return ModelSupport::aspectRatio(size, u'x', 1.0);
}

double PromptCard::aspectRatio() const
{
    return ModelSupport::aspectRatio(size, u'x', 1.0);
}

QString PromptCard::displayTitle() const
{
    if (title && !title->isEmpty())
        return *title;
    return ModelSupport::leftGraphemes(prompt.trimmed(), 24);
}

#include "moc_Gallery.cpp"
