#pragma once
// Writes a whole file so that a failure never leaves it half written: a
// regular file is replaced only once the new content is complete; a device
// or pipe is written directly, every write checked.
#include <QByteArrayView>
#include <QString>

namespace fretwright::win {

enum class WriteOutcome { written, not_opened, failed };

struct [[nodiscard]] FileWriteResult {
  WriteOutcome outcome = WriteOutcome::written;
  QString reason;  // the system's words when it was not written
};

FileWriteResult write_whole_file(const QString& path, QByteArrayView bytes);

}  // namespace fretwright::win
