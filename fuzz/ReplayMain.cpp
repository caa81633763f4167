// The main of a fuzz target built without libFuzzer: feeds it every file of
// the folders (or files) named on the command line once, in name order, the
// way libFuzzer replays a corpus. A missing folder is skipped (a target may
// have no crash reproducers yet); finding no input at all is a failure, so a
// misnamed corpus cannot pass unnoticed.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {
QStringList inputsOf(const QString& path)
{
    const QFileInfo info(path);
    if (info.isFile())
        return { info.filePath() };
    QStringList files;
    if (!info.isDir())
        return files;
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Dot files (.gitkeep, notes) are no inputs.
        if (!QFileInfo(file).fileName().startsWith(QLatin1Char('.')))
            files << file;
    }
    files.sort();
    return files;
}
} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        for (const QString& file : inputsOf(QString::fromLocal8Bit(argv[i]))) {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
                return 1;
            }
            const QByteArray bytes = f.readAll();
            // A copy of exactly the input's size, so that a read past its end
            // is caught as it would be under libFuzzer.
            auto* copy = new uint8_t[size_t(bytes.size())];
            std::copy(bytes.cbegin(), bytes.cend(), copy);
            std::printf("%s\n", qPrintable(file));
            std::fflush(stdout);
            LLVMFuzzerTestOneInput(copy, size_t(bytes.size()));
            delete[] copy;
            ++count;
        }
    }
    std::printf("%d inputs replayed\n", count);
    if (count == 0) {
        std::fprintf(stderr, "no inputs found\n");
        return 1;
    }
    return 0;
}
