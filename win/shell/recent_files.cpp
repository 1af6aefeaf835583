#include "win/shell/recent_files.h"

#include <QFileInfo>
#include <QSettings>

namespace fretwright::win {

namespace {

constexpr char settings_key[] = "recent_files";

}  // namespace

RecentFiles::RecentFiles() {
  // What another program or an older copy left there is only a list of names.
  const QStringList stored = QSettings().value(settings_key).toStringList();
  for (const QString& path : stored) {
    if (!path.isEmpty() && !files_.contains(path) && files_.size() < recent_files_kept) files_ << path;
  }
}

void RecentFiles::add(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  files_.removeAll(absolute);
  files_.prepend(absolute);
  while (files_.size() > recent_files_kept) files_.removeLast();
  QSettings settings;
  settings.setValue(settings_key, files_);
}

}  // namespace fretwright::win
