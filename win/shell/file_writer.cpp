#include "win/shell/file_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace fretwright::win {

namespace {

FileWriteResult write_in_place(const QString& path, QByteArrayView bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {WriteOutcome::not_opened, file.errorString()};
  if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush()) {
    return {WriteOutcome::failed, file.errorString()};
  }
  file.close();
  if (file.error() != QFileDevice::NoError) return {WriteOutcome::failed, file.errorString()};
  return {};
}

}  // namespace

FileWriteResult write_whole_file(const QString& path, QByteArrayView bytes) {
  // Replacing a device node or a pipe by a regular file would be wrong.
  const QFileInfo info(path);
  if (info.exists() && !info.isFile()) return write_in_place(path, bytes);

  QSaveFile file(path);
  // A file that may be written in a folder that may not: written in place.
  file.setDirectWriteFallback(true);
  if (!file.open(QIODevice::WriteOnly)) return {WriteOutcome::not_opened, file.errorString()};
  if (file.write(bytes.data(), bytes.size()) != bytes.size()) {
    const QString reason = file.errorString();
    file.cancelWriting();
    return {WriteOutcome::failed, reason};
  }
  if (!file.commit()) return {WriteOutcome::failed, file.errorString()};
  return {};
}

}  // namespace fretwright::win
