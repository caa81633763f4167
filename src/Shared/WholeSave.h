#pragma once

#include <QSaveFile>

/// Puts what was written to `file` in place only when all of it reached the
/// disk; otherwise the file as it was stays, and false is answered.
/// Qt 6.4's `QSaveFile::commit` ignores a failure of its last flush (a full
/// disk, a file size limit) and renames the cut file over the old one, so the
/// buffer is flushed first and a failure cancels the save.
[[nodiscard]] inline bool commitWhole(QSaveFile& file)
{
    if (!file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
