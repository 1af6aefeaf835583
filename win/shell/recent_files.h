#pragma once
// The last MIDI files opened, newest first, kept between runs in the
// application's QSettings.
#include <QStringList>

namespace fretwright::win {

inline constexpr int recent_files_kept = 8;

class RecentFiles {
 public:
  RecentFiles();

  const QStringList& files() const { return files_; }
  // Puts `path` first, once, and saves the list.
  void add(const QString& path);

 private:
  QStringList files_;
};

}  // namespace fretwright::win
