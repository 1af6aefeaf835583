#pragma once
// The help viewer: a window that shows the HTML help document of a help file.
#include <QString>
#include <QWidget>

class QTextBrowser;

namespace fretwright::win {

// The document that stands for `help_file` ("FRETZ.HLP" -> "fretz.html"),
// looked for next to the program, then in the installed share folder; empty
// when there is none.
QString find_help_document(const QString& help_file);

class HelpViewer : public QWidget {
  Q_OBJECT

 public:
  explicit HelpViewer(QWidget* owner);

  // Shows `path`, scrolled to `anchor` when one is given.
  void show_document(const QString& path, const QString& anchor);
  QTextBrowser* browser() const { return browser_; }

 private:
  QTextBrowser* browser_;
};

}  // namespace fretwright::win
