#pragma once
// The run log of the upload program: upload.log in its folder, one line per
// event with its time, so an unattended cycle's work and errors are kept
// without a message box waiting for a click. The file is started afresh
// (the old one kept as upload.log.1) when it passes 1 MB.

#include <QString>

namespace ostrine {

class TRunLog {
public:
    explicit TRunLog(const QString& folder);
    const QString& FileName() const { return file_; }
    // Appends "yyyy-MM-dd hh:mm:ss text"; false when the file cannot be written.
    bool Write(const QString& text) const;

private:
    QString file_;
};

} // namespace ostrine
