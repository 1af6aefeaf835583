#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Test discovery runs without the tests' environment; never look for a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // The recent files of these tests stay in a folder of this process, never
  // the user's settings; tests run side by side.
  QTemporaryDir settings_folder(QDir::tempPath() + "/fretz-shell-settings-XXXXXX");
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_folder.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_folder.path());
  QApplication::setOrganizationName("fretwright-tests");
  QApplication::setApplicationName("fretz_shell_tests");
  return RUN_ALL_TESTS();
}
