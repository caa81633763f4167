#pragma once

#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

/// A file written in pieces that takes the place of what stands at its name
/// only once it is whole (a `QSaveFile`). Every step that fails throws
/// `PhotoSaver::SaveError` (`FileFailure`) with the reason as the user reads
/// it (`SaveFailure`), and the file at the name stays as it was: the open, a
/// write (one cut short by a full disk or a file-size limit too), the last
/// flush and the rename. Main thread only.
class WholeFileWriter
{
public:
    /// Where the file goes: a place the user chose, or one of the program's
    /// own folders (its cache), readable by the user only (0600), where the
    /// user chose nothing and only a full disk or a file-size limit is
    /// named as the reason.
    enum class Place { Chosen, Own };

    /// Opens the file; throws when it cannot be.
    explicit WholeFileWriter(const QString& path, Place place = Place::Chosen);
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    /// Writes all of `bytes`, or throws; nothing is put in place then.
    void write(QByteArrayView bytes);
    /// Puts the file in place, or throws.
    void commit();

private:
    [[noreturn]] void fail();

    QString m_path;
    Place m_place;
    QSaveFile m_file;
};
