#pragma once

#include "Core/Platform/FilePanels.h"

#include <QList>

#include <functional>

/// File panels that answer from a script and record what was asked. Install
/// with `ScopedFilePanels`, or `FilePanels::setShared` by hand.
class ScriptedFilePanels final : public FilePanels
{
    Q_OBJECT
public:
    struct Request {
        enum class Kind { Save, Open } kind = Kind::Save;
        QString title;
        QString suggestedName;
        QStringList nameFilters;
        QString startFolder;
        bool allowMultiple = false;
    };

    using FilePanels::FilePanels;

    /// The next save panels answer these, in turn; once the script runs out,
    /// `saveAnswer` (if set) decides, else the panel is cancelled.
    QList<std::optional<QString>> saveScript;
    std::function<std::optional<QString>(const Request&)> saveAnswer;
    /// The same for open panels; an empty list is a cancel.
    QList<QStringList> openScript;

    [[nodiscard]] const QList<Request>& requests() const { return m_requests; }

    QCoro::Task<std::optional<QString>> saveFile(
        QString title, QString suggestedName, QStringList nameFilters, QString startFolder = {}) override;
    QCoro::Task<QStringList> openFiles(
        QString title, QStringList nameFilters, bool allowMultiple = false, QString startFolder = {}) override;

private:
    QList<Request> m_requests;
};

/// Installs scripted panels as the shared panels for the lifetime of the object.
class ScopedFilePanels
{
public:
    ScopedFilePanels() { FilePanels::setShared(&panels); }
    ~ScopedFilePanels() { FilePanels::setShared(nullptr); }
    ScriptedFilePanels panels;
};
