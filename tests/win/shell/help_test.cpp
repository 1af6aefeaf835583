// The help document: found for "FRETZ.HLP", opened at its index, and
// covering every command of the menu.
#include <QFile>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>

#include "tests/win/shell/shell_fixture.h"
#include "win/shell/help_viewer.h"

namespace fretwright::win::testing {
namespace {

// Gives an empty string when the document is not found or cannot be opened, so callers check for
// that before they search the text.
QString help_text() {
  QFile file(find_help_document("FRETZ.HLP"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

void collect_items(QMenu* menu, QStringList& items) {
  for (QAction* action : menu->actions()) {
    if (action->menu() != nullptr) collect_items(action->menu(), items);
    // A submenu's own title is added after its items, so the help has to name it too. iconText
    // leaves out the shortcut mark: "Cu&t" gives "Cut".
    items << action->iconText();
  }
}

TEST_F(ShellTest, HelpDocumentNamesEveryMenuCommand) {
  const QString help = help_text();
  ASSERT_FALSE(help.isEmpty()) << "no help document beside the test program";
  EXPECT_TRUE(help.contains("id=\"index\""));
  QStringList items;
  // The titles of the top-level menus are not collected, just what lies beneath them.
  for (QAction* action : window_->menuBar()->actions()) collect_items(action->menu(), items);
  items.removeAll("FRETWRIGHT");
  for (const QString& item : items) EXPECT_TRUE(help.contains("<b>" + item + "</b>")) << item.toStdString();
}

TEST(HelpViewerTest, OpensTheDocumentAtAnAnchor) {
  const QString document = find_help_document("FRETZ.HLP");
  ASSERT_FALSE(document.isEmpty());
  EXPECT_TRUE(find_help_document("NOSUCH.HLP").isEmpty());
  HelpViewer viewer(nullptr);
  // The window is kept small so that the anchor lies below the first screenful. The scroll bar
  // then has to move away from 0 to show it.
  viewer.resize(400, 300);
  viewer.show_document(document, "reading");
  EXPECT_TRUE(viewer.isVisible());
  EXPECT_EQ(viewer.browser()->source().fragment(), "reading");
  EXPECT_TRUE(viewer.browser()->toPlainText().contains("How to read the tab"));
  EXPECT_GT(viewer.browser()->verticalScrollBar()->value(), 0);
}

TEST(HelpViewerTest, EscClosesIt) {
  HelpViewer viewer(nullptr);
  viewer.show_document(find_help_document("FRETZ.HLP"), "index");
  ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
  // The key goes to the text browser inside, so the viewer has to close even when its child
  // receives the key.
  QTest::keyClick(viewer.browser(), Qt::Key_Escape);
  EXPECT_FALSE(viewer.isVisible());
}

}  // namespace
}  // namespace fretwright::win::testing
