/*
 * Finds the HTML document that matches a help file's name and shows it in a text browser window of
 * its own.
 */
#include "win/shell/help_viewer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#ifndef FRETZ_INSTALLED_HELP_DIR
#define FRETZ_INSTALLED_HELP_DIR ""
#endif

namespace fretwright::win {

QString find_help_document(const QString& help_file) {
  // Only the last suffix is dropped and the folder is ignored, since the document is searched for
  // in the folders below.
  const QString name = QFileInfo(help_file).completeBaseName().toLower() + ".html";
  const QString program_dir = QCoreApplication::applicationDirPath();
  const QStringList folders{program_dir, program_dir + "/../share/fretwright",
                            QString::fromUtf8(FRETZ_INSTALLED_HELP_DIR)};
  for (const QString& folder : folders) {
    // An empty folder would turn the candidate into a path at the root, such as "/fretz.html".
    if (folder.isEmpty()) continue;
    QFileInfo candidate(folder + '/' + name);
    if (candidate.isFile()) return candidate.absoluteFilePath();
  }
  return {};
}

HelpViewer::HelpViewer(QWidget* owner) : QWidget(owner, Qt::Window), browser_(new QTextBrowser(this)) {
  setWindowTitle("FRETWRIGHT Help");
  // A help window left open does not keep the program running once the main window has closed.
  setAttribute(Qt::WA_QuitOnClose, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  browser_->setOpenExternalLinks(true);
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
  resize(620, 520);
}

void HelpViewer::show_document(const QString& path, const QString& anchor) {
  QUrl url = QUrl::fromLocalFile(path);
  // The fragment makes the browser scroll to that anchor after loading.
  if (!anchor.isEmpty()) url.setFragment(anchor);
  browser_->setSource(url);
  show();
  raise();
  activateWindow();
}

}  // namespace fretwright::win
