// The program's icon: the icon theme's when a theme has it, else the sizes built into the
// program.
#include "app/ProgramIcon.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include "../ui/QtTestSupport.h"

namespace {

// Each test replaces the icon theme search paths and theme name, which QIcon keeps for the whole
// process. SetUp saves them and TearDown puts them back, so later tests in the same process see
// the original theme settings.
class ProgramIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    searchPaths = QIcon::themeSearchPaths();
    themeName = QIcon::themeName();
  }
  void TearDown() override {
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);
  }
  QStringList searchPaths;
  QString themeName;
};

TEST_F(ProgramIconTest, WithoutAThemeIconTheBuiltInSizesAreUsed) {
  QTemporaryDir empty;
  // With an empty temporary folder as the only search path, the named theme has no icons, so
  // ProgramIcon has to fall back to the sizes built into the program.
  QIcon::setThemeSearchPaths({empty.path()});
  QIcon::setThemeName(QStringLiteral("hicolor"));
  const QIcon icon = ProgramIcon();
  ASSERT_FALSE(icon.isNull());
  // Each size is checked twice: it must be listed in availableSizes, and it must render at exactly
  // that size. The pixel at (size/2, size/2) must be fully opaque, for example (8, 8) for 16 or
  // (128, 128) for 256.
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    const QImage image = icon.pixmap(QSize(size, size)).toImage();
    EXPECT_EQ(image.size(), QSize(size, size)) << size;
    // Drawn, not blank: the middle of the icon is opaque.
    EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << size;
  }
}

TEST_F(ProgramIconTest, AThemeThatHasTheIconWins) {
  QTemporaryDir root;
  const QString apps = root.path() + QStringLiteral("/hicolor/48x48/apps");
  ASSERT_TRUE(QDir().mkpath(apps));
  QFile index(root.path() + QStringLiteral("/hicolor/index.theme"));
  ASSERT_TRUE(index.open(QIODevice::WriteOnly));
  // This is the smallest index QIcon's theme lookup needs. It declares one fixed 48-pixel
  // directory, and the png written below into apps can be found there.
  index.write(
      "[Icon Theme]\nName=hicolor\nDirectories=48x48/apps\n\n"
      "[48x48/apps]\nSize=48\nType=Fixed\n");
  index.close();
  QImage red(48, 48, QImage::Format_ARGB32);
  red.fill(QColor(255, 0, 0));
  ASSERT_TRUE(red.save(apps + QStringLiteral("/quorvane.png")));
  QIcon::setThemeSearchPaths({root.path()});
  QIcon::setThemeName(QStringLiteral("hicolor"));

  const QIcon icon = ProgramIcon();
  // QIcon::name() is non-empty only for an icon that came from a theme. The solid red centre pixel
  // shows that the theme's image is drawn and not the built-in one.
  EXPECT_EQ(icon.name(), QStringLiteral("quorvane"));
  const QImage image = icon.pixmap(QSize(48, 48)).toImage();
  EXPECT_EQ(QColor(image.pixel(24, 24)), QColor(255, 0, 0));
}

}  // namespace
