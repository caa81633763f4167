#include "Core/Media/WholeFileWriter.h"

#include "Core/Media/PhotoSaver.h"
#include "Core/Media/SaveFailure.h"

#include <cerrno>

WholeFileWriter::WholeFileWriter(const QString& path, Place place)
    : m_path(path)
    , m_place(place)
    , m_file(path)
{
    // errno is read after a failing call only: cleared before each, so that
    // what a call that succeeded left there is not taken for its reason.
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly))
        fail();
    // The program's own copy is nobody else's to read, not even unfinished.
    if (m_place == Place::Own && !m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        fail();
}

void WholeFileWriter::write(QByteArrayView bytes)
{
    errno = 0;
    // A write that takes less than all of it failed as much as one that
    // takes nothing: the disk filled, or the file reached its size limit.
    if (m_file.write(bytes.data(), bytes.size()) != bytes.size())
        fail();
}

void WholeFileWriter::commit()
{
    // Qt 6.4's commit ignores a failure of its last flush (a full disk) and
    // puts the cut file in place: flushed first, a failure keeps the old one.
    errno = 0;
    if (!m_file.flush())
        fail();
    errno = 0;
    if (!m_file.commit())
        fail();
}

void WholeFileWriter::fail()
{
    // Taken right after the failing call, while errno is still that call's
    // (an open that QSaveFile refuses by its own checks leaves none:
    // `SaveFailure` then asks what stands at the name).
    const int error = errno;
    const SaveFailure::Kind kind = SaveFailure::kindOf(m_path, error, m_file.error());
    const QString text = m_place == Place::Own ? SaveFailure::ownFileText(kind, m_file.errorString())
                                               : SaveFailure::text(kind, m_file.errorString());
    m_file.cancelWriting();
    throw PhotoSaver::SaveError(PhotoSaver::SaveError::Kind::FileFailure, text);
}
