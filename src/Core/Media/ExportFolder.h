#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

/// A private folder (0700) of one export under way, made in the program's
/// own `root()`: a file waits there for the user to save or share it, where
/// no other local user can read it or plant a link in its place. The folder
/// is locked while it lives and goes with its lock when the object does, or
/// when the program quits first; what a killed program left goes at the next
/// start (`sweepLeftovers()`). Main thread only.
class ExportFolder
{
public:
    /// Makes the folder; `isValid()` tells whether that worked.
    ExportFolder();
    ~ExportFolder();
    ExportFolder(const ExportFolder&) = delete;
    ExportFolder& operator=(const ExportFolder&) = delete;

    [[nodiscard]] bool isValid() const { return m_lock != nullptr; }
    /// Why the folder could not be made, in the user's words, where it is
    /// theirs to mend (a full disk, a file-size limit); empty otherwise.
    [[nodiscard]] QString failureText() const;
    [[nodiscard]] QString path() const { return m_path; }
    [[nodiscard]] QString filePath(const QString& name) const;

    /// The program's own folder of exports under way ("exports" in its cache).
    [[nodiscard]] static QString root();
    /// Removes the export folders ("save-…") in `root()`, and their locks,
    /// that no running export holds, in this program or in another one still
    /// running. Touches nothing else, and follows no link. Called at start.
    static void sweepLeftovers();

private:
    QString m_path;
    // The errno of the step that failed.
    int m_error = 0;
    std::unique_ptr<QLockFile> m_lock;
};
