#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

/// Mesa's shader cache, which its OpenGL drivers keep in the user's cache
/// folder: a warm one makes the window's start about two and a half times
/// quicker. Its index is a file that Mesa maps into memory after only
/// setting its length, so that its pages take their room on the disk only as
/// they are written: on a disk that has no room for them, the software
/// renderer faults (SIGBUS) before the first frame.
namespace ShaderCache {

/// Room a disk must have for Mesa to make its cache there: its index (a
/// little over 1.25 MiB) and the first shaders, with a margin for the rest of
/// the run, whatever else fills the disk meanwhile.
constexpr qint64 kRoomNeeded = 16 * 1024 * 1024;

/// The folder Mesa keeps its cache in, where the user did not choose one:
/// "mesa_shader_cache" in XDG_CACHE_HOME, else in ~/.cache.
[[nodiscard]] QString folder();

/// Whether Mesa's cache in `folder` can be used without a fault, where its
/// disk has `bytesFree`: an index that is whole on the disk needs no more
/// room; one that is missing or has holes needs `kRoomNeeded`.
[[nodiscard]] bool fits(const QString& folder, qint64 bytesFree);

/// The room the disk of `path` (or of the nearest folder above it that
/// exists) has for this user; -1 where that cannot be told.
[[nodiscard]] qint64 bytesFree(const QString& path);

/// Turns Mesa's shader cache off for this run where it does not `fit`, so
/// that the program starts (more slowly) instead of faulting. Nothing
/// changes where the user set where the cache goes or whether it is on.
/// Called before the first window.
void turnOffWhereItCannotFit(const std::function<qint64(const QString&)>& freeRoom = bytesFree);

} // namespace ShaderCache
