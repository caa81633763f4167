#pragma once

// The program's window on the image page, for the benchmarks of its prompt.

#include "WindowBench.h"

#include "Core/State/CreateDraft.h"

namespace WindowBench {

/// The program's window in demo mode on the image page, against a service
/// that refuses everything as signed out.
class ImagePageWindow : public ProgramWindow
{
public:
    ImagePageWindow(int& argc, char** argv)
        : ProgramWindow(argc, argv, imagePage(), QString(), 64, 8)
    {
    }

    /// The prompt once the image page shows it; null (and says why) when it did not.
    QQuickItem* prompt()
    {
        if (!window) {
            std::fprintf(stderr, "no window\n");
            return nullptr;
        }
        QQuickItem* field = nullptr;
        const bool shown = waitUntil(
            [&] {
                field = findItem(window->contentItem(), QStringLiteral("promptField"));
                return field && field->isVisible();
            },
            60000);
        if (!shown)
            std::fprintf(stderr, "the image page did not open\n");
        return shown ? field : nullptr;
    }

    CreateDraft* draft() { return sorvex().createDraft(); }

private:
    static SorvexApplication::Options imagePage()
    {
        SorvexApplication::Options options;
        options.section = AppSection::Create;
        options.createTab = CreateTab::Image;
        return options;
    }
};

} // namespace WindowBench
