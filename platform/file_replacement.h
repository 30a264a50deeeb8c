// Every file the program writes (saved recordings, exports, reports, workbooks) replaces the file of
// that name in one step: the bytes go to a temporary file in the same folder, every write is checked
// for a short or failed write, the data are flushed to the disk (fsync), and only then the temporary
// file is renamed over the old one. A full disk, a missing or unwritable folder or any other failure
// leaves the old file byte for byte as it was and no temporary file behind.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>

namespace platform {

class FileReplacement {
public:
    // Creates the temporary file beside path (a link is followed to the file it names). An existing
    // file's permissions are kept; a new file gets the usual ones. An existing file that may not be
    // written, or that is no regular file, is not replaced.
    explicit FileReplacement(const QString& path);
    // Removes the temporary file unless Commit succeeded.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // False once anything failed: creating the temporary file or any write.
    bool IsGood() const { return m_good; }

    // Writes all size bytes; false on a failed or short write (a full disk), after which every
    // further call fails too.
    bool Write(const char* data, std::size_t size);
    bool Write(const QByteArray& bytes)
    {
        return Write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }

    // Syncs and closes the temporary file and renames it into place. False (and the old file
    // untouched) when anything before the rename failed.
    bool Commit();

private:
    void Fail();

    QString m_target;
    QString m_temporary;
    int m_fd = -1;
    bool m_good = false;
    bool m_committed = false;
};

// The whole of a file written through a FileReplacement.
bool ReplaceFileContents(const QString& path, const QByteArray& bytes);

} // namespace platform
